/*
 * Checks the static KelvaneSettings functions, which reach the open window and document through
 * the globals EditorContext::mainWindow and KelvaneWindow::kelx. Tests that need a document point
 * these globals at local objects; the others run with both null and expect neutral answers.
 * Because this state is shared by the whole process, cleanup() resets it after each test, which
 * keeps the tests independent of their order.
 */
#include <QtTest>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "support/testsupport.h"

namespace {

// Reports what happened to it through the caller's flags, because a command that pushUndo() has
// deleted can no longer be asked.
class FlagCommand : public QUndoCommand
{
public:
    FlagCommand(bool* deleted, bool* ran) : deleted(deleted), ran(ran) {}
    ~FlagCommand() override { *deleted = true; }
    // QUndoStack calls redo() when a command is pushed, so this flag tells whether the command
    // reached a stack.
    void redo() override { *ran = true; }

private:
    bool* deleted;
    bool* ran;
};

}

class TestKelvaneSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void cleanup()
    {
        // The window and document are locals of the test that has just returned, so the globals
        // must be nulled before the next test reads them.
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
        KelvaneSettings::refreshSuppressionQueue.clear();
        KelvaneSettings::autoSaveSuppressionQueue.clear();
    }

    void accessorsAreNeutralWithoutTheirTargets()
    {
        QCOMPARE(KelvaneSettings::mainKelx(), nullptr);
        QCOMPARE(EditorContext::mainInstance(), nullptr);
        QCOMPARE(KelvaneSettings::currentMainEntity(), nullptr);
        QCOMPARE(KelvaneSettings::mainCurrentTime(), 0);
        QCOMPARE(EditorContext::timelineView(), nullptr);
        QCOMPARE(KelvaneSettings::isPlaying(), false);
        QCOMPARE(KelvaneSettings::tagManager(), nullptr);
        QCOMPARE(KelvaneSettings::filePath(), QString());
        QCOMPARE(KelvaneSettings::timelineViewXFromTime(100), -1);
        // Without a window or document each getter has a fixed fallback. It is not 0 or null
        // everywhere: this one gives 0x10000 and the timeline position above gives -1.
        QCOMPARE(KelvaneSettings::equippedType(), 0x10000);
        QVERIFY(KelvaneSettings::pixmapFromFileName("a.png").isNull());
        QCOMPARE(KelvaneSettings::undoStack(), nullptr);
        // There is no result to compare here; the call only has to return without a target.
        KelvaneSettings::setCurrentTime(10, true);
    }

    void constructionArmsTheAlternativePaste()
    {
        // The object is needed just for its constructor, since the paste arrays are static and
        // read through the class. Only index 4 may differ between the two arrays, so another
        // setting with its own alternative value fails the loop below.
        KelvaneSettings settings;
        for (int i = 0; i < KelvaneSettings::PASTE_SETTINGS_COUNT; ++i) {
            if (i == 4) {
                QCOMPARE(KelvaneSettings::noModSettings[i], 0);
                QCOMPARE(KelvaneSettings::altModSettings[i], 2);
            } else {
                QCOMPARE(KelvaneSettings::altModSettings[i], KelvaneSettings::noModSettings[i]);
            }
        }
    }

    void countersNestAndNeverGoNegative()
    {
        // An end without a start must leave the count at 0. Had it dropped to -1, the two starts
        // and one end that follow would give 0 instead of 1, and the nested refresh would wrongly
        // look finished.
        KelvaneSettings::reportRefreshEnd();
        QVERIFY(!KelvaneSettings::refreshActive(false));
        KelvaneSettings::reportRefreshStart();
        KelvaneSettings::reportRefreshStart();
        KelvaneSettings::reportRefreshEnd();
        QVERIFY(KelvaneSettings::refreshActive(false));
        QVERIFY(KelvaneSettings::refreshActive(true));
        KelvaneSettings::reportRefreshEnd();
        QVERIFY(!KelvaneSettings::refreshActive(false));

        // The same rule for auto-save: after a stray end, a single start must be enough to
        // suppress it.
        KelvaneSettings::endSuppressAutoSave();
        QVERIFY(!KelvaneSettings::suppressAutoSave());
        KelvaneSettings::startSuppressAutoSave();
        QVERIFY(KelvaneSettings::suppressAutoSave());
        KelvaneSettings::endSuppressAutoSave();
        QVERIFY(!KelvaneSettings::suppressAutoSave());
    }

    void pushUndoWithoutDocumentDeletesTheCommand()
    {
        bool deleted = false;
        bool ran = false;
        // pushUndo() takes ownership even when there is no stack, so it must delete the command,
        // and without ever running it.
        KelvaneSettings::pushUndo(new FlagCommand(&deleted, &ran));
        QVERIFY(deleted);
        QVERIFY(!ran);
    }

    void pushUndoReachesTheDocumentsStack()
    {
        KelvaneWindow window;
        QUndoStack stack;
        KelxData document(&stack);
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &document;

        bool deleted = false;
        bool ran = false;
        {
            // The inner block ends the guard's lifetime before the stack is checked. The pushed
            // command becomes part of the macro, so the stack shows one entry carrying the macro's
            // text; FlagCommand sets none itself.
            UndoMacroGuard macro(KelvaneSettings::undoStack(), "moved");
            KelvaneSettings::pushUndo(new FlagCommand(&deleted, &ran));
        }
        QVERIFY(ran);
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), QString("moved"));
        QCOMPARE(KelvaneSettings::tagManager(), document.tagManager());
    }

    void multiThreadingIsStored()
    {
        KelvaneSettings settings;
        settings.enableMultiThreading(true);
        QVERIFY(KelvaneSettings::multiThreaded());
        // A fresh QSettings object reads the value back, which shows that it was written to the
        // settings and not just kept in memory.
        QCOMPARE(QSettings().value("multiThreadingEnabled").toBool(), true);
        settings.enableMultiThreading(false);
        QVERIFY(!KelvaneSettings::multiThreaded());
    }

    void pixmapsByProjectFileName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // QImage::save() does not create directories, so the folder has to exist first.
        QVERIFY(QDir().mkpath(dir.path() + "/Images"));
        QVERIFY(image.save(dir.path() + "/Images/arm.png"));

        KelvaneWindow window;
        KelxData document;
        document.setFilePath(dir.path());
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &document;

        // A relative name is resolved against the document's file path and an absolute one is used
        // as it is; both must find the 4 by 3 image.
        QCOMPARE(KelvaneSettings::pixmapFromFileName("Images/arm.png").size(), QSize(4, 3));
        QCOMPARE(KelvaneSettings::pixmapFromFileName(dir.path() + "/Images/arm.png").size(), QSize(4, 3));
        QVERIFY(KelvaneSettings::pixmapFromFileName("Images/missing.png").isNull());
        QVERIFY(KelvaneSettings::pixmapFromFileName("<sub/sheet.json>/run/f.png").isNull());
        // The brackets come in reverse order here, '>' at index 1 and '<' at index 3, so a length
        // taken from '<' to '>' would be negative. The name must still give a null pixmap.
        QVERIFY(KelvaneSettings::pixmapFromFileName("x>y<z.png").isNull());
    }
};

// QTEST_MAIN creates the application object before the tests run, and QPixmap cannot be used
// without one.
QTEST_MAIN(TestKelvaneSettings)
#include "tst_kelvanesettings.moc"
