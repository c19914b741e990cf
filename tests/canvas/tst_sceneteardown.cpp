/*
 * Checks that the editor window can be closed in the middle of an export, which must then end as
 * cancelled and leave no files. A timer polls from the event loop for the progress window and
 * closes the main window when it appears, while the test waits and then reads the outcome left by
 * the export's callback.
 */
#include <QtTest>
#include <QPointer>
#include <QTemporaryDir>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/ui/jobprogresswindow.h"
#include "export/exportjob.h"
#include "export/exportrun.h"
#include "model/animation.h"
#include "model/entity.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"
#include "support/smallframes.h"
#include "support/testsupport.h"

namespace {

// Closes the window once the export's progress shows, as code that skips the
// dialogs' guard would.
struct CloseWhenProgressShows
{
    // The watcher has to exist before the export is launched so that it sees the progress window
    // appear.
    explicit CloseWhenProgressShows(QWidget* shown) : window(shown)
    {
        timer.setInterval(5);
        // The timer is also the connection's context and a member, so the lambda cannot run after
        // this object is gone.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // The window pointer turns null if the window is destroyed, and the flag limits
                // the watcher to one attempt.
                if (auto* progress = qobject_cast<JobProgressWindow*>(widget); progress && window && !tried) {
                    progress->showNow();
                    closed = window->close();
                    tried = true;
                }
            }
        });
        timer.start();
    }
    QPointer<QWidget> window;
    bool tried = false;
    bool closed = false;
    QTimer timer;
};

}

// The canvas scene goes with the window in whatever state the window left it.
class TestSceneTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void windowClosedWhileAnExportRuns_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("one animation") << false;
        QTest::newRow("batch") << true;
    }
    void windowClosedWhileAnExportRuns()
    {
        QFETCH(bool, batch);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        ExampleStart example;
        example.window->setGeometry(0, 0, 1280, 800);
        example.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(example.window));
        Animation* walk = KelvaneWindow::kelx->entity(0)->animation(0);
        // A very long animation keeps the export busy long enough for the 5 ms poll to catch it.
        walk->setLength(200000);
        CloseWhenProgressShows closer(example.window);
        LongJob::Outcome outcome = LongJob::Running;
        ExportJob::launch(example.window, smallFrames(), walk, out.filePath(QStringLiteral("f")),
                          {ExportRun::Job{walk, 120, 10}}, batch, {},
                          [&outcome](LongJob::Outcome ended) { outcome = ended; });
        QTRY_VERIFY(closer.tried);
        QVERIFY(closer.closed);
        // The close cancelled the export, which wrote nothing.
        QCOMPARE(outcome, LongJob::Cancelled);
        // Hidden files are listed too, so a leftover dot file would also fail the test.
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(TestSceneTeardown)
#include "tst_sceneteardown.moc"
