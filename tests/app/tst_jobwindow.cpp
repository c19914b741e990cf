#include <QtTest>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>

#include "app/kelvanewindow.h"
#include "document/longjob.h"
#include "document/ui/jobprogresswindow.h"
#include "document/ui/quitkeys.h"
#include "model/editorfeedback.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

namespace {

// Works until cancelled, a step a slice; notes whether it was taken back.
class EndlessJob : public LongJob
{
public:
    EndlessJob() : LongJob(QStringLiteral("Endless")) {}
    ~EndlessJob() override { cancel(); }

    int steps = 0;
    bool abandoned = false;

protected:
    bool work() override
    {
        setProgress(++steps % 100, 100);
        return true;
    }
    void abandon() override { abandoned = true; }
};

// The editor shown, with an endless job running over it.
struct RunningJob : EditorStart
{
    RunningJob()
    {
        window->show();
        job.start();
        EditorFeedback::current().showJob(&job);
    }
    EndlessJob job;
};

JobProgressWindow* progressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<JobProgressWindow*>(widget); found && !found->hasEnded())
            return found;
    return nullptr;
}

}

// A job shown over the window: its progress is not modal, the window takes no
// edits while it runs but Quit and a close still reach it, and any of them ends it.
class TestJobWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Cancel in the progress: the job is taken back, the progress goes and the
    // window takes edits again.
    void cancelFromTheProgress()
    {
        RunningJob running;
        KelvaneWindow* window = running.window;
        EndlessJob& job = running.job;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->QMainWindow::centralWidget()->isEnabled());
        QVERIFY(!window->QMainWindow::menuBar()->isEnabled());
        QTRY_VERIFY(job.steps > 0);
        JobProgressWindow* progress = progressWindow();
        QVERIFY(progress);
        QVERIFY(!progress->isModal());
        // Shows once the job has run for a moment.
        QTRY_VERIFY(progress->isVisible());
        QPushButton* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(job.outcome(), LongJob::Cancelled);
        QVERIFY(job.abandoned);
        QTRY_VERIFY(!progressWindow());
        QVERIFY(window->QMainWindow::centralWidget()->isEnabled());
        QVERIFY(window->QMainWindow::menuBar()->isEnabled());
        QVERIFY(window->isVisible());
    }

    // A close of the window, and Quit from the progress, cancel the job and close.
    void closeCancels_data()
    {
        QTest::addColumn<bool>("quitKey");
        QTest::newRow("close") << false;
        QTest::newRow("Quit in the progress") << true;
    }
    void closeCancels()
    {
        QFETCH(bool, quitKey);
        RunningJob running;
        KelvaneWindow* window = running.window;
        EndlessJob& job = running.job;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(job.steps > 0);
        if (quitKey) {
            JobProgressWindow* progress = progressWindow();
            QVERIFY(progress);
            progress->showNow();
            progress->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(progress));
            QTest::keySequence(progress, quitKeys().value(0));
        } else {
            window->close();
        }
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(job.outcome(), LongJob::Cancelled);
        QVERIFY(job.abandoned);
    }
};

QTEST_MAIN(TestJobWindow)
#include "tst_jobwindow.moc"
