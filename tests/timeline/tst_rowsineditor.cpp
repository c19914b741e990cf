#include <QtTest>

#include "canvas/objectgraphicsproxy.h"

#include <QGraphicsProxyWidget>
#include <QPainter>

#include "canvas/scenecopy.h"
#include "document/copy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/testsupport.h"
#include "timeline/animmainlinegraphicsproxy.h"
#include "timeline/curvefloater.h"
#include "timeline/keypaste.h"
#include "timeline/labelviewtimelinerect.h"
#include "timeline/mainlineview.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelinerowaccess.h"
#include "timelineeditor.h"
#include "variables/floatkey.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

namespace {

// Sprite "a" keyed at 0 and 200 with the mainline, its float variable "f"
// keyed at 0 and 200 as well.
struct KeyedSprite
{
    explicit KeyedSprite(TimelineEditor& editor) : animation(editor.fixture.animation)
    {
        ModelFixture& fixture = editor.fixture;
        Object* a = editor.addKeyedObject(QStringLiteral("a"), {0, 200});
        a->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("f"), 0.0, VAR_FLOAT, -1);
        line = LineId(VAR_FLOAT, a->variableDefinitions()->idFromName(QStringLiteral("f")));
        objectId = a->id();
        Timeline* timeline = this->timeline();
        ValueLineHolder::setValsToOwnerDefinitions(timeline);
        for (int time : {0, 200}) {
            FloatKey key(time / 100.0);
            key.setTime(time, timeline->valueLines());
            timeline->valueLines()->setKey(line, &key, fixture.animation->length());
        }
    }

    // Found afresh: an undoable change of the animation rebuilds its timelines.
    Timeline* timeline() const { return animation->timelineFromObjectId(objectId); }

    QVector<int> variableTimes() const
    {
        QVector<int> times;
        const ValLine* values = timeline()->valueLines()->line(line);
        for (int k = 0; values && k < values->keyCount(); ++k)
            times << values->valKey(k)->time();
        return times;
    }

    Animation* animation;
    LineId line;
    int objectId = -1;
};

// The label band of an object's row in the dock's names column.
LabelViewTimelineRect* labelBand(TimelineEditor& editor, Object* object)
{
    for (QGraphicsItem* item : editor.dock->timelineLabelView->scene()->items()) {
        auto* band = dynamic_cast<LabelViewTimelineRect*>(item);
        Timeline* timeline = band ? band->address->timeline() : nullptr;
        if (timeline && timeline->objectConst() == object)
            return band;
    }
    return nullptr;
}

// The middle of the band in the names column's viewport.
QPoint onBand(TimelineEditor& editor, LabelViewTimelineRect* band)
{
    return editor.dock->timelineLabelView->mapFromScene(band->sceneBoundingRect().center());
}

void clickBand(TimelineEditor& editor, LabelViewTimelineRect* band, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(editor.dock->timelineLabelView->viewport(), Qt::LeftButton, modifiers, onBand(editor, band));
}

// A pointer move without a button in the names column.
void moveInLabels(TimelineEditor& editor, QPoint at)
{
    QWidget* viewport = editor.dock->timelineLabelView->viewport();
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

} // namespace

class TestRowsInEditor : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetTimelineSettings(); }

    // A key dragged on a collapsed object row is one "keys moved" step; the
    // object's variable keys, which have no key items then, stay.
    void dragOnACollapsedRowKeepsTheVariables()
    {
        TimelineEditor editor;
        KeyedSprite sprite(editor);
        editor.show(0);
        AnimMainlineGraphicsProxy& root = editor.view()->rootRow;
        QCOMPARE(root.timelineRowCount(), 1);
        AnimTimelineGraphicsProxy* row = root.timelineRow(0);
        QVERIFY(!row->childrenExpanded());
        QCOMPARE(row->keyCount(), 2);
        TimelineKeyGraphicsProxy* item = row->key(1);
        QCOMPARE(item->originalTime(), 200);

        const QPointF grip = item->scenePos() + QPointF(2, -10);
        const double step = editor.view()->xFromTime(300) - editor.view()->xFromTime(200);
        dragInView(editor.view(), grip, grip + QPointF(step, 0));
        QCOMPARE(editor.undoTexts(), QStringList({QStringLiteral("keys moved")}));
        QVERIFY(sprite.timeline()->actualKeyFromTime(300, true, true));
        QVERIFY(!sprite.timeline()->actualKeyFromTime(200, true, true));
        QCOMPARE(sprite.variableTimes(), QVector<int>({0, 200}));

        editor.stack.undo();
        QVERIFY(sprite.timeline()->actualKeyFromTime(200, true, true));
        QCOMPARE(sprite.variableTimes(), QVector<int>({0, 200}));
    }
    // A double click on an event row, away from its keys, adds a trigger key
    // at the time clicked, as one named step; on a sprite row it adds nothing.
    void doubleClickAddsATrigger()
    {
        TimelineEditor editor;
        KeyedSprite sprite(editor);
        Object* hit = editor.fixture.addObject(QStringLiteral("hit"), EventObjectType);
        editor.fixture.addKey(hit, 0);
        editor.show(0);
        AnimMainlineGraphicsProxy& root = editor.view()->rootRow;
        QCOMPARE(root.timelineRowCount(), 2);
        TimelineView* view = editor.view();
        const auto clickRow = [&](AnimTimelineGraphicsProxy* row) {
            const QPoint at = view->mapFromScene(QPointF(view->xFromTime(600), row->rowTop() + 10));
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        AnimTimelineGraphicsProxy* spriteRow = root.timelineRow(0)->label() == QStringLiteral("a") ? root.timelineRow(0)
                                                                                              : root.timelineRow(1);
        clickRow(spriteRow);
        QCOMPARE(editor.undoTexts(), QStringList());
        AnimTimelineGraphicsProxy* eventRow = root.timelineRow(0) == spriteRow ? root.timelineRow(1) : root.timelineRow(0);
        clickRow(eventRow);
        QCOMPARE(editor.undoTexts(), QStringList({QStringLiteral("added event trigger hit")}));
        Timeline* hitLine = editor.fixture.animation->timelineFromObjectId(hit->id());
        QCOMPARE(hitLine->keyCount(), 2);
        QCOMPARE(hitLine->key(1)->time(true), editor.instance->currentTime(false));
    }

    // The row takes the colours of its object's canvas item: selected
    // outranks hovered.
    void rowColoursFollowTheCanvas()
    {
        TimelineEditor editor;
        KeyedSprite sprite(editor);
        editor.show(0);
        AnimTimelineGraphicsProxy* row = editor.view()->rootRow.timelineRow(0);
        QCOMPARE(row->color(), QColor(50, 50, 50));
        QCOMPARE(row->textColor(), QColor(Qt::lightGray));
        ObjectGraphicsProxy* item = row->sceneProx();
        QVERIFY(item);
        editor.scene.hoveredProxy = item;
        QCOMPARE(row->color(), QColor(179, 127, 67));
        QCOMPARE(row->textColor(), QColor(Qt::white));
        item->setSelected(true);
        QCOMPARE(row->color(), QColor(233, 139, 27));
        QCOMPARE(row->textColor(), QColor(Qt::black));
        editor.scene.hoveredProxy = nullptr;

        // The band shows it once the rows repaint, without a new layout.
        TimelineView* view = editor.view();
        const QRectF inBand(view->xFromTime(100), row->rowTop() + 8, 4, 4);
        const auto bandColour = [&]() {
            QImage image(4, 4, QImage::Format_RGB32);
            QPainter painter(&image);
            view->scene()->render(&painter, QRectF(0, 0, 4, 4), inBand);
            return QColor(image.pixel(2, 2));
        };
        item->setSelected(false);
        view->rowAccess()->repaintRects();
        QCOMPARE(bandColour(), QColor(50, 50, 50));
        item->setSelected(true);
        view->rowAccess()->repaintRects();
        QCOMPARE(bandColour(), QColor(233, 139, 27));
    }
    // Clicking a row's name band selects its object on the canvas.
    void labelBandsSelectOnTheCanvas()
    {
        TimelineEditor editor;
        Object* objects[3];
        MainlineKey* key = editor.fixture.addMainlineKey(0);
        for (int i = 0; i < 3; ++i) {
            objects[i] = editor.fixture.addObject(QStringLiteral("s%1").arg(i), SpriteObjectType);
            editor.fixture.addRef(key, objects[i]);
            editor.fixture.addKey(objects[i], 0);
        }
        editor.show(0);
        auto canvasItem = [&](int i) {
            return editor.scene.timelineProxy(editor.fixture.animation->timelineFromObjectId(objects[i]->id()), nullptr);
        };
        LabelViewTimelineRect* band = labelBand(editor, objects[0]);
        QVERIFY(band && canvasItem(0));
        canvasItem(1)->setSelected(true);
        canvasItem(2)->setSelected(true);
        clickBand(editor, band, Qt::NoModifier);
        QCOMPARE(editor.scene.selectedItems(), QList<QGraphicsItem*>({canvasItem(0)}));
        // Clicking the only selected object deselects it.
        clickBand(editor, band, Qt::NoModifier);
        QVERIFY(editor.scene.selectedItems().isEmpty());
        // Ctrl toggles it and leaves the others.
        canvasItem(1)->setSelected(true);
        clickBand(editor, band, Qt::ControlModifier);
        QCOMPARE(editor.scene.selectedItems().size(), 2);
        clickBand(editor, band, Qt::ControlModifier);
        QCOMPARE(editor.scene.selectedItems(), QList<QGraphicsItem*>({canvasItem(1)}));

        // Hovering the band highlights the object; leaving clears it.
        moveInLabels(editor, onBand(editor, band));
        QCOMPARE(editor.scene.hoveredProxy, canvasItem(0));
        moveInLabels(editor, editor.dock->timelineLabelView->mapFromScene(QPointF(0, 1000)));
        QVERIFY(!editor.scene.hoveredProxy);
    }

    // Hovering a key shows its curve in the floater beside it, fully visible.
    void curveFloaterBesideTheKey()
    {
        TimelineEditor editor;
        KeyedSprite sprite(editor);
        editor.show(0);
        TimelineView* view = editor.view();
        AnimTimelineGraphicsProxy* row = view->rootRow.timelineRow(0);
        TimelineKeyGraphicsProxy* item = row->key(1);
        view->curveFloater->elapsedMs = CurveFloater::HIDDEN_MS;
        row->setCurveEditorToKey(item);
        QCOMPARE(view->menuKeyItem, item);
        QCOMPARE(view->curveFloater->elapsedMs, 0);
        QCOMPARE(view->curveFloater->timelineKey(), sprite.timeline()->key(1));
        const QRectF rect = item->rect();
        QCOMPARE(view->curveFloater->hostProxy->pos(),
                 QPointF(item->pos().x() + rect.x() + rect.width(), item->pos().y() + rect.y() - 2));
        // A row without a key leaves it alone.
        view->curveFloater->elapsedMs = 1234;
        row->setCurveEditorToKey(nullptr);
        QCOMPARE(view->curveFloater->elapsedMs, 1234);
    }
    // A mainline key dragged from 200 to 300 takes the keys linked to it
    // along, in one "keys moved" step that undo takes back whole.
    void mainlineDragMovesLinkedKeys()
    {
        TimelineEditor editor;
        KeyedSprite sprite(editor);
        editor.show(0);
        AnimMainlineGraphicsProxy& root = editor.view()->rootRow;
        TimelineKeyGraphicsProxy* main = root.key(1);
        QCOMPARE(main->originalTime(), 200);
        TimelineView* view = editor.view();
        const QPointF grip = main->scenePos() + QPointF(2, -10);
        const double step = view->xFromTime(300) - view->xFromTime(200);
        dragInView(editor.dock->mainlineView, grip, grip + QPointF(step, 0));

        QCOMPARE(editor.undoTexts(), QStringList({QStringLiteral("keys moved")}));
        Animation* animation = editor.fixture.animation;
        QVERIFY(animation->mainlineKeyFromTime(300, true));
        QVERIFY(!animation->mainlineKeyFromTime(200, true));
        QCOMPARE(sprite.timeline()->key(1)->time(true), 300);
        QCOMPARE(sprite.variableTimes(), QVector<int>({0, 200}));
        editor.stack.undo();
        QVERIFY(animation->mainlineKeyFromTime(200, true));
        QCOMPARE(sprite.timeline()->key(1)->time(true), 200);
    }
    // A variable key selected on its line row is copied and pasted at the cursor.
    void variableKeysPasteAtTheCursor()
    {
        TimelineEditor editor;
        KeyedSprite sprite(editor);
        editor.show(0);
        TimelineView* view = editor.view();
        AnimTimelineGraphicsProxy* row = view->rootRow.timelineRow(0);
        row->setChildrenExpanded(true);
        view->refreshToEntityInstance();
        TimelineGraphicsProxy* meta = row->childTimelines().first();
        meta->setChildrenExpanded(true);
        view->refreshToEntityInstance();
        TimelineGraphicsProxy* f = meta->childTimelines().first();
        QCOMPARE(f->keyCount(), 2);
        view->scene()->clearSelection();
        f->key(1)->setSelected(true);
        view->copyKeys(false);
        editor.instance->setCurrentTime(500, false, false, false, false, KelvaneSettings::updateStamp());
        KeyPaste::pasteKeys(view);
        QCOMPARE(editor.undoTexts(), QStringList({QStringLiteral("keys pasted")}));
        // The copy starts at its first key: the key lands on the cursor.
        QCOMPARE(sprite.variableTimes(), QVector<int>({0, 200, 500}));
        // Only the variable key was copied: no object key and no mainline key was added.
        QCOMPARE(sprite.timeline()->keyCount(), 2);
        QCOMPARE(editor.fixture.animation->mainlineKeyCount(), 2);
        editor.stack.undo();
        QCOMPARE(sprite.variableTimes(), QVector<int>({0, 200}));
    }
    // The alternative paste of a canvas copy puts the object into every
    // mainline key: its first key takes the copied transform and its later
    // keys go; the canvas then keys the references that need keys.
    void canvasCopyIntoEveryFrame()
    {
        TimelineEditor editor;
        ModelFixture& fixture = editor.fixture;
        Object* a = fixture.addObject(QStringLiteral("a"), SpriteObjectType);
        for (int time : {0, 500}) {
            fixture.addRef(fixture.addMainlineKey(time), a);
            fixture.addKey(a, time, transform(time / 10, 0));
        }
        editor.show(500);
        Timeline* line = fixture.animation->timelineFromObjectId(a->id());
        editor.scene.timelineProxy(line, nullptr)->setSelected(true);
        Copy* clipboard = qobject_cast<Copy*>(fixture.document.clipboard);
        QVERIFY(clipboard);
        SceneCopy::copySceneFrame(clipboard, true);
        clipboard->setCopyType(0);

        const int saved = KelvaneSettings::armedSettings[4];
        KelvaneSettings::armedSettings[4] = 2;
        editor.instance->setCurrentTime(250, false, false, false, false, KelvaneSettings::updateStamp());
        KeyPaste::pasteKeys(editor.view());
        KelvaneSettings::armedSettings[4] = saved;

        QCOMPARE(editor.undoTexts(), QStringList({QStringLiteral("keys pasted")}));
        line = fixture.animation->timelineFromObjectId(a->id());
        // The first mainline key's key took the copied transform; the later
        // keys were dropped and keyed again from that pose by the canvas.
        QCOMPARE(line->key(0)->time(true), 0);
        QCOMPARE(line->key(0)->displayInfo().x(), 50.0);
        QCOMPARE(line->keyCount(), 2);
        QCOMPARE(line->key(1)->displayInfo().x(), 50.0);
        QCOMPARE(fixture.animation->mainlineKeyCount(), 2);
        editor.stack.undo();
        line = fixture.animation->timelineFromObjectId(a->id());
        QCOMPARE(line->keyCount(), 2);
        QCOMPARE(line->key(0)->displayInfo().x(), 0.0);
    }
};

QTEST_MAIN(TestRowsInEditor)
#include "tst_rowsineditor.moc"
