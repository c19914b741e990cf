/*
 * Calls the window's edit commands through their action slots and checks what they leave on the
 * clipboard, in the armed paste settings, in the frames and on the undo stack. The two fixtures
 * build a small animation in their constructors, show time 0 and select sprite b, so each test
 * starts from a known selection. Their helpers turn the clipboard and the frames into names that
 * can be compared directly.
 */
#include <QtTest>

#include "document/longjob.h"
#include "app/kelvanewindow.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/copy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "support/documentcanvas.h"

namespace {

// Sprites a, b and c in one frame, b selected; the fixture's window is a bare one.
struct Frame : DocumentCanvas
{
    Frame()
    {
        MainlineKey* key = fixture.addMainlineKey(0);
        for (const char* name : {"a", "b", "c"}) {
            Object* object = fixture.addObject(name, SpriteObjectType);
            fixture.addRef(key, object);
            fixture.addKey(object, 0, transform(10, 0));
        }
        // The proxy is looked up by name only after the finished frame is shown.
        show(0);
        instance->timelineProxy(QStringLiteral("b"))->setSelected(true);
    }
    // Null unless the clipboard holds a Copy, so it is meant for use after a copy command.
    Copy* clipboard() const { return qobject_cast<Copy*>(fixture.document.clipboard); }
    QStringList copied() const
    {
        MainlineKey* key = clipboard()->copiedRelAnimation()->mainlineKey(0);
        QStringList names;
        // Testing key first makes a copy without a frame give an empty list.
        for (int r = 0; key && r < key->refCount(); ++r) {
            // A copy can hold references that are not meant for pasting; only the marked ones
            // count as copied.
            if (key->ref(r)->includeInPaste())
                names << key->ref(r)->name();
        }
        // Sorted so that the comparison does not depend on the order of the references.
        names.sort();
        return names;
    }
};

// Sprites a and b in frames at 0 and 500, b selected at 0.
struct TwoFrames : DocumentCanvas
{
    TwoFrames()
    {
        for (int time : {0, 500}) {
            MainlineKey* key = fixture.addMainlineKey(time);
            for (const char* name : {"a", "b"}) {
                // The objects are created at time 0 and looked up by name at 500, so both frames
                // refer to the same two sprites.
                Object* object = time == 0 ? fixture.addObject(name, SpriteObjectType)
                                           : fixture.entity->objectFromName(QString::fromLatin1(name));
                fixture.addRef(key, object);
                fixture.addKey(object, time, transform(10, 0));
            }
        }
        show(0);
        instance->timelineProxy(QStringLiteral("b"))->setSelected(true);
    }
    // "time: names" for every frame.
    QString frames() const
    {
        // The untouched fixture gives "0: a b, 500: a b". Names keep the order of the references,
        // so a changed order would show as well.
        QStringList frames;
        for (int k = 0; k < fixture.animation->mainlineKeyCount(); ++k) {
            MainlineKey* key = fixture.animation->mainlineKey(k);
            QStringList names;
            for (int r = 0; r < key->refCount(); ++r)
                names << key->ref(r)->name();
            frames << QString::number(key->currentTime()) + ": " + names.join(' ');
        }
        return frames.join(", ");
    }
};

bool armedAre(const int* settings)
{
    // Reads PASTE_SETTINGS_COUNT entries from both arrays, so settings must point to at least that
    // many.
    return std::equal(settings, settings + KelvaneSettings::PASTE_SETTINGS_COUNT, KelvaneSettings::armedSettings);
}

}

class TestEditCommands : public QObject
{
    Q_OBJECT

private slots:
    // Copy takes the selected objects (type 0), Copy Current Frame every object of the frame (type 1).
    void copyAndCopyFrame()
    {
        Frame frame;
        frame.window.on_actionCopy_triggered();
        QCOMPARE(frame.copied(), QStringList{"b"});
        QCOMPARE(frame.clipboard()->copyType(), 0);
        frame.window.on_actionCopy_Current_Frame_triggered();
        QCOMPARE(frame.copied(), (QStringList{"a", "b", "c"}));
        QCOMPARE(frame.clipboard()->copyType(), 1);
        // The clipboard still holds three names here, so the empty result below shows that copying
        // nothing replaces the old content.
        frame.scene.clearSelection();
        frame.window.on_actionCopy_triggered();
        QCOMPARE(frame.copied(), QStringList());
        // None of the copies may leave an undo step.
        QCOMPARE(frame.stack.count(), 0);
    }

    // The alternate paste options never stay armed.
    void alternatePasteIsDisarmed()
    {
        Frame frame;
        // If the alternate settings equalled the neutral ones, the checks below would pass without
        // proving anything.
        QVERIFY(!std::equal(KelvaneSettings::altModSettings,
                            KelvaneSettings::altModSettings + KelvaneSettings::PASTE_SETTINGS_COUNT,
                            KelvaneSettings::noModSettings));
        frame.window.on_actionAltPaste_triggered();
        QVERIFY(armedAre(KelvaneSettings::noModSettings));
        frame.window.on_actionCopy_Selection_To_All_Frames_triggered();
        QVERIFY(armedAre(KelvaneSettings::noModSettings));
        // This command also leaves the selection on the clipboard, which gives the paste below
        // something to work with.
        QCOMPARE(frame.copied(), QStringList{"b"});
        frame.window.on_actionPaste_triggered();
        QVERIFY(armedAre(KelvaneSettings::noModSettings));
    }

    // Delete takes the selected objects out of the current frame, Delete From
    // All Frames out of every frame, each as one named step that undo takes back.
    void deleteOnTheCanvas_data()
    {
        QTest::addColumn<bool>("allFrames");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("undoText");
        // Only b at time 0 is selected, so the frame at 500 tells the commands apart: it keeps b
        // in the first row and loses it in the second.
        QTest::newRow("delete") << false << "0: a, 500: a b" << "object(s) deleted";
        QTest::newRow("from all frames") << true << "0: a, 500: a" << "object(s) deleted from all frames";
    }
    void deleteOnTheCanvas()
    {
        QFETCH(bool, allFrames);
        QFETCH(QString, frames);
        QFETCH(QString, undoText);
        TwoFrames doc;
        const QByteArray before = doc.saved();
        if (allFrames)
            doc.window.on_actionDelete_From_All_Frames_triggered();
        else
            doc.window.on_actionDelete_triggered();
        // The deletion may go on as a job after the slot returns, so the frames are read only when
        // none is running.
        QTRY_VERIFY(LongJob::running().isEmpty());
        QCOMPARE(doc.frames(), frames);
        // A list of exactly one text also proves that the whole deletion is a single step.
        QCOMPARE(doc.undoTexts(), QStringList{undoText});
        doc.stack.undo();
        // Compares the whole saved document, so undo must bring back the keys as well as the names
        // in the frames.
        QCOMPARE(doc.saved(), before);
    }
};

QTEST_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
