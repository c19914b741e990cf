#include <QtTest>

#include <QHelpEvent>
#include <QToolTip>

#include "model/object.h"
#include "timeline/timelineitemsteps.h"
#include "timeline/timelinerowaccess.h"
#include "timelineeditor.h"

// How the timeline's work grows with its rows, counted in items the scenes work on one at a
// time, not timed: a paint looks at the keys of the rows it shows, a document clear drops the
// rows' items in one sweep. And the keys of a row far down are still shown and dragged.
namespace {

const QVector<int> KEY_TIMES{0, 100, 200, 300, 400, 500, 600, 700, 800, 900};

// An editor with one row of keys per object.
struct Rows
{
    explicit Rows(int count)
    {
        for (int i = 0; i < count; ++i) {
            Object* object = editor.fixture.addObject(QStringLiteral("o%1").arg(i), SpriteObjectType);
            for (int time : KEY_TIMES)
                editor.fixture.addKey(object, time);
            objects << object;
        }
        editor.show(0);
        QCoreApplication::processEvents();
    }
    int keyItems() const
    {
        int count = 0;
        for (QGraphicsItem* item : editor.view()->scene()->items())
            count += item->type() == TimelineKeyGraphicsProxy::Type ? 1 : 0;
        return count;
    }
    // The keys looked at by one paint of the view.
    qint64 keysLookedAtByAPaint()
    {
        const qint64 before = TimelineItemSteps::keysLookedAt();
        editor.view()->viewport()->grab();
        return TimelineItemSteps::keysLookedAt() - before;
    }
    TimelineEditor editor;
    QList<Object*> objects;
};

QVector<int> timesOf(Timeline* timeline)
{
    return keyTimes(timeline);
}

}

class TestTimelineScaling : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetTimelineSettings(); }

    // A paint of the same view looks at as many keys with four times the rows below it.
    void paintLooksAtTheShownRowsOnly()
    {
        Rows small(30);
        Rows large(120);
        QCOMPARE(large.keyItems(), 120 * KEY_TIMES.size());
        const qint64 smallSteps = small.keysLookedAtByAPaint();
        const qint64 largeSteps = large.keysLookedAtByAPaint();
        QVERIFY2(smallSteps > 0, "the shown keys are painted");
        QVERIFY2(largeSteps <= smallSteps + KEY_TIMES.size(),
                 qPrintable(QStringLiteral("%1 keys looked at with 30 rows, %2 with 120").arg(smallSteps).arg(largeSteps)));
    }

    // A document clear takes no row item out of its scene on its own, however many rows there are.
    void clearDropsTheRowsInOneSweep()
    {
        for (int count : {30, 120}) {
            Rows rows(count);
            QCOMPARE(rows.keyItems(), count * KEY_TIMES.size());
            const qint64 before = TimelineItemSteps::itemsTakenOut();
            rows.editor.view()->rowAccess()->reinit();
            QCOMPARE(TimelineItemSteps::itemsTakenOut() - before, qint64(0));
            QCOMPARE(rows.keyItems(), 0);
        }
    }

    // The last of many rows, scrolled to: its keys are drawn, and a key dragged there moves.
    void farRowShowsAndDragsItsKeys()
    {
        Rows rows(120);
        TimelineView* view = rows.editor.view();
        Object* last = rows.objects.last();
        Timeline* timeline = rows.editor.fixture.timelineOf(last);
        QList<TimelineKeyGraphicsProxy*> items = rowItems(view, timeline);
        QCOMPARE(items.size(), KEY_TIMES.size());
        TimelineKeyGraphicsProxy* key = items.at(3);
        view->centerOn(key);
        QCoreApplication::processEvents();
        const QPoint onKey = onItem(view, key);
        QVERIFY(view->viewport()->rect().contains(onKey));

        // Drawn: the key's middle is not the colour of the band beside it.
        const QImage shown = view->viewport()->grab().toImage();
        const QPoint besideKey = view->mapFromScene(rows.editor.at(350, key->sceneBoundingRect().center().y()));
        QVERIFY(shown.pixel(onKey) != shown.pixel(besideKey));

        // Under the mouse: its tip names its time, and a drag moves it by 50 ms, in one step.
        QMouseEvent hover(QEvent::MouseMove, onKey, view->viewport()->mapToGlobal(onKey), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &hover);
        QHelpEvent help(QEvent::ToolTip, onKey, view->viewport()->mapToGlobal(onKey));
        QApplication::sendEvent(view->viewport(), &help);
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral(" time: 300"), 10000);
        QToolTip::hideText();

        const QPointF grip = key->scenePos() + QPointF(2, -10);
        const double step = view->xFromTime(350) - view->xFromTime(300);
        dragInView(view, grip, grip + QPointF(step, 0));
        QCOMPARE(timesOf(rows.editor.fixture.timelineOf(last)), (QVector<int>{0, 100, 200, 350, 400, 500, 600, 700, 800, 900}));
        QCOMPARE(rows.editor.undoTexts(), QStringList{"keys moved"});
    }
};

QTEST_MAIN(TestTimelineScaling)
#include "tst_timelinescaling.moc"
