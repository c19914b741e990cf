#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"
#include "canvas/rulerwidget.h"
#include "document/kelxdata.h"
#include "support/editorstart.h"
#include "support/paintcounter.h"
#include "support/testsupport.h"
#include "timeline/curvefloater.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelineview.h"

namespace {

// The whole editor on a copy of the fixture project, shown and paused.
struct OpenEditor : FolderCopy, EditorStart
{
    OpenEditor()
        : FolderCopy(TestSupport::fixturePath(QStringLiteral("project"))),
          EditorStart({dir.filePath(QStringLiteral("hero.kelx"))})
    {
        window->resize(1200, 900);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window);
    }
    // The short repeating timers of the window that are running.
    QStringList runningPolls() const
    {
        QStringList running;
        for (QTimer* timer : window->findChildren<QTimer*>()) {
            if (timer->isActive() && !timer->isSingleShot() && timer->interval() < 1000)
                running << QString::fromLatin1(timer->parent()->metaObject()->className());
        }
        if (window->timelineDock()->timelineView()->curveFloater->fadeTimer.isActive())
            running << QStringLiteral("CurveFloater");
        return running;
    }
    KelvaneGraphicsView* canvas() const { return window->canvas; }
    RulerWidget* ruler() const { return window->canvas->horizontalRuler; }

    bool exposed = false;
};

}

// The editor with nothing playing and no input runs no polling timer and repaints no ruler;
// playing, moving the view or the pointer wakes what has to follow.
class TestIdleEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void idleEditorPollsNothing()
    {
        OpenEditor editor;
        QVERIFY(editor.exposed);
        QTRY_VERIFY2(editor.runningPolls().isEmpty(), qPrintable(editor.runningPolls().join(QLatin1Char(','))));

        // Playback runs the tick; a pause lets it settle and stop again.
        TimelineDockWidget* dock = editor.window->timelineDock();
        QTest::mouseClick(dock->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(dock->isPlaying());
        QVERIFY(!editor.runningPolls().isEmpty());
        QTest::mouseClick(dock->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(!dock->isPlaying());
        QTRY_VERIFY2(editor.runningPolls().isEmpty(), qPrintable(editor.runningPolls().join(QLatin1Char(','))));
    }

    void rulersRepaintOnlyWhenTheViewMoves()
    {
        OpenEditor editor;
        QVERIFY(editor.exposed);
        QTRY_VERIFY(editor.runningPolls().isEmpty());
        QCoreApplication::processEvents();
        PaintCounter counter(editor.ruler()->viewport());
        QTest::qWait(200);
        QCOMPARE(counter.paints, 0);

        // Scrolling the canvas moves the ticks.
        const QImage before = editor.ruler()->viewport()->grab().toImage();
        QScrollBar* bar = editor.canvas()->horizontalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QTRY_VERIFY(counter.paints > 0);
        QVERIFY(editor.ruler()->viewport()->grab().toImage() != before);

        // The pointer's mark follows the mouse over the canvas.
        counter.paints = 0;
        QTest::mouseMove(editor.canvas()->viewport(), QPoint(200, 200));
        QTRY_VERIFY(counter.paints > 0);
    }
};

QTEST_MAIN(TestIdleEditor)
#include "tst_idleeditor.moc"
