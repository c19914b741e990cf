/*
 * Drives the key rows view, the ruler, the names column, the animation properties dialog and the
 * rename editor with real mouse, wheel and key events, then checks the model, the undo stack and
 * the items. A typical test fills the editor's fixture with objects and keys, calls show with the
 * cursor's time, and only then acts on the widgets. Edits made through the view rebuild the
 * animation's timelines, so tests look timelines and key items up again after an edit instead of
 * holding on to them. Scene positions go through mapFromScene before they reach a widget, and a
 * count on the undo stack tells whether an action became one step, or none.
 */
#include <QtTest>
#include <QtWidgets>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/fakesoundplayer.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "timeline/animationpropertiesdialog.h"
#include "timeline/keyselectioncommand.h"
#include "timeline/curvefloater.h"
#include "timeline/mainlineview.h"
#include "timeline/texteditmodal.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelinerowaccess.h"
#include "model/wavvisualizer.h"
#include "timeline/timelinehandle.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timelineeditor.h"
#include "variables/floatkey.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"
#include "support/wavbytes.h"

namespace {

// A key item of the timeline placed by hand in the view's first row band.
TimelineKeyGraphicsProxy* keyItem(TimelineView* view, Timeline* timeline, int time)
{
    // The scene owns the item once it is added, so callers keep a plain pointer and never delete
    // it. Callers add a real key at the same time to the timeline first. The 20 becomes the item's
    // y, the lower edge of a 20 pixel row, which is why tests press 10 above an item's y to hit
    // the middle of its row.
    TimelineKeyGraphicsProxy* item = new TimelineKeyGraphicsProxy(view);
    item->rowAddress = std::make_shared<AddressWrapper>(timeline->address());
    view->scene()->addItem(item);
    item->setCurrentTime(time, 20, 5, nullptr);
    return item;
}

// Reads originalTime, the key's own time, not the place a drag has moved the item to. The times
// come in the order rowItems gives the items, and the comparisons below expect them ascending.
QVector<int> selectedTimes(TimelineView* view, Timeline* timeline)
{
    QVector<int> times;
    for (TimelineKeyGraphicsProxy* item : rowItems(view, timeline))
        if (item->isSelected())
            times << item->originalTime();
    return times;
}

}

// The timeline's key rows view, its key items, ruler, animation properties and renaming.
class TestTimelineView : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every test function and every data row. Tests that set the static
    // KelvaneSettings::snappingEnabled leave it set when they return, so the reset has to happen
    // here for the next one.
    void init() { resetTimelineSettings(); }

    // Checks both directions between scene x and time. A time read from an x stays within 0 and
    // the length, here 1000: -40 gives 0 and 5000 gives 1000. The other way is a plain product
    // with the zoom factor, in pixels per millisecond.
    void mappingClampsToTheAnimation()
    {
        TimelineEditor editor;
        editor.show(0);
        TimelineView* view = editor.view();
        QCOMPARE(view->timeFromX(-40), 0);
        QCOMPARE(view->timeFromX(5000), 1000);
        const double zoom = view->zoomFactor();
        QVERIFY(zoom > 0);
        QCOMPARE(view->xFromTime(250), 250 * zoom);
        // Times round to the nearest millisecond with halves going up, so the pixel of 100.5 ms
        // reads as 101 and that of 100.49 ms as 100.
        QCOMPARE(view->timeFromX(100.5 * zoom), 101);
        QCOMPARE(view->timeFromX(100.49 * zoom), 100);
        // Whoever moves the cursor, it stays on the ruler's line.
        view->handle()->setPos(100, 40);
        QCOMPARE(view->handle()->pos(), QPointF(100, -12));
    }

    // The fit is the zoom at which the whole animation plus a 10 pixel margin fills the viewport.
    // With a viewport 810 pixels wide and 1000 ms this is 800 / 1000 = 0.8 pixels per ms, and the
    // scene is 1000 * 0.8 + 10 = 810 wide again. A zoom of 0 lies below the fit, so the refresh
    // raises it.
    void refreshFitsTheAnimation()
    {
        TimelineEditor editor;
        editor.show(0);
        TimelineView* view = editor.view();
        view->setZoomFactor(0);
        view->refreshToEntityInstance();
        const double fit = (view->viewport()->width() - 10) / 1000.0;
        QCOMPARE(view->zoomFactor(), fit);
        QCOMPARE(view->sceneRect().width(), 1000 * fit + 10);
        // The ruler's scene is as wide as the rows' scene, so one x means the same time in both.
        // It lies in the 28 pixels above y 0, which is why ruler positions in these tests have a
        // negative y.
        QCOMPARE(editor.dock->mainlineView->sceneRect(), QRectF(0, -28, 1000 * fit + 10, 28));
        // A plain refresh keeps a zoom above the fit; one for a newly chosen instance refits.
        view->setZoomFactor(5);
        view->refreshToEntityInstance();
        QCOMPARE(view->zoomFactor(), 5.0);
        // Passing an instance counts as choosing it anew, even when it is the one already shown:
        // the zoom of 5 that the plain refresh kept drops back to the fit.
        view->refreshToEntityInstance(view->entityInstance());
        QCOMPARE(view->zoomFactor(), fit);
        QCOMPARE(view->sceneRect().width(), 1000 * fit + 10);
    }

    // With length 0 the fit would divide the viewport's width by 0, and a zoom of -1 is no usable
    // scale either. The zoom and the scene's width must still come out finite, and both views must
    // get through a real paint.
    void emptyAnimationOrCollapsedViewDividesByNothing()
    {
        TimelineEditor editor(0);
        editor.show(0);
        TimelineView* view = editor.view();
        view->setZoomFactor(-1);
        view->refreshToEntityInstance();
        QVERIFY(std::isfinite(view->zoomFactor()));
        QVERIFY(std::isfinite(view->sceneRect().width()));
        // From pixel 10 to pixel 10 no time passes, yet the step between labels has to stay at
        // least 1 ms.
        QVERIFY(editor.dock->mainlineView->labelStep(10, 10) >= 1);
        editor.dock->mainlineView->grab();
        view->grab();
    }

    // Zooms with ctrl and the wheel. The fit is the lower limit and 50 pixels per ms the upper
    // one, and both must be hit exactly, not overshot by part of a notch.
    void ctrlWheelZoomsBetweenFitAndFifty()
    {
        TimelineEditor editor;
        editor.show(0);
        TimelineView* view = editor.view();
        const QPoint at(100, 30);
        const auto wheel = [&](int delta) {
            // The event goes to the viewport, as real wheel events of a scroll area do. A delta of
            // 120 is one notch in Qt's units, and the ctrl modifier is what makes it a zoom.
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        // One notch adds 0.6 pixels per ms and keeps the time under the pointer there.
        const double before = view->zoomFactor();
        // The time under the pointer is taken before the zoom and compared after it. One
        // millisecond of difference is allowed, as the view can only scroll by whole pixels.
        const int timeUnder = view->timeFromX(view->mapToScene(at).x());
        wheel(120);
        QCOMPARE(view->zoomFactor(), before + 0.6);
        QVERIFY(qAbs(view->timeFromX(view->mapToScene(at).x()) - timeUnder) <= 1);
        // 200 notches of 0.6 add up to 120 pixels per ms, well past the limit of 50 from any
        // starting zoom, and the 200 notches back are more than enough to reach the fit again.
        for (int i = 0; i < 200; ++i)
            wheel(120);
        QCOMPARE(view->zoomFactor(), 50.0);
        for (int i = 0; i < 200; ++i)
            wheel(-120);
        QCOMPARE(view->zoomFactor(), (view->viewport()->width() - 10) / 1000.0);
    }

    // With a snapping interval of 100 a dragged key lands on the nearest multiple, halves going to
    // the later one: 149 gives 100, 150 gives 200. A target before the start is held at 0.
    void keyDragSnaps_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("expected");
        QTest::newRow("149") << 149 << 100;
        QTest::newRow("150") << 150 << 200;
        QTest::newRow("151") << 151 << 200;
        QTest::newRow("before 0") << -30 << 0;
    }
    void keyDragSnaps()
    {
        QFETCH(int, target);
        QFETCH(int, expected);
        KelvaneSettings::snappingEnabled = true;
        TimelineEditor editor;
        editor.fixture.animation->setSnappingInterval(100);
        Object* sprite = editor.fixture.addObject("s", SpriteObjectType);
        editor.fixture.addKey(sprite, 300);
        editor.show(0);
        TimelineView* view = editor.view();
        // The item is placed by hand at 300, so the pointer stays valid for the checks after the
        // drag.
        TimelineKeyGraphicsProxy* item = keyItem(view, editor.fixture.timelineOf(sprite), 300);
        dragInView(view, editor.at(300), editor.at(target));
        // positionalTime is where the drag left the item, and its x follows it. originalTime still
        // names the key's time from before the drag, 300. The y stays at 20, as a key drag moves
        // along the time axis only.
        QCOMPARE(item->positionalTime(), expected);
        QCOMPARE(item->originalTime(), 300);
        QCOMPARE(item->x(), view->xFromTime(expected));
        QCOMPARE(item->y(), 20.0);
    }

    void snappedDragOntoAnotherKeyIsRefused()
    {
        KelvaneSettings::snappingEnabled = true;
        TimelineEditor editor;
        editor.fixture.animation->setSnappingInterval(100);
        Object* sprite = editor.fixture.addObject("s", SpriteObjectType);
        editor.fixture.addKey(sprite, 100);
        editor.fixture.addKey(sprite, 200);
        editor.show(0);
        TimelineView* view = editor.view();
        TimelineKeyGraphicsProxy* item = keyItem(view, editor.fixture.timelineOf(sprite), 100);
        // 190 is free, but it snaps to 200, where the other key is.
        dragInView(view, editor.at(100), editor.at(190), 1);
        QCOMPARE(item->positionalTime(), 100);
        QCOMPARE(item->x(), view->xFromTime(100));
        // On to a free step, then back onto the other key: the last free step is kept.
        dragInView(view, editor.at(100), editor.at(400), 1);
        QCOMPARE(item->positionalTime(), 400);
        // This drag starts at 400, where the one before left the item; a press at 100 would no
        // longer hit it. The target 200 is taken by the other key, so the item stays at 400.
        dragInView(view, editor.at(400), editor.at(200), 1);
        QCOMPARE(item->positionalTime(), 400);
    }

    // Drags two selected keys together, then walks through undo and redo, checking each time that
    // both the key times and the selection match that state.
    void twoKeyDragIsOneStepThatBringsTheSelectionBack()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 100, 200});
        editor.show(0);
        TimelineView* view = editor.view();
        // The edits rebuild the animation's timelines: look the timeline up each time.
        const auto timeline = [&] { return editor.fixture.timelineOf(sprite); };
        QList<TimelineKeyGraphicsProxy*> items = rowItems(view, timeline());
        QCOMPARE(items.size(), 3);
        items.at(1)->setSelected(true);
        items.at(2)->setSelected(true);
        // The press lands on the key at 100, one pixel right of its x and half a row above its y.
        // As that key is part of the selection, the whole selection moves with it. The distance is
        // the width of 200 ms, so 100 and 200 become 300 and 400 while the unselected key at 0
        // stays.
        const QPointF grab(items.at(1)->x() + 1, items.at(1)->y() - 10);
        dragInView(view, grab, grab + QPointF(view->xFromTime(200), 0));
        QCOMPARE(editor.undoTexts(), QStringList({"keys moved"}));
        QCOMPARE(keyTimes(timeline()), QVector<int>({0, 300, 400}));
        // The items are fetched anew here: the selection has to be found on the items that stand
        // for the moved keys, at their new times.
        QCOMPARE(selectedTimes(view, timeline()), QVector<int>({300, 400}));
        editor.stack.undo();
        QCOMPARE(keyTimes(timeline()), QVector<int>({0, 100, 200}));
        QCOMPARE(selectedTimes(view, timeline()), QVector<int>({100, 200}));
        editor.stack.redo();
        QCOMPARE(keyTimes(timeline()), QVector<int>({0, 300, 400}));
        QCOMPARE(selectedTimes(view, timeline()), QVector<int>({300, 400}));
        // A click without a move pushes nothing.
        const QPointF click(rowItems(view, timeline()).at(0)->x() + 1, 10);
        dragInView(view, click, click);
        QCOMPARE(editor.stack.count(), 1);
    }

    // A main key dragged on the ruler takes the objects' keys at its time along. Moving 300 to 500
    // changes both the mainline and the sprite's timeline, in one undo step.
    void rulerDragsMainlineKeys()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 300});
        editor.show(0);
        MainlineView* ruler = editor.dock->mainlineView;
        TimelineKeyGraphicsProxy* mainKey = nullptr;
        // Several items can lie under the point, so the type is checked before the cast, which is
        // only valid for key items. The position is mapped first because items() expects view
        // coordinates.
        for (QGraphicsItem* item : ruler->items(ruler->mapFromScene(editor.at(300, -10))))
            if (item->type() == TimelineKeyGraphicsProxy::Type)
                mainKey = static_cast<TimelineKeyGraphicsProxy*>(item);
        QVERIFY(mainKey);
        QCOMPARE(mainKey->originalTime(), 300);
        dragInView(ruler, editor.at(300, -10), editor.at(500, -10));
        QCOMPARE(editor.undoTexts(), QStringList({"keys moved"}));
        QCOMPARE(mainlineTimes(editor.fixture.animation), QVector<int>({0, 500}));
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({0, 500}));
        editor.stack.undo();
        QCOMPARE(mainlineTimes(editor.fixture.animation), QVector<int>({0, 300}));
    }

    // A stored selection can name rows that were deleted after it was taken. Restoring it must
    // pass over those and still select the keys of the rows that are left.
    void restoringASelectionSkipsRowsThatAreGone()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 300});
        Object* gone = editor.fixture.addObject("gone", SpriteObjectType);
        editor.fixture.addKey(gone, 0);
        editor.show(0);
        TimelineView* view = editor.view();
        // The entry of the deleted row comes first on purpose of the order: a restore that stopped
        // at the first row it could not find would never reach the sprite's key at 300. The
        // entries hold addresses and times, not pointers to timelines, so the deletion leaves none
        // dangling.
        KeySelectionCommand::Selection selection;
        selection.append(qMakePair(AddressWrapper(editor.fixture.timelineOf(gone)->address()), QVector<int>({0})));
        selection.append(qMakePair(AddressWrapper(editor.fixture.timelineOf(sprite)->address()), QVector<int>({300})));
        KeySelectionCommand restore(view, selection, true);
        // Takes the last timeline for that of the second object, so the objects have to be added
        // in this order. The refresh then brings the view's rows in line with the model before the
        // selection is restored.
        editor.fixture.animation->deleteTimeline(editor.fixture.animation->timelineCount() - 1);
        view->refreshToEntityInstance();
        // redo is called directly, without a stack, so that only the restoring of the selection
        // runs.
        restore.redo();
        QCOMPARE(selectedTimes(view, editor.fixture.timelineOf(sprite)), QVector<int>({300}));
        // An empty selection clears the view's.
        KeySelectionCommand(view, KeySelectionCommand::Selection(), true).redo();
        QVERIFY(view->scene()->selectedItems().isEmpty());
    }

    void hoveringARowNamesItsObject()
    {
        TimelineEditor editor;
        editor.addKeyedObject("arm", {0});
        editor.show(0);
        TimelineView* view = editor.view();
        // The same move is sent twice, yet one signal is expected: hovering reports a change of
        // the row's object, not every mouse move. The pointer is at 600, away from the key at 0,
        // so it is the row that answers and not a key item.
        QSignalSpy hovered(view, &TimelineView::hovered);
        QMouseEvent move(QEvent::MouseMove, view->mapFromScene(editor.at(600)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QApplication::sendEvent(view->viewport(), &move);
        QCOMPARE(hovered.count(), 1);
        QCOMPARE(hovered.at(0).at(0).toString(), QStringLiteral("arm"));
    }

    // Covers which refreshes keep the selection, and how rows map to timelines by y and by number.
    void selectAllAndANewAnimation()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 500});
        editor.show(0);
        TimelineView* view = editor.view();
        const auto timeline = [&] { return editor.fixture.timelineOf(sprite); };
        view->selectAll();
        QCOMPARE(selectedTimes(view, timeline()), QVector<int>({0, 500}));
        // Refreshing the same animation keeps the selection; another one clears it.
        view->refreshToEntityInstance();
        QCOMPARE(selectedTimes(view, timeline()), QVector<int>({0, 500}));
        QCOMPARE(view->timelineFromY(int(rowItems(view, timeline()).at(0)->y()) - 10), timeline());
        // Row 0 carries no timeline, so the first object is row 1. Numbers outside the rows, -1
        // and 50 here, give null instead of reading past the list.
        QCOMPARE(view->timelineFromRow(0), nullptr);
        QCOMPARE(view->timelineFromRow(1), timeline());
        QCOMPARE(view->timelineFromRow(-1), nullptr);
        QCOMPARE(view->timelineFromRow(50), nullptr);
        Animation* other = new Animation("other", true);
        editor.fixture.entity->appendAnimation(other);
        editor.instance->setCurrentAnimation(other, KelvaneSettings::updateStamp());
        // No instance is passed, so the view has to notice by itself that the instance now shows
        // another animation, and drop the selection of the old one.
        view->refreshToEntityInstance();
        QVERIFY(view->scene()->selectedItems().isEmpty());
    }

    // A double click on an empty part of a row puts the cursor at the time under the pointer, and
    // one on a key puts it at the key's own time. Neither is an undo step.
    void doubleClickMovesTheCursor()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 300});
        editor.show(0);
        TimelineView* view = editor.view();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(editor.at(437)));
        QCOMPARE(editor.instance->currentTime(false), 437);
        QCOMPARE(view->handle()->x(), view->xFromTime(437));
        TimelineKeyGraphicsProxy* key = rowItems(view, editor.fixture.timelineOf(sprite)).at(1);
        // The click is 2 pixels right of the key's x, and the result must still be exactly 300. At
        // 0.8 pixels per ms, for example, the pointer's own time would be about 302.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view->mapFromScene(key->pos() + QPointF(2, -10)));
        QCOMPARE(editor.instance->currentTime(false), 300);
        QCOMPARE(editor.stack.count(), 0);
    }

    // The menu opens on the press and does not block, so it can be looked up among the view's
    // children right afterwards. The press is at 600, clear of the key at 0; a press on a key is
    // for the key's own menu.
    void rightClickOnEmptySpaceOffersAnimationProperties()
    {
        TimelineEditor editor;
        editor.fixture.addKey(editor.fixture.addObject("s", SpriteObjectType), 0);
        editor.show(0);
        TimelineView* view = editor.view();
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, view->mapFromScene(editor.at(600)));
        QMenu* menu = view->findChild<QMenu*>();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Animation properties..."));
        menu->hide();
        // The menu has to be gone once hidden, or each right click would leave another one behind.
        // Its deletion may come through the event loop, so the check waits for it.
        QTRY_VERIFY(!view->findChild<QMenu*>());
    }

    // Checks the menu's entries by text first, because the checks after that address them by
    // index.
    void labelFilterMenu()
    {
        TimelineEditor editor;
        editor.show(0);
        TimelineView* view = editor.view();
        TimelineLabelView* labels = editor.dock->timelineLabelView;
        // Points are switched off before the menu opens, so the entry for them is looked at in its
        // off state.
        view->toggleShowPoints();
        QTest::mousePress(labels->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 5));
        QMenu* menu = labels->findChild<QMenu*>();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"append event trigger at time", "show sprites", "show bones", "show skins",
                                     "show boxes", "show points", "show sounds", "show subentities", "show events",
                                     "", "only show selected"}));
        // The first entry is a plain action and has no icon. Entry 5 switches the points, and it
        // carries an icon although they are off at this moment.
        QVERIFY(menu->actions().at(0)->icon().isNull());
        QVERIFY(!menu->actions().at(5)->icon().isNull());
        // Entry 2 switches the bones. Only that flag may change: sprites stay shown and points
        // stay hidden.
        menu->actions().at(2)->trigger();
        QVERIFY(!view->showBones);
        QVERIFY(view->showSprites);
        QVERIFY(!view->showPoints);
        menu->hide();
        QTRY_VERIFY(!labels->findChild<QMenu*>());
    }

    // Covers three cases in the names column: a name that cannot be edited, a rename ended with
    // Return, and one ended by clicking elsewhere.
    void doubleClickOnANameOpensTheRenameEditor()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("arm", {0});
        editor.show(0);
        TimelineLabelView* labels = editor.dock->timelineLabelView;
        // The editor opens inside the names column.
        const auto editors = [labels] {
            // Modals that are closed but not yet deleted are still found among the children, so
            // only visible ones count as open editors.
            QList<TextEditModal*> found;
            for (TextEditModal* modal : labels->findChildren<TextEditModal*>())
                if (modal->isVisible())
                    found << modal;
            return found;
        };
        // The animation's meta-data row is the last row: its name opens nothing.
        TimelineRowAccess* rows = editor.view()->rowAccess();
        // Rows are 20 pixels high, so y 5 lies in the first one, and steps of 20 from there visit
        // each row once: 5, 25, 45 and so on. The loop ends in the last row, the one without a
        // timeline.
        const int objectRowY = 5;
        QVERIFY(rows->timelineFromY(objectRowY));
        int metaY = objectRowY;
        while (rows->hasRowAt(metaY + 20))
            metaY += 20;
        QVERIFY(!rows->timelineFromY(metaY));
        QTest::mouseDClick(labels->viewport(), Qt::LeftButton, Qt::NoModifier,
                           labels->mapFromScene(rows->textLabelRectAt(metaY).center()));
        QVERIFY(editors().isEmpty());
        QTest::mouseDClick(labels->viewport(), Qt::LeftButton, Qt::NoModifier,
                           labels->mapFromScene(rows->textLabelRectAt(objectRowY).center()));
        QCOMPARE(editors().size(), 1);
        TextEditModal* rename = editors().first();
        QCOMPARE(rename->lineEdit->text(), QStringLiteral("arm"));
        // The editor opens with the whole name selected, so typing replaces it. Without that the
        // name would become "armleg".
        QTest::keyClicks(rename->lineEdit, QStringLiteral("leg"));
        QTest::keyClick(rename->lineEdit, Qt::Key_Return);
        QCOMPARE(sprite->name(), QStringLiteral("leg"));
        QTRY_VERIFY(editors().isEmpty());
        // A click elsewhere ends the editing with the typed name.
        QTest::mouseDClick(labels->viewport(), Qt::LeftButton, Qt::NoModifier,
                           labels->mapFromScene(rows->textLabelRectAt(objectRowY).center()));
        QCOMPARE(editors().size(), 1);
        QTest::keyClicks(editors().first()->lineEdit, QStringLiteral("hip"));
        // 3 pixels above the lower edge of the column is well away from the editor at the top, so
        // the click takes the focus from it and ends the editing.
        QTest::mouseClick(labels->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, labels->viewport()->height() - 3));
        QCOMPARE(sprite->name(), QStringLiteral("hip"));
        QTRY_VERIFY(editors().isEmpty());
    }

    // Pressing and releasing on a key without moving gives the curve preview that key as its
    // owner. When the press turns into a drag the preview must not end up on the moved key.
    void clickBindsTheCurvePreviewAndADragDoesNot()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 300, 600});
        editor.show(0);
        TimelineView* view = editor.view();
        QList<TimelineKeyGraphicsProxy*> items = rowItems(view, editor.fixture.timelineOf(sprite));
        const QPointF onFirst = items.at(1)->pos() + QPointF(2, -10);
        dragInView(view, onFirst, onFirst, 0);
        QCOMPARE(view->curveFloater->ownerItem, items.at(1));
        // The items are looked up again after the click and once more after the drag, so the last
        // check compares with the item that now stands for the third key.
        items = rowItems(view, editor.fixture.timelineOf(sprite));
        const QPointF onSecond = items.at(2)->pos() + QPointF(2, -10);
        dragInView(view, onSecond, onSecond + QPointF(view->xFromTime(100), 0));
        QVERIFY(view->curveFloater->ownerItem != rowItems(view, editor.fixture.timelineOf(sprite)).at(2));
    }

    // The command starts from the key whose menu was opened and then applies to every selected
    // key. The keys at 0 and 600 are selected and the one between them is not, so the result true,
    // false, true shows that exactly the selection was changed.
    void easingCurveOfTheSelectedKeys()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 300, 600});
        editor.show(0);
        TimelineView* view = editor.view();
        QList<TimelineKeyGraphicsProxy*> items = rowItems(view, editor.fixture.timelineOf(sprite));
        items.at(0)->setSelected(true);
        items.at(2)->setSelected(true);
        // Without a key whose menu was opened nothing happens.
        view->setKeyToInstant();
        QCOMPARE(editor.stack.count(), 0);
        QVERIFY(triggerKeyMenu(view, items.at(2), QStringLiteral("instant")));
        QCOMPARE(view->menuKeyItem, items.at(2));
        QCOMPARE(editor.undoTexts(), QStringList({"key easing curve(s) changed"}));
        QCOMPARE(instantKeys(editor.fixture.timelineOf(sprite)), QVector<bool>({true, false, true}));
    }

    // The cursor stands at 100, so the key there gets the light red fill and the red outline,
    // while the selected key at 300 has the normal brush for selected keys.
    void keysAtTheCursorAreMarked()
    {
        TimelineEditor editor;
        Object* sprite = editor.fixture.addObject("s", SpriteObjectType);
        editor.fixture.addKey(sprite, 100);
        editor.fixture.addKey(sprite, 300);
        editor.show(100);
        TimelineView* view = editor.view();
        TimelineKeyGraphicsProxy* atCursor = keyItem(view, editor.fixture.timelineOf(sprite), 100);
        TimelineKeyGraphicsProxy* elsewhere = keyItem(view, editor.fixture.timelineOf(sprite), 300);
        elsewhere->setSelected(true);
        // The rows' band is drawn into an image of its own, one pixel per scene unit.
        const QRectF band(0, 0, view->sceneRect().width(), 20);
        // The image has the size of the rendered band and the band starts at 0, 0, so an item's
        // scene position can be used directly as a pixel position.
        QImage image(band.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            view->scene()->render(&painter, QRectF(image.rect()), band);
        }
        const auto colourAt = [&](TimelineKeyGraphicsProxy* item) {
            // 2 pixels in from the key's x and 10 above its y is inside the key's fill, clear of
            // its outline.
            return image.pixelColor((item->pos() + QPointF(2, -10)).toPoint());
        };
        QCOMPARE(colourAt(atCursor), QColor(255, 180, 180));
        QCOMPARE(colourAt(elsewhere), view->selectedKeyBrush.color());
        QCOMPARE(atCursor->pen().color(), QColor(255, 100, 100));
        QCOMPARE(atCursor->pen().width(), 2);
    }

    // A sound's key item is as wide as the sound is long, on the same scale as the times, and
    // taller than the 20 pixels of an ordinary row.
    void soundKeysSpanTheirSound()
    {
        // 250 samples of a mono 16-bit sound at 1000 per second: 250 ms.
        QTemporaryDir dir;
        // 250 samples of two bytes make 500 bytes. The loop fills them with a sawtooth that climbs
        // from 0 to 19000 in steps of 1000 and starts again every 20 samples, which stays within a
        // signed 16-bit value. Samples in a WAV file are little-endian, hence the explicit
        // conversion.
        QByteArray samples(500, '\0');
        for (int i = 0; i < 250; ++i)
            qToLittleEndian<qint16>(qint16((i % 20) * 1000), samples.data() + 2 * i);
        const QString path = dir.filePath("beep.wav");
        QVERIFY(putBytes(path, wavBytes(1, 1000, 16, 500, samples)));

        TimelineEditor editor;
        Object* sound = editor.fixture.addObject("beep", SoundObjectType);
        sound->loadSound(path, true);
        QCOMPARE(sound->waveform().lengthMs(), qint64(250));
        QCOMPARE(editor.players.created, 1);
        editor.fixture.addRef(editor.fixture.addMainlineKey(100), sound);
        editor.fixture.addKey(sound, 100);
        editor.show(0);
        TimelineView* view = editor.view();
        const QList<TimelineKeyGraphicsProxy*> items = rowItems(view, editor.fixture.timelineOf(sound));
        QCOMPARE(items.size(), 1);
        QImage image(view->sceneRect().size().toSize(), QImage::Format_ARGB32);
        QPainter painter(&image);
        view->scene()->render(&painter, QRectF(image.rect()), view->sceneRect());
        painter.end();
        QCOMPARE(items.at(0)->rect().width(), view->xFromTime(250));
        QVERIFY(items.at(0)->rect().height() > 20);
    }

    // Shortening an animation to 500 removes the keys at 800 but keeps those at exactly 500. It
    // covers object timelines and the animation's variable lines alike, all in a single undo step.
    void truncatingDeletesLateKeysOfEveryTimeline()
    {
        TimelineEditor editor;
        Object* sprite = editor.fixture.addObject("s", SpriteObjectType);
        Object* bone = editor.fixture.addObject("b", BoneObjectType);
        for (int time : {0, 500, 800}) {
            editor.fixture.addKey(sprite, time);
            editor.fixture.addKey(bone, time);
        }
        // A variable of the animation, keyed in its (collapsed) meta-data row.
        ValInfoCollection* definitions = editor.fixture.entity->variableDefinitions();
        // The variable is defined without an undo step, so the stack stays empty and the later
        // count of 1 is the truncation alone.
        definitions->addValInfoWithoutUndo(QStringLiteral("f"), 0.0, VAR_FLOAT, -1);
        ValueLineHolder::setValsToOwnerDefinitions(editor.fixture.animation);
        const LineId line(VAR_FLOAT, definitions->idFromName(QStringLiteral("f")));
        const auto lineTimes = [&] {
            // Probes the three candidate times one by one: key() gives null where the line has no
            // key. The line has none at 0, as only 500 and 800 are set below.
            QVector<int> times;
            for (int time : {0, 500, 800})
                if (editor.fixture.animation->valueLines()->key(LineTimeId(line, time)))
                    times << time;
            return times;
        };
        for (int time : {500, 800}) {
            FloatKey key(1.0);
            key.setTime(time, editor.fixture.animation->valueLines());
            editor.fixture.animation->valueLines()->setKey(line, &key, 1000);
        }
        editor.show(0);
        // The bones' rows are filtered out: their keys have no items on screen.
        editor.view()->toggleShowBones();
        // The hidden bone must lose its key at 800 too, so the truncation has to go through the
        // animation's data and cannot rely on key items in the view.
        editor.view()->truncateAnimationLength(500);
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({0, 500}));
        QCOMPARE(keyTimes(editor.fixture.timelineOf(bone)), QVector<int>({0, 500}));
        QCOMPARE(lineTimes(), QVector<int>({500}));
        QCOMPARE(editor.stack.count(), 1);
        editor.stack.undo();
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({0, 500, 800}));
        QCOMPARE(keyTimes(editor.fixture.timelineOf(bone)), QVector<int>({0, 500, 800}));
        QCOMPARE(lineTimes(), QVector<int>({500, 800}));
        // Nothing later than the length: nothing pushed.
        editor.view()->truncateAnimationLength(900);
        QCOMPARE(editor.stack.count(), 1);
    }

    // New times are scaled by new length over old length and cut down to whole milliseconds. From
    // 1000 to 300 the key at 250 goes to 75, and 999 goes to 299.7 and is stored as 299.
    void stretchingMovesKeys_data()
    {
        QTest::addColumn<int>("newLength");
        QTest::addColumn<QVector<int> >("expected");
        QTest::newRow("1000 to 2000") << 2000 << QVector<int>({0, 500, 1998});
        QTest::newRow("1000 to 300") << 300 << QVector<int>({0, 75, 299});
    }
    void stretchingMovesKeys()
    {
        QFETCH(int, newLength);
        QFETCH(QVector<int>, expected);
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 250, 999});
        editor.show(0);
        AnimationPropertiesDialog dialog(editor.view(), editor.fixture.animation);
        // The stretch box can be used only while the entered length differs from the animation's.
        // The test never ticks it, yet the keys are stretched, so it has to be ticked by itself by
        // the time Ok is clicked.
        QVERIFY(!dialog.stretchInvervalsCheckBox->isEnabled());
        dialog.lengthSpinBox->setValue(newLength);
        QVERIFY(dialog.stretchInvervalsCheckBox->isEnabled());
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(editor.fixture.animation->length(), newLength);
        QCOMPARE(mainlineTimes(editor.fixture.animation), expected);
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), expected);
        // The new length and all moved keys form one step, so a single undo brings back the
        // length, the mainline times and the object's times.
        QCOMPARE(editor.undoTexts(), QStringList({"Animation 'anim' properties changed."}));
        editor.stack.undo();
        QCOMPARE(mainlineTimes(editor.fixture.animation), QVector<int>({0, 250, 999}));
        QCOMPARE(editor.fixture.animation->length(), 1000);
        // Back at the old length the stretch box is off again.
        dialog.lengthSpinBox->setValue(1000);
        QVERIFY(!dialog.stretchInvervalsCheckBox->isEnabled());
    }

    // In the first row the length goes from 1000 to 1, which scales the key at 1 to 0.001 and so
    // down to 0, where another key already is. In the second row the old length is 0, so there is
    // no ratio to scale by, and only the length changes.
    void stretchThatMergesKeysIsRefused_data()
    {
        QTest::addColumn<int>("oldLength");
        QTest::addColumn<int>("newLength");
        QTest::addColumn<QVector<int> >("times");
        QTest::addColumn<bool>("refused");
        QTest::newRow("two keys onto one time") << 1000 << 1 << QVector<int>({0, 1}) << true;
        QTest::newRow("from length 0") << 0 << 500 << QVector<int>({0}) << false;
    }
    void stretchThatMergesKeysIsRefused()
    {
        QFETCH(int, oldLength);
        QFETCH(int, newLength);
        QFETCH(QVector<int>, times);
        QFETCH(bool, refused);
        // Collects the warnings that would otherwise be shown to the user, so that they can be
        // counted and the test does not wait for an answer.
        ScriptedPrompts prompts;
        TimelineEditor editor(oldLength);
        Object* sprite = editor.addKeyedObject("s", times);
        editor.show(0);
        AnimationPropertiesDialog dialog(editor.view(), editor.fixture.animation);
        dialog.lengthSpinBox->setValue(newLength);
        dialog.stretchInvervalsCheckBox->setChecked(true);
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // A refused stretch changes nothing and says why; from length 0 only the length changes.
        QCOMPARE(prompts.warnings.size(), refused ? 1 : 0);
        QCOMPARE(editor.fixture.animation->length(), refused ? oldLength : newLength);
        QCOMPARE(editor.stack.count(), refused ? 0 : 1);
        QCOMPARE(mainlineTimes(editor.fixture.animation), times);
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), times);
    }

    // Changes the name and the looping in one go. An Ok with nothing edited must push no step at
    // all.
    void propertiesNameAndLooping()
    {
        TimelineEditor editor;
        Animation* sibling = new Animation("walk", false);
        editor.fixture.entity->appendAnimation(sibling);
        editor.show(0);
        {
            AnimationPropertiesDialog unchanged(editor.view(), editor.fixture.animation);
            QTest::mouseClick(unchanged.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(editor.stack.count(), 0);
        }
        AnimationPropertiesDialog dialog(editor.view(), editor.fixture.animation);
        dialog.nameLineEdit->setText("walk");
        dialog.loopingCheckBox->setChecked(true);
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // The sibling is already called "walk", so the entered name gets a number to stay unique
        // within the entity.
        QCOMPARE(editor.fixture.animation->name(), QStringLiteral("walk_000"));
        QCOMPARE(editor.fixture.animation->loopingType(), 1);
        // The step's text uses the name from before the change. Its two children are the rename
        // and the looping; the untouched length adds none.
        QCOMPARE(editor.undoTexts(), QStringList({"Animation 'anim' properties changed."}));
        QCOMPARE(editor.stack.command(0)->childCount(), 2);
    }

    void renamingInPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("steps");
        QTest::newRow("unchanged") << "a" << "a" << 0;
        QTest::newRow("new name") << "arm" << "arm" << 1;
        QTest::newRow("a sibling's name") << "b" << "b_000" << 1;
        QTest::newRow("empty") << "" << "" << 1;
    }
    void renamingInPlace()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, steps);
        TimelineEditor editor;
        Object* a = editor.fixture.addObject("a", SpriteObjectType);
        editor.fixture.addObject("b", SpriteObjectType);
        // The modal deletes itself when the editing ends, and the QPointer becomes null at that
        // moment, which the last check waits for. No test code may delete it.
        QPointer<TextEditModal> editor1 = new TextEditModal(a, nullptr);
        editor1->show();
        QCOMPARE(editor1->lineEdit->selectedText(), QStringLiteral("a"));
        editor1->lineEdit->setText(text);
        // Return raises both returnPressed and editingFinished: one rename only.
        QTest::keyClick(editor1->lineEdit, Qt::Key_Return);
        QCOMPARE(a->name(), expected);
        QCOMPARE(editor.stack.count(), steps);
        QTRY_VERIFY(editor1.isNull());
    }

    // An object that belongs to no document has nowhere to record a rename. The modal then goes
    // away by itself without being shown, and the name stays as it was.
    void renamingAnObjectOutsideADocumentDoesNothing()
    {
        Object loose("x", SpriteObjectType);
        QPointer<TextEditModal> editor = new TextEditModal(&loose, nullptr);
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(loose.name(), QStringLiteral("x"));
    }

    // The label step is at least the time that 120 pixels cover: at 6 pixels per ms that is 20 ms
    // and gives 50, at 120 / 9 it is 9 ms and gives 10. With snapping it is also a multiple of the
    // interval of 100, so 120 ms gives 200, and the ticks fall on the interval itself.
    void rulerSteps_data()
    {
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("ticks");
        QTest::newRow("120 px span 20 ms") << false << 6.0 << 50 << 5;
        QTest::newRow("120 px span 9 ms") << false << 120.0 / 9 << 10 << 1;
        QTest::newRow("snapped, 120 px span 120 ms") << true << 1.0 << 200 << 100;
        QTest::newRow("snapped, 120 px span 200 ms") << true << 0.6 << 200 << 100;
    }
    void rulerSteps()
    {
        QFETCH(bool, snapping);
        QFETCH(double, zoom);
        QFETCH(int, labels);
        QFETCH(int, ticks);
        KelvaneSettings::snappingEnabled = snapping;
        // With 100000 ms the fit is a very small zoom, about 0.008 for a viewport 810 pixels wide,
        // so the zooms of the table all lie above it and below the limit of 50.
        TimelineEditor editor(100000);
        editor.fixture.animation->setSnappingInterval(100);
        editor.show(0);
        editor.view()->setZoomFactor(zoom);
        MainlineView* ruler = editor.dock->mainlineView;
        QCOMPARE(ruler->labelStep(0, 120), labels);
        QCOMPARE(ruler->tickStep(labels), ticks);
    }

    void rulerDrawsLabelsOnlyForALength()
    {
        // Light pixels in the label band (scene y -26 to -19) right of x 20.
        const auto lightLabelPixels = [](int length) {
            // Each call builds an editor of its own, so the two lengths share no state. The label
            // band is mapped to the viewport and its rows are held inside the image before any
            // pixel is read.
            TimelineEditor editor(length);
            editor.show(0);
            MainlineView* ruler = editor.dock->mainlineView;
            const QImage image = ruler->viewport()->grab().toImage();
            int light = 0;
            const QPoint top = ruler->mapFromScene(QPointF(0, -26));
            const QPoint bottom = ruler->mapFromScene(QPointF(0, -19));
            for (int y = qMax(0, top.y()); y <= bottom.y() && y < image.height(); ++y)
                for (int x = top.x() + 20; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) > 120)
                        ++light;
            return light;
        };
        QVERIFY(lightLabelPixels(1000) > 0);
        QCOMPARE(lightLabelPixels(0), 0);
    }

    // Pressing on the ruler sets the cursor to the time under the pointer, rounded to the snapping
    // interval when snapping is on: 330 goes to 300 and 350 to 400.
    void scrubbingSnapsTheTime_data()
    {
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("free") << false << 333 << 333;
        QTest::newRow("nearer step") << true << 330 << 300;
        QTest::newRow("half-way goes later") << true << 350 << 400;
    }
    void scrubbingSnapsTheTime()
    {
        QFETCH(bool, snapping);
        QFETCH(int, x);
        QFETCH(int, expected);
        KelvaneSettings::snappingEnabled = snapping;
        TimelineEditor editor;
        editor.fixture.animation->setSnappingInterval(100);
        editor.show(0);
        MainlineView* ruler = editor.dock->mainlineView;
        QTest::mousePress(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, ruler->mapFromScene(editor.at(x, -20)));
        QCOMPARE(editor.instance->currentTime(false), expected);
        // The cursor's line stands at the snapped time, not where the mouse is. The scrubbing
        // lasts until the button is released.
        QCOMPARE(editor.view()->handle()->x(), editor.view()->xFromTime(expected));
        QTest::mouseRelease(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, ruler->mapFromScene(editor.at(x, -20)));
        QVERIFY(!ruler->isScrubbing());
    }

    // The ruler's lowest part, y -3 here, belongs to the main keys. A press there leaves the
    // cursor at 0, while the same press at y -20 would scrub.
    void pressLowOnTheRulerDoesNotScrub()
    {
        TimelineEditor editor;
        editor.show(0);
        MainlineView* ruler = editor.dock->mainlineView;
        QTest::mousePress(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, ruler->mapFromScene(editor.at(300, -3)));
        QCOMPARE(editor.instance->currentTime(false), 0);
        QTest::mouseRelease(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, ruler->mapFromScene(editor.at(300, -3)));
    }

    void onionRangeFromARightDrag()
    {
        TimelineEditor editor;
        editor.show(400);
        MainlineView* ruler = editor.dock->mainlineView;
        // A press right of the cursor sets the after range; dragging on to the left makes it 0.
        QTest::mousePress(ruler->viewport(), Qt::RightButton, Qt::NoModifier, ruler->mapFromScene(editor.at(550, -20)));
        // The range is the distance from the cursor to the pointer: 550 - 400 = 150.
        QCOMPARE(editor.instance->onionAfter, 150);
        QCOMPARE(editor.instance->onionBefore, 0);
        // A move event has no button of its own; the held right button is given in the list of
        // buttons, which is how a drag is told from plain hovering.
        QMouseEvent move(QEvent::MouseMove, ruler->mapFromScene(editor.at(300, -20)), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QApplication::sendEvent(ruler->viewport(), &move);
        QTest::mouseRelease(ruler->viewport(), Qt::RightButton, Qt::NoModifier, ruler->mapFromScene(editor.at(300, -20)));
        QCOMPARE(editor.instance->onionAfter, 0);
        // The pointer at 300 is left of the cursor at 400, but the drag began on the right, so it
        // can only shrink the after range to 0 and does not open a before range.
        QCOMPARE(editor.instance->onionBefore, 0);
    }

    // A chain of a few hundred bones: every bone has its row, and both scenes
    // keep a linear index, as a BSP index files each full-width row in a share
    // of all its cells and grows faster than the rows.
    void longRowListIndexStaysLinear()
    {
        TimelineEditor editor;
        MainlineKey* key = editor.fixture.addMainlineKey(0);
        const int bones = 300;
        editor.fixture.addBoneChain(key, bones);
        editor.show(0);
        TimelineView* view = editor.view();
        QVERIFY(view->labelView);
        // Row 0 carries no timeline, so shown row 300 belongs to timeline 299, the last bone. This
        // shows that the whole chain got rows before the index methods are checked.
        QCOMPARE(view->rowAccess()->timelineOfShownRow(bones), editor.fixture.animation->timeline(bones - 1));
        QCOMPARE(view->scene()->itemIndexMethod(), QGraphicsScene::NoIndex);
        QCOMPARE(view->labelView->scene()->itemIndexMethod(), QGraphicsScene::NoIndex);
    }
};

// The test class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included here, after the class.
QTEST_MAIN(TestTimelineView)
#include "tst_timelineview.moc"
