#include <QtTest>

#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

#include "model/object.h"
#include "timeline/timelineitemsteps.h"
#include "timeline/timelinerowaccess.h"
#include "timelineeditor.h"

// How the timeline's work grows with its rows, counted in items the scenes work on one at a
// time, not timed: key items are made for the rows near the shown area only, a paint looks at
// the keys of the rows it shows, a document clear drops the rows' items in one sweep. And the
// keys of rows far down are still shown, selected, dragged and deleted with the rest.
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
    // The view scrolled with its scroll bar, to a value or to the end.
    void scrollTo(int value)
    {
        QScrollBar* bar = editor.view()->verticalScrollBar();
        bar->setValue(value < 0 ? bar->maximum() : value);
        QCoreApplication::processEvents();
    }
    void scrollToEnd() { scrollTo(-1); }
    Timeline* timeline(int index) { return editor.fixture.timelineOf(objects.at(index)); }
    QVector<int> selectedTimes(int index)
    {
        QVector<int> times;
        for (TimelineKeyGraphicsProxy* item : rowItems(editor.view(), timeline(index)))
            if (item->isSelected())
                times << item->originalTime();
        return times;
    }
    // Clicks the key item of a row at the time, with the modifiers; the row must be in view.
    bool clickKey(int index, int time, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        TimelineView* view = editor.view();
        for (TimelineKeyGraphicsProxy* item : rowItems(view, timeline(index))) {
            if (item->originalTime() != time)
                continue;
            const QPoint at = view->mapFromScene(item->scenePos() + QPointF(2, -10));
            if (!view->viewport()->rect().contains(at))
                return false;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
            return true;
        }
        return false;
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

    // Shown, the rows near the view have key items, the others none: as many items with four
    // or sixteen times the rows. Scrolled to the end, the last rows get theirs.
    void keyItemsForTheRowsNearTheView_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("30 rows") << 30;
        QTest::newRow("120 rows") << 120;
        QTest::newRow("480 rows") << 480;
    }
    void keyItemsForTheRowsNearTheView()
    {
        QFETCH(int, count);
        Rows small(30);
        const int shownRows = small.editor.view()->viewport()->height() / 20;
        QVERIFY(shownRows > 2);
        Rows rows(count);
        TimelineView* view = rows.editor.view();
        QCOMPARE(view->viewport()->height() / 20, shownRows);
        QVERIFY2(rows.keyItems() <= small.keyItems(),
                 qPrintable(QStringLiteral("%1 key items with %2 rows, %3 with 30").arg(rows.keyItems()).arg(count).arg(small.keyItems())));
        QCOMPARE(rowItems(view, rows.timeline(0)).size(), KEY_TIMES.size());
        QCOMPARE(rowItems(view, rows.timeline(shownRows - 1)).size(), KEY_TIMES.size());
        if (count > 30) {
            QCOMPARE(rowItems(view, rows.timeline(count - 1)).size(), 0);
            const int before = rows.keyItems();
            rows.scrollToEnd();
            QCOMPARE(rowItems(view, rows.timeline(count - 1)).size(), KEY_TIMES.size());
            QCOMPARE(rowItems(view, rows.timeline(count - shownRows)).size(), KEY_TIMES.size());
            QVERIFY(rows.keyItems() <= before + small.keyItems());
            // Back at the top, the first rows kept theirs.
            rows.scrollTo(0);
            QCOMPARE(rowItems(view, rows.timeline(0)).size(), KEY_TIMES.size());
        }
    }

    // A paint of the same view looks at as many keys with four times the rows below it.
    void paintLooksAtTheShownRowsOnly()
    {
        Rows small(30);
        Rows large(120);
        QCOMPARE(large.keyItems(), small.keyItems());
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
            // Every row's keys selected: every row has its items.
            rows.editor.view()->selectAll();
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
        QCOMPARE(rowItems(view, timeline).size(), 0);
        rows.scrollToEnd();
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

    // Keys selected in a row at the top and in one at the bottom, each clicked while in view:
    // the selection outlives the scrolls, a drag moves both, and undo puts both back, selected.
    void selectionAcrossScrollsDragsTogether()
    {
        Rows rows(120);
        TimelineView* view = rows.editor.view();
        QVERIFY(rows.clickKey(0, 300));
        rows.scrollToEnd();
        QVERIFY(rows.clickKey(119, 300, Qt::ControlModifier));
        QVERIFY(rows.clickKey(118, 500, Qt::ControlModifier));
        rows.scrollTo(0);
        QCOMPARE(rows.selectedTimes(0), QVector<int>{300});
        QCOMPARE(view->scene()->selectedItems().size(), 3);

        TimelineKeyGraphicsProxy* grip = nullptr;
        for (TimelineKeyGraphicsProxy* item : rowItems(view, rows.timeline(0)))
            if (item->originalTime() == 300)
                grip = item;
        QVERIFY(grip);
        const QPointF from = grip->scenePos() + QPointF(2, -10);
        dragInView(view, from, from + QPointF(view->xFromTime(350) - view->xFromTime(300), 0));
        QCOMPARE(timesOf(rows.timeline(0)), (QVector<int>{0, 100, 200, 350, 400, 500, 600, 700, 800, 900}));
        QCOMPARE(timesOf(rows.timeline(119)), (QVector<int>{0, 100, 200, 350, 400, 500, 600, 700, 800, 900}));
        QCOMPARE(timesOf(rows.timeline(118)), (QVector<int>{0, 100, 200, 300, 400, 550, 600, 700, 800, 900}));
        QCOMPARE(timesOf(rows.timeline(60)), KEY_TIMES);
        QCOMPARE(rows.editor.undoTexts(), QStringList{"keys moved"});

        rows.editor.stack.undo();
        for (int index : {0, 60, 118, 119})
            QCOMPARE(timesOf(rows.timeline(index)), KEY_TIMES);
        QCOMPARE(rows.selectedTimes(0), QVector<int>{300});
        QCOMPARE(rows.selectedTimes(119), QVector<int>{300});
        QCOMPARE(rows.selectedTimes(118), QVector<int>{500});
        QCOMPARE(view->scene()->selectedItems().size(), 3);
    }

    // Select all takes the keys of every row, in view or not: a drag then moves them all.
    void selectAllDragsEveryRow()
    {
        Rows rows(60);
        TimelineView* view = rows.editor.view();
        view->selectAll();
        QCOMPARE(view->scene()->selectedItems().size(), 60 * KEY_TIMES.size());
        TimelineKeyGraphicsProxy* grip = rowItems(view, rows.timeline(0)).at(1);
        const QPointF from = grip->scenePos() + QPointF(2, -10);
        dragInView(view, from, from + QPointF(view->xFromTime(150) - view->xFromTime(100), 0));
        QVector<int> moved;
        for (int time : KEY_TIMES)
            moved << time + 50;
        for (int index : {0, 30, 59})
            QCOMPARE(timesOf(rows.timeline(index)), moved);
        QCOMPARE(rows.editor.undoTexts(), QStringList{"keys moved"});
        // Scrolled to the end and back, every key stays selected.
        rows.scrollToEnd();
        rows.scrollTo(0);
        QCOMPARE(view->scene()->selectedItems().size(), 60 * KEY_TIMES.size());
    }

    // Keys selected in view, scrolled away from: deleted, eased and copied with the others.
    void editsReachSelectedKeysOutOfView()
    {
        Rows rows(120);
        TimelineView* view = rows.editor.view();
        QVERIFY(rows.clickKey(1, 300));
        rows.scrollToEnd();
        QVERIFY(rows.clickKey(119, 300, Qt::ControlModifier));
        TimelineKeyGraphicsProxy* menuKey = nullptr;
        for (TimelineKeyGraphicsProxy* item : rowItems(view, rows.timeline(119)))
            if (item->originalTime() == 300)
                menuKey = item;
        QVERIFY(menuKey);
        QVERIFY(triggerKeyMenu(view, menuKey, QStringLiteral("instant")));
        const QVector<bool> third{false, false, false, true, false, false, false, false, false, false};
        QCOMPARE(instantKeys(rows.timeline(1)), third);
        QCOMPARE(instantKeys(rows.timeline(119)), third);
        QCOMPARE(instantKeys(rows.timeline(0)), QVector<bool>(KEY_TIMES.size(), false));

        view->deleteSelectedItems();
        const QVector<int> left{0, 100, 200, 400, 500, 600, 700, 800, 900};
        QCOMPARE(timesOf(rows.timeline(1)), left);
        QCOMPARE(timesOf(rows.timeline(119)), left);
        QCOMPARE(timesOf(rows.timeline(60)), KEY_TIMES);
        QCOMPARE(rows.editor.undoTexts(), (QStringList{"key easing curve(s) changed", "2keys deleted"}));
        rows.editor.stack.undo();
        QCOMPARE(timesOf(rows.timeline(1)), KEY_TIMES);
        QCOMPARE(timesOf(rows.timeline(119)), KEY_TIMES);
    }
};

QTEST_MAIN(TestTimelineScaling)
#include "tst_timelinescaling.moc"
