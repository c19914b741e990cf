#include <QtTest>

#include "app/kelvanewindow.h"
#include "panels/filevieweditor.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/examplefilerow.h"
#include "support/testsupport.h"
#include "support/windowmanagerrun.h"

// Under a real window manager (openbox on the X server of xvfb-run), the
// default-pivot editor opened by a double-click is mapped and exposed every
// time, so its modal loop never holds the input of an unseen window.
class TestPivotEditorUnderWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The editor runs in a copy of this program started once openbox manages
    // the screen, so that it meets the manager from its start, as a user's does.
    void editorIsExposedEachTime()
    {
        if (WindowManagerRun::underManager()) {
            openEditorManyTimes();
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(QStringLiteral("editorIsExposedEachTime"), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    void openEditorManyTimes()
    {
        ExampleStart start;
        QVERIFY(QTest::qWaitForWindowExposed(start.window, 30000));
        FileView* view = start.window->filePaletteWidget->fileview();
        const QModelIndex row = exampleFileRow(start, QStringLiteral("images/head.png"));
        QVERIFY(row.isValid());
        QTRY_VERIFY(view->visualRect(row).isValid());

        QStringList unseen;
        for (int attempt = 0; attempt < 40; ++attempt) {
            bool ran = false;
            QTimer closer;
            closer.setInterval(0);
            connect(&closer, &QTimer::timeout, this, [&]() {
                auto* editor = qobject_cast<FileViewEditor*>(QApplication::activeModalWidget());
                if (!editor)
                    return;
                closer.stop();
                ran = true;
                if (!QTest::qWaitForWindowExposed(editor, 10000))
                    unseen << QString::number(attempt);
                editor->reject();
            });
            closer.start();
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
            QVERIFY(ran);
        }
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("never exposed at attempts ") + unseen.join(", ")));
    }
};

QTEST_MAIN(TestPivotEditorUnderWindowManager)
#include "tst_gl_pivoteditorunderwm.moc"
