#include "panels/boneview.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/structure/renameobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/boneref.h"
#include "model/deepitems.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "model/timeline.h"
#include "panels/bonewidget.h"
#include "panels/listcanvasmirror.h"
#include "panels/listzoom.h"
#include "panels/objectlistdelegate.h"
#include "panels/plainrows.h"
#include "panels/viewdrag.h"

#include <QCheckBox>

namespace {

const int BONE_KIND_ROLE = Qt::UserRole + 1;
const int BUILT_NAME_ROLE = Qt::UserRole + 3;

QStandardItem* itemFromIndex(const QModelIndex& index)
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    auto* items = qobject_cast<const QStandardItemModel*>(index.model());
    return items ? items->itemFromIndex(index) : nullptr;
}

DisplayInfo identityTransform()
{
    return DisplayInfo(0, 0, 0, 1, 1, 0, 0, 1, Qt::white, 200, 200);
}

// How many rows lie above the index's, counted up to most.
int depthOf(const QModelIndex& index, int most)
{
    int depth = 0;
    for (QModelIndex up = index.parent(); up.isValid() && depth < most; up = up.parent())
        ++depth;
    return depth;
}

// The rows below root, depth first in row order, with a stack of its own; the first row
// that found() takes, or null.
template<typename Found>
QStandardItem* firstRow(QStandardItem* root, Found found)
{
    QVector<QStandardItem*> pending;
    for (int r = root->rowCount() - 1; r >= 0; --r)
        pending.append(root->child(r));
    while (!pending.isEmpty()) {
        QStandardItem* child = pending.takeLast();
        if (!child)
            continue;
        if (found(child))
            return child;
        for (int r = child->rowCount() - 1; r >= 0; --r)
            pending.append(child->child(r));
    }
    return nullptr;
}

}

BoneView::BoneView(QWidget* parent) : QTreeView(parent)
{
    items = new QStandardItemModel(0, 1, this);
    rows = new ObjectListDelegate(this);
    rows->rowSize = 35;
    setModel(items);
    setItemDelegate(rows);
    setIconSize(QSize(35, 35));
    setMouseTracking(true);
    mirror = new ListCanvasMirror(this, [this](QMouseEvent* move) { mouseMoveEvent(move); });
    connect(mirror, &ListCanvasMirror::hovered, this, &BoneView::hovered);
    connect(mirror, &ListCanvasMirror::hoverOut, this, &BoneView::hoverOut);
    // A rebuild asked for while one runs comes once, 16 ms later.
    fpsTimer = new QTimer(this);
    fpsTimer->setInterval(16);
    fpsTimer->setSingleShot(true);
    connect(fpsTimer, &QTimer::timeout, this, &BoneView::onFps);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &BoneView::onSelectionChanged);
    connect(items, &QStandardItemModel::dataChanged, this, &BoneView::_on_treeView_dataChanged);
    // The column is as wide as the rows shown, however deep they are indented, so that a
    // deep row's arrow can be scrolled to; at least as wide as the view.
    header()->setStretchLastSection(false);
    fitTimer = new QTimer(this);
    fitTimer->setSingleShot(true);
    fitTimer->setInterval(0);
    connect(fitTimer, &QTimer::timeout, this, &BoneView::fitColumn);
    // Qt lays out an open branch one call deeper per level: a row too deep closes again
    // before anything lays its branch out, however it was opened (arrow, keys, code).
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (depthOf(index, deepestOpenable) >= deepestOpenable)
            collapse(index);
        fitTimer->start();
    });
    connect(this, &QTreeView::collapsed, this, [this]() { fitTimer->start(); });
}

BoneView::~BoneView()
{
    // The model would delete a deep chain by recursing, one level per call.
    while (items->rowCount() > 0)
        DeepItems::removeRow(items->invisibleRootItem(), items->rowCount() - 1);
}

void BoneView::fitColumn()
{
    header()->resizeSection(0, qMax(viewport()->width(), shownWidth()));
}

int BoneView::nameWidth(const QString& name) const
{
    // The rows' delegate asks for no width of its own.
    const QFontMetrics metrics(font());
    return iconSize().width() + metrics.horizontalAdvance(QLatin1Char(' ')) * 4 + metrics.horizontalAdvance(name);
}

int BoneView::shownWidth() const
{
    int widest = 0;
    QVector<QPair<QStandardItem*, int>> pending{{items->invisibleRootItem(), 0}};
    while (!pending.isEmpty()) {
        const QPair<QStandardItem*, int> next = pending.takeLast();
        for (int r = 0; r < next.first->rowCount(); ++r) {
            QStandardItem* row = next.first->child(r);
            if (!row)
                continue;
            const int indent = (next.second + (rootIsDecorated() ? 1 : 0)) * indentation();
            widest = qMax(widest, indent + nameWidth(row->text()));
            if (row->rowCount() > 0 && isExpanded(row->index()))
                pending.append({row, next.second + 1});
        }
    }
    return widest;
}

KelvaneCanvasScene* BoneView::scene() const
{
    return document ? EditorContext::mainScene : nullptr;
}

EntityInstance* BoneView::entityInstance() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->entityInstance(-1) : nullptr;
}

MainlineKey* BoneView::mainlineKey() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->currentMainKey() : nullptr;
}

bool BoneView::showingSprites() const
{
    return !boneWidget || boneWidget->ui.showSpritesCheckBox->isChecked();
}

// A deep chain of bones costs heap here, not stack; rows from openedDepth down stay as they are.
void BoneView::setExpandedToData(QStandardItem* item)
{
    openBelow(item, openedDepth);
}

void BoneView::openBelow(QStandardItem* item, int depth)
{
    if (!item)
        return;
    QVector<QPair<QStandardItem*, int>> pending{{item, depthOf(item->index(), depth)}};
    while (!pending.isEmpty()) {
        const QPair<QStandardItem*, int> next = pending.takeLast();
        // A row without rows has nothing to open: the tree would keep a persistent index for
        // it, and the model walks them all at each row it removes.
        if (!next.first || next.second >= depth || next.first->rowCount() == 0)
            continue;
        setExpanded(next.first->index(), true);
        for (int r = next.first->rowCount() - 1; r >= 0; --r)
            pending.append({next.first->child(r), next.second + 1});
    }
}

void BoneView::setExpandedToData()
{
    for (int r = 0; r < items->rowCount(); ++r)
        setExpandedToData(items->item(r));
}

void BoneView::onFps()
{
    refreshToEntityInstance(showingSprites());
}

void BoneView::refreshToEntityInstance(bool showSprites)
{
    if (refreshing) {
        if (!fpsTimer->isActive())
            fpsTimer->start();
        return;
    }
    refreshing = true;
    MainlineKey* key = mainlineKey();
    if (!key) {
        refreshing = false;
        return;
    }
    // The rows are laid out once, after the fill: each row's new data would have the tree
    // find where the row is shown, a walk over the rows above it.
    scheduleDelayedItemsLayout();
    int row = 0;
    auto fill = [&](ObjectRef* reference, bool sprites) {
        QStandardItem* existing = items->item(row);
        QStandardItem* filled = reference->boneViewProxy(sprites, existing);
        if (!filled)
            return;
        if (filled != existing)
            items->setItem(row, filled);
        ++row;
    };
    for (int i = 0; i < key->boneRefCount(); ++i) {
        ObjectRef* reference = key->boneRef(i);
        if (reference && !reference->parentBoneRef())
            fill(reference, showSprites);
    }
    if (showSprites) {
        for (int i = 0; i < key->zRefCount(); ++i) {
            ObjectRef* reference = key->zRef(i);
            if (reference && !reference->parentBoneRef())
                fill(reference, true);
        }
    }
    while (items->rowCount() > row)
        DeepItems::removeRow(items->invisibleRootItem(), items->rowCount() - 1);
    setExpandedToData();
    fitTimer->start();
    ++rebuilds;
    refreshing = false;
}

QStandardItem* BoneView::indexByName(QString nameToFind, QStandardItem* current) const
{
    return firstRow(current ? current : items->invisibleRootItem(),
                    [&nameToFind](QStandardItem* row) { return row->text() == nameToFind; });
}

void BoneView::_on_treeView_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (refreshing || topLeft != bottomRight || !scene())
        return;
    QStandardItem* item = itemFromIndex(topLeft);
    EntityInstance* instance = entityInstance();
    MainlineKey* key = instance ? instance->mainlineKey(false) : nullptr;
    if (!item || !key)
        return;
    const QString previous = item->data(BUILT_NAME_ROLE).toString();
    ObjectRef* reference = key->refFromObjectName(previous);
    Object* object = reference ? reference->object() : nullptr;
    const QString text = item->data(Qt::DisplayRole).toString();
    Entity* entity = object ? object->parentEntity() : nullptr;
    KelxData* owner = entity ? entity->model() : nullptr;
    if (!object || !entity || !owner || text == previous)
        return;
    QString unique = entity->uniqueObjectName(text);
    owner->pushUndo(new RenameObjectCommand(object, unique));
    refreshing = true;
    item->setData(unique, Qt::DisplayRole);
    item->setData(unique, BUILT_NAME_ROLE);
    refreshing = false;
    owner->emitObjectNamesChanged();
}

void BoneView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        mirror->lastHoveredName = index.data(Qt::DisplayRole).toString();
}

void BoneView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    mirror->pointerMoved(event, scene());
}

void BoneView::initHover(QString hoveredObject)
{
    QStandardItem* item = indexByName(hoveredObject);
    mirror->showFromElsewhere(item ? item->index() : QModelIndex());
}

void BoneView::stopHover()
{
    mirror->stop();
}

void BoneView::onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (mirror->syncingSelection)
        return;
    mirror->syncingSelection = true;
    KelvaneCanvasScene* canvas = scene();
    EntityInstance* instance = entityInstance();
    if (instance && canvas) {
        if (selectionModel()->selectedIndexes().size() == 1)
            canvas->clearSelection();
        auto mark = [instance](const QItemSelection& ranges, bool on) {
            for (const QModelIndex& index : ranges.indexes()) {
                const QString name = index.data(Qt::DisplayRole).toString();
                for (int i = 0; i < instance->timelineProxyCount(); ++i) {
                    ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
                    if (item && item->timeline() && item->timeline()->name() == name)
                        item->setSelected(on);
                }
            }
        };
        mark(selected, true);
        mark(deselected, false);
    }
    mirror->syncingSelection = false;
    if (canvas)
        canvas->refreshTransformBox(false);
}

void BoneView::setSelectionToScene()
{
    // One walk of the tree for all of the canvas's items, made on the first look-up;
    // a name's row is its first, as indexByName finds it.
    QHash<QString, QStandardItem*> rowsByName;
    bool walked = false;
    mirror->selectAsCanvas(scene(), [this, &rowsByName, &walked](const QString& name) {
        if (!walked) {
            walked = true;
            firstRow(items->invisibleRootItem(), [&rowsByName](QStandardItem* row) {
                const QString text = row->text();
                if (!rowsByName.contains(text))
                    rowsByName.insert(text, row);
                return false;
            });
        }
        QStandardItem* row = rowsByName.value(name);
        return row ? row->index() : QModelIndex();
    });
}

void BoneView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The tree opens the rows above the index, and brings a column wider than the view to its
    // left end, out of sight of a deep row.
    QTreeView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // The column fits the rows just opened, and the scroll bars come or go for it, before the
    // row is scrolled to: a scroll bar that came later would cover the row or stop short of it.
    if (fitTimer->isActive()) {
        fitTimer->stop();
        fitColumn();
    }
    updateGeometries();
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layout);
    QTreeView::scrollTo(index, hint);
    const QRect area = viewport()->rect();
    const QRect row = visualRect(index);
    if (row.isEmpty())
        return;
    // The tree stops a row scrolled up from below one pixel short of the bottom.
    if (hint == EnsureVisible && row.height() <= area.height() && row.bottom() > area.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + row.bottom() - area.bottom());
    const int needed = nameWidth(index.data(Qt::DisplayRole).toString());
    if (row.left() >= 0 && row.left() + needed <= area.width())
        return;
    // The row's arrow too where the view has room for it.
    const int margin = qBound(0, area.width() - needed, indentation());
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + row.left() - margin);
}

void BoneView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, PlainRows::option(option), index);
}

void BoneView::keyPressEvent(QKeyEvent* event)
{
    // "*" opens the current row's whole branch, down to the deepest row that opens.
    if (event->key() == Qt::Key_Asterisk && itemsExpandable() && state() != EditingState) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            openBelow(items->itemFromIndex(current.sibling(current.row(), 0)), deepestOpenable);
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

bool BoneView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize && fitTimer)
        fitTimer->start();
    return QTreeView::viewportEvent(event);
}

void BoneView::wheelEvent(QWheelEvent* event)
{
    if (!ListZoom::rows(event, this, rows))
        QTreeView::wheelEvent(event);
}

void BoneView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!ViewDrag::isOwn(event, this)) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void BoneView::dragMoveEvent(QDragMoveEvent* event)
{
    if (ViewDrag::takesOwnSingle(event, this))
        QTreeView::dragMoveEvent(event);
}

void BoneView::dropEvent(QDropEvent* event)
{
    // Only this tree's own rows are reparented here, one at a time.
    if (!ViewDrag::takesOwnSingle(event, this))
        return;
    // The rows never move by themselves: the key changes and the tree is rebuilt from it.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    const QString dragged = mirror->lastHoveredName;
    QStandardItem* target = itemFromIndex(indexAt(event->pos()));
    bool decided = true;
    QStandardItem* parentRow = nullptr;
    if (target) {
        const QString kind = target->data(BONE_KIND_ROLE).toString();
        if (kind == QLatin1String("bone"))
            parentRow = target;
        else if (kind == QLatin1String("sprite"))
            parentRow = target->parent();
        else
            decided = false;
    }
    // An object never goes below itself.
    for (QStandardItem* up = parentRow; decided && up; up = up->parent())
        if (up->text() == dragged)
            decided = false;
    const QString newParent = parentRow ? parentRow->text() : QString();
    if (decided && !dragged.isEmpty())
        reparent(dragged, newParent);
    mirror->lastHoveredName.clear();
    refreshToEntityInstance(!showingSprites());
    refreshToEntityInstance(showingSprites());
}

void BoneView::reparent(const QString& dragged, const QString& newParent)
{
    KelvaneCanvasScene* canvas = scene();
    EntityInstance* instance = entityInstance();
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    MainlineKey* key = mainlineKey();
    Animation* animation = key ? key->parentAnimation() : nullptr;
    ObjectGraphicsProxy* item = instance ? instance->timelineProxy(dragged) : nullptr;
    if (!canvas || !stack || !animation || !item || !item->ref(false))
        return;
    const int time = instance->currentTime(false);
    DisplayInfo oldParentInfo = identityTransform();
    ObjectGraphicsProxy* oldParent = item->parentProxy(nullptr, true);
    if (oldParent)
        oldParentInfo = oldParent->currentInfo;
    ObjectGraphicsProxy* parentItem = newParent.isEmpty() ? nullptr : canvas->timelineProxy(newParent);
    if ((!newParent.isEmpty() && (!parentItem || !parentItem->ref(false))) || parentItem == oldParent)
        return;
    auto pose = [instance]() {
        instance->refresh(false, false, false, false, KelvaneSettings::updateStamp(), false, identityTransform(),
                          nullptr, 0.0, false, nullptr);
    };
    UndoMacroGuard guard(stack, dragged + QStringLiteral(" reparented"));
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));
    stack->push(new RefreshTimelineCommand(document, false));
    pose();
    if (parentItem) {
        parentItem->createUndo(false);
        item->createUndo(false);
        if (MainlineKey* inForce = animation->mainlineKeyFromTime(time, false))
            stack->push(new ChangeParentingCommand(*inForce, canvas, item->ref(false), parentItem->ref(false),
                                                   oldParentInfo, parentItem->currentInfo, true));
    } else {
        item->createUndo(false);
        if (MainlineKey* inForce = animation->mainlineKeyFromTime(time, false))
            stack->push(new ChangeParentingCommand(*inForce, canvas, item->ref(false), oldParentInfo, true));
    }
    if (ObjectGraphicsProxy* moved = instance->timelineProxy(dragged))
        moved->createUndosForSelfAndDescendants();
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    if (MainlineKey* current = instance->mainlineKey(true))
        canvas->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, current, false);
    else
        canvas->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, false);
    stack->push(new RefreshTimelineCommand(document, true));
    guard.close();
    pose();
    document->emitBoneStructureChanged();
}

void BoneView::startDrag(Qt::DropActions supportedActions)
{
    ViewDrag::start(this, supportedActions);
}
