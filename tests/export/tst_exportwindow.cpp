#include <QtTest>

#include <functional>
#include <QDir>
#include <QDockWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/secondcanvasdockwidget.h"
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
#include "timeline/timelinedockwidget.h"

namespace {

// Paint events of the widgets it watches, each with the widgets inside it.
struct PaintCounter : QObject
{
    PaintCounter() { qApp->installEventFilter(this); }
    // A widget watched ungated counts every paint, whatever `counting` says.
    void watch(QWidget* widget, bool gated = true)
    {
        watched.append({widget, 0});
        ungated.append(!gated);
    }
    int of(QWidget* widget) const
    {
        for (const auto& entry : watched) {
            if (entry.first == widget)
                return entry.second;
        }
        return 0;
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* painted = static_cast<QWidget*>(object);
            const bool counted = !counting || counting();
            for (int i = 0; i < watched.size(); ++i) {
                auto& entry = watched[i];
                if ((counted || ungated.at(i)) && entry.first
                    && (entry.first == painted || entry.first->isAncestorOf(painted)))
                    ++entry.second;
            }
        }
        return false;
    }
    QVector<QPair<QPointer<QWidget>, int>> watched;
    QVector<bool> ungated;
    // Which paints count; all when unset.
    std::function<bool()> counting;
};

// The export's progress windows, each shown as soon as it is made: their paints are all
// counted, and when asked the Cancel of one showing is pressed a few turns of the event loop
// later. Each goes when its job ends.
struct ProgressWatch
{
    explicit ProgressWatch(PaintCounter* paints, bool pressAbort) : counter(paints), abort(pressAbort)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { poll(); });
        timer.start();
    }
    void poll()
    {
        // The export may first wait for its pictures, a job with a progress of its own.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<JobProgressWindow*>(widget); progress && !seen.contains(widget)) {
                // Shown now rather than after its delay, so that a short run shows it too.
                progress->showNow();
                seen << widget;
                watched << counter->watched.size();
                counter->watch(widget, false);
            }
        }
        for (QWidget* dialog : seen) {
            if (dialog && dialog->isVisible() && abort && !pressed && ++turns > 10) {
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
                pressed = true;
            }
        }
    }

    // Whether one showed, and their paints, also once they have gone.
    bool shown() const { return !watched.isEmpty(); }
    int paints() const
    {
        int sum = 0;
        for (int index : watched)
            sum += counter->watched.at(index).second;
        return sum;
    }

    PaintCounter* counter;
    bool abort;
    QList<QPointer<QWidget>> seen;
    QList<int> watched;
    bool pressed = false;
    int turns = 0;
    QTimer timer;
};

// The example in the editor's window, shown.
struct ShownExample : ExampleStart
{
    ShownExample()
    {
        window->setGeometry(0, 0, 1280, 800);
        window->show();
    }
    KelvaneGraphicsView* canvas() const { return window->canvas; }
    EntityInstance* instance() const { return EditorContext::mainScene->entityInstance(-1); }
    Animation* walk() const { return KelvaneWindow::kelx->entity(0)->animation(0); }
    // The canvas as the screen shows it.
    QImage onScreen() const
    {
        QWidget* viewport = canvas()->viewport();
        const QPoint at = viewport->mapTo(window, QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage();
    }

    ScriptedPrompts prompts;
    QTemporaryDir out;
};

}

// The editor's window while an export runs the event loop: its views paint none of the
// export's poses, and paint the canvas as it stands once the export ends, however it ends.
class TestExportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void viewsPaintNoneOfTheExportsPoses_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("secondView");
        QTest::addColumn<QString>("end");
        // One animation shows a progress of its own, a batch the two-level one.
        QTest::newRow("one animation") << false << false << "done";
        QTest::newRow("batch") << true << false << "done";
        QTest::newRow("second view open") << false << true << "done";
        QTest::newRow("cancelled") << false << false << "cancelled";
        QTest::newRow("batch cancelled") << true << true << "cancelled";
        QTest::newRow("failed") << false << false << "failed";
    }
    void viewsPaintNoneOfTheExportsPoses()
    {
        QFETCH(bool, batch);
        QFETCH(bool, secondView);
        QFETCH(QString, end);
        ShownExample example;
        Animation* walk = example.walk();
        // Long enough that the progress of one animation shows at once, by its estimate.
        walk->setLength(200000);
        example.instance()->setCurrentTime(250);
        QList<QWidget*> viewports{example.canvas()->viewport()};
        if (secondView) {
            example.canvas()->secondView()->toggleViewAction()->trigger();
            viewports << example.canvas()->secondView()->view->viewport();
        }
        QVERIFY(QTest::qWaitForWindowExposed(example.window));
        QTest::qWait(50);
        const QImage before = example.onScreen();
        // A frame that cannot be written ends the run well after the progress shows.
        if (end == QLatin1String("failed"))
            QVERIFY(QDir(example.out.path()).mkpath(QStringLiteral("f_060.png")));

        PaintCounter paints;
        for (QWidget* viewport : viewports)
            paints.watch(viewport);
        // The docks follow the pose too: the properties, the timeline, the lists.
        const QList<QDockWidget*> docks = example.window->findChildren<QDockWidget*>();
        QVERIFY(!docks.isEmpty());
        for (QDockWidget* dock : docks)
            paints.watch(dock);
        ProgressWatch progress(&paints, end == QLatin1String("cancelled"));
        // While the job runs, a paint of the pose the window showed (the window held, say)
        // is none of the export's.
        paints.counting = [&example]() { return example.instance()->currentTime(false) != 250; };
        LongJob::Outcome outcome = LongJob::Running;
        // What had painted by the job's end, before the loop paints the canvas put back.
        QList<int> viewportPaints;
        QList<int> dockPaints;
        ExportJob::launch(example.window, smallFrames(), walk, example.out.filePath(QStringLiteral("f")),
                          {ExportRun::Job{walk, 120, 10}}, batch, {}, [&](LongJob::Outcome ended) {
                              outcome = ended;
                              for (QWidget* viewport : viewports)
                                  viewportPaints << paints.of(viewport);
                              for (QDockWidget* dock : docks)
                                  dockPaints << paints.of(dock);
                              paints.counting = nullptr;
                          });
        // Its progress shown before the loop turns, however soon the job ends.
        progress.poll();
        QTRY_VERIFY_WITH_TIMEOUT(outcome != LongJob::Running, 120000);

        QVERIFY(progress.shown());
        QVERIFY(progress.paints() > 0);
        QCOMPARE(viewportPaints, QVector<int>(viewports.size(), 0).toList());
        for (int i = 0; i < docks.size(); ++i)
            QVERIFY2(dockPaints.at(i) == 0, qPrintable(docks.at(i)->windowTitle()));
        QCOMPARE(outcome == LongJob::Succeeded, end == QLatin1String("done"));
        QCOMPARE(outcome == LongJob::Cancelled, end == QLatin1String("cancelled"));
        // Only a run that ends well leaves its frames.
        if (end != QLatin1String("done"))
            QCOMPARE(QDir(example.out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(example.prompts.warnings.size(), end == QLatin1String("failed") ? 1 : 0);

        // The pose of the current time painted again, then the next key's when stepped to.
        for (QWidget* viewport : viewports)
            QTRY_VERIFY(paints.of(viewport) > 0);
        QCOMPARE(example.instance()->currentTime(false), 250);
        QCOMPARE(example.onScreen(), before);
        const int painted = paints.of(example.canvas()->viewport());
        QTest::mouseClick(example.window->timelineDock()->nextButton, Qt::LeftButton);
        QVERIFY(example.instance()->currentTime(false) != 250);
        QTRY_VERIFY(paints.of(example.canvas()->viewport()) > painted);
        QVERIFY(example.onScreen() != before);
    }
};

QTEST_MAIN(TestExportWindow)
#include "tst_exportwindow.moc"
