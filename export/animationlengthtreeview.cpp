/*
 * Shows the project's entities, with their animations below them, as a checkable tree whose
 * interval, fps and frame count cells depend on one another. setTreeToKelx() fills the model from
 * the project; an edited cell then reaches dataChanged(), which has setRowToValue() bring the rest
 * of its row in line. The building flag keeps the tree's own writes from starting that again.
 * Edits stay in the model until setAnimIntervalsToSelfCommand() writes the intervals to the
 * animations. The selected... getters share selectedRows(), which matches checked rows to the
 * project by index and name.
 */
#include "export/animationlengthtreeview.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>

#include <climits>
#include <cmath>
#include <optional>

#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "export/hierarchicalcheckableitem.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

namespace {

// The standard item of an index; null for a negative row or column or without a model.
QStandardItem* itemFromIndex(const QModelIndex& index)
{
    if (index.row() < 0 || index.column() < 0)
        return nullptr;
    auto* model = qobject_cast<const QStandardItemModel*>(index.model());
    return model ? model->itemFromIndex(index) : nullptr;
}

// A real cut toward zero to an int, saturating at the int range; a value
// that is not finite gives 0.
int clampedInt(double value)
{
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined in C++; infinity and NaN go first, as 0.
    if (!std::isfinite(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// The cell's value rounded to the nearest int, halves up, saturating.
int roundedInt(const QStandardItem* item)
{
    // 33.5 gives 34 and 33.4 gives 33; text that is not a number reads as 0.
    return clampedInt(std::floor(item->data(Qt::EditRole).toDouble() + 0.5));
}

double realValue(const QStandardItem* item)
{
    return item->data(Qt::EditRole).toDouble();
}

// Starts checked, so a freshly filled tree has everything selected.
HierarchicalCheckableItem* nameItem(const QString& name)
{
    auto* item = new HierarchicalCheckableItem(name);
    item->setEditable(false);
    item->setCheckable(true);
    item->setCheckState(Qt::Checked);
    return item;
}

// Stays editable, as standard items are by default. QStandardItem keeps one value for the edit and
// display roles, so either role reads it back.
HierarchicalCheckableItem* valueItem(const QVariant& value)
{
    auto* item = new HierarchicalCheckableItem;
    item->setData(value, Qt::EditRole);
    return item;
}

// False when the item holds no check state, which a plain toInt() could not tell from
// Qt::Unchecked, as both read as 0.
bool readableCheckState(const QStandardItem* item, int* state)
{
    bool isNumber = false;
    *state = item->data(Qt::CheckStateRole).toInt(&isNumber);
    return isNumber;
}

}

AnimationLengthTreeView::AnimationLengthTreeView(QWidget* parent) : QTreeView(parent)
{
    // Held over setModel() and the first fill, so no row is recalculated while it is being built.
    building = true;
    itemModel = new QStandardItemModel(this);
    itemModel->setColumnCount(5);
    itemModel->setHorizontalHeaderLabels({tr("name"), tr("interval(ms)"), tr("~fps"), tr("total frames"), tr("length")});
    setModel(itemModel);
    setTreeToKelx();
    building = false;
    setColumnHidden(LengthColumn, true);
    setColumnWidth(NameColumn, nameColumnWidth);
}

AnimationLengthTreeView::~AnimationLengthTreeView() = default;

QStandardItemModel* AnimationLengthTreeView::model() const
{
    return itemModel;
}

void AnimationLengthTreeView::setTreeToKelx()
{
    // The old value is put back at the end, so a call made while the flag is already set does not
    // clear it early.
    const bool wasBuilding = building;
    building = true;
    // The rows are made anew, so check marks and interval edits not yet written to the animations
    // are lost.
    itemModel->removeRows(0, itemModel->rowCount());
    if (KelxData* document = KelvaneSettings::mainKelx()) {
        for (int e = 0; e < document->entityCount(); ++e) {
            Entity* entity = document->entity(e);
            if (!entity)
                continue;
            HierarchicalCheckableItem* entityItem = nameItem(entity->name());
            for (int a = 0; a < entity->animationCount(); ++a) {
                Animation* animation = entity->animation(a);
                if (!animation)
                    continue;
                const double interval = animation->snappingInterval();
                // A stored interval below 1 is shown as it is; the rates use 1.
                const double divisor = interval < 1.0 ? 1.0 : interval;
                // An interval of 100 and a length of 1000 give 10 fps and 10 frames. A length of
                // 1050 shows 10.5 frames here, whereas setRowToValue() writes whole counts.
                entityItem->appendRow({nameItem(animation->name()), valueItem(interval), valueItem(1000.0 / divisor),
                                       valueItem(animation->length() / divisor), valueItem(animation->length())});
            }
            itemModel->appendRow(entityItem);
        }
    }
    expandAll();
    building = wasBuilding;
}

// Recalculates an animation's row after one of its cells changed. The interval is the leading
// value: an edited fps or frame count is first turned into an interval, then both are derived
// again from it. Entity rows have no parent item and are left alone. The caller must have set
// building, since each write here raises dataChanged() again.
void AnimationLengthTreeView::setRowToValue(QStandardItem* item)
{
    if (!item || item->model() != itemModel || item->column() == NameColumn)
        return;
    QStandardItem* entityItem = item->parent();
    if (!entityItem)
        return;
    const int row = item->row();
    QStandardItem* intervalItem = entityItem->child(row, IntervalColumn);
    QStandardItem* fpsItem = entityItem->child(row, FpsColumn);
    QStandardItem* framesItem = entityItem->child(row, FramesColumn);
    QStandardItem* lengthItem = entityItem->child(row, LengthColumn);
    if (!intervalItem || !fpsItem || !framesItem || !lengthItem)
        return;

    const int length = lengthItem->data(Qt::DisplayRole).toString().toInt();
    // With a length of 1000, typing 30 fps gives 33.33, cut to an interval of 33; the row then
    // shows 30.3 fps and 30 frames. Typing 300 frames gives an interval of 3 and so 333 frames.
    if (item == fpsItem)
        intervalItem->setData(clampedInt(1000.0 / realValue(fpsItem)), Qt::EditRole);
    else if (item == framesItem)
        intervalItem->setData(clampedInt(length / realValue(framesItem)), Qt::EditRole);
    // Typing 0 fps divides to infinity, which clampedInt() turns into 0; this raises it to 1, so
    // the divisions below never meet zero.
    if (roundedInt(intervalItem) < 1)
        intervalItem->setData(1, Qt::EditRole);
    const int interval = qMax(1, roundedInt(intervalItem));
    fpsItem->setData(1000.0 / interval, Qt::EditRole);
    framesItem->setData(length / interval, Qt::EditRole);
}

// Writes the cell's value into the same column of the animation rows of every entity, not just its
// own. Each changed cell passes through dataChanged(), so every row recalculates against its own
// length. Only cells of animation rows are accepted: the item needs a parent that is itself at the
// top level.
void AnimationLengthTreeView::copyItemToAnimsInEntity(QStandardItem* item)
{
    if (!item || item->column() < IntervalColumn || !item->parent() || item->parent()->parent())
        return;
    const int column = item->column();
    // Read before the loop, because recalculating may rewrite the source cell too.
    const double value = item->data(Qt::DisplayRole).toDouble();
    for (int e = 0; e < itemModel->rowCount(); ++e) {
        QStandardItem* entityItem = itemModel->item(e, NameColumn);
        if (!entityItem)
            continue;
        for (int a = 0; a < entityItem->rowCount(); ++a) {
            if (QStandardItem* cell = entityItem->child(a, column))
                cell->setData(value, Qt::EditRole);
        }
    }
}

void AnimationLengthTreeView::on_copyValueToAnimsInProject()
{
    // If the remembered index no longer leads to an item, null is passed on and nothing is copied.
    copyItemToAnimsInEntity(itemFromIndex(contextIndex));
}

void AnimationLengthTreeView::setHideIntervalColumns(bool hide)
{
    if (hide) {
        // Remembered before the columns go, so that showing them again can restore the width.
        nameColumnWidth = columnWidth(NameColumn);
        for (int column : {FpsColumn, IntervalColumn, FramesColumn})
            setColumnHidden(column, true);
    } else {
        const bool wereHidden = isColumnHidden(FpsColumn);
        for (int column : {FpsColumn, IntervalColumn, FramesColumn})
            setColumnHidden(column, false);
        // Only after a real hide; otherwise a width the user has dragged since would be
        // overwritten.
        if (wereHidden)
            setColumnWidth(NameColumn, nameColumnWidth);
    }
    // Length stays hidden in both modes; its cells are there for setRowToValue() to read.
    setColumnHidden(LengthColumn, true);
}

// Writes the edited intervals to the project's animations through undoable commands. Rows are
// found by the row numbers of the entity and animation, and an entity whose name differs from its
// row's text is passed over.
void AnimationLengthTreeView::setAnimIntervalsToSelfCommand()
{
    KelxData* document = KelvaneSettings::mainKelx();
    if (!document)
        return;
    // One undo step for every interval changed, opened at the first.
    std::optional<UndoMacroGuard> macro;
    for (int e = 0; e < document->entityCount(); ++e) {
        Entity* entity = document->entity(e);
        if (!entity)
            continue;
        QStandardItem* entityItem = itemModel->item(entity->row(), NameColumn);
        if (!entityItem || entityItem->text() != entity->name())
            continue;
        for (int a = 0; a < entity->animationCount(); ++a) {
            Animation* animation = entity->animation(a);
            if (!animation)
                continue;
            QStandardItem* cell = entityItem->child(animation->row(), IntervalColumn);
            if (!cell)
                continue;
            const double value = realValue(cell);
            // Written as a negation so that NaN is dropped along with zero and negatives. An
            // unchanged interval gets no command, so with no edits the macro is never opened.
            if (!(value > 0.0) || value == animation->snappingInterval())
                continue;
            if (!macro)
                macro.emplace(KelvaneSettings::undoStack(), tr("Animation Snapping Intervals Edited"));
            // The fraction is cut off: 40.7 is stored as 40.
            animation->setSnappingIntervalCommand(animation->snappingInterval(), clampedInt(value));
        }
    }
}

// Collects the checked animation rows in tree order, each with its entity item and animation. The
// pointers belong to the model and the project, so the result is for immediate use, not for
// keeping over a rebuild.
QVector<AnimationLengthTreeView::SelectedRow> AnimationLengthTreeView::selectedRows() const
{
    QVector<SelectedRow> rows;
    KelxData* document = KelvaneSettings::mainKelx();
    if (!document)
        return rows;
    for (int e = 0; e < itemModel->rowCount(); ++e) {
        QStandardItem* entityItem = itemModel->item(e, NameColumn);
        int state = Qt::Unchecked;
        // A partly checked entity goes on, since some of its animations may be checked.
        if (!entityItem || !readableCheckState(entityItem, &state) || state == Qt::Unchecked)
            continue;
        // Rows stand at the indexes of their entity and animation; a row whose
        // names no longer match (the project changed under the tree) is left out.
        Entity* entity = document->entity(e);
        if (!entity || entity->name() != entityItem->text())
            continue;
        for (int a = 0; a < entityItem->rowCount(); ++a) {
            QStandardItem* animationItem = entityItem->child(a, NameColumn);
            if (!animationItem || animationItem->checkState() != Qt::Checked)
                continue;
            Animation* animation = entity->animation(a);
            if (!animation || animation->name() != animationItem->text())
                continue;
            rows.append({entityItem, a, animation});
        }
    }
    return rows;
}

QVector<Animation*> AnimationLengthTreeView::selectedAnimations() const
{
    QVector<Animation*> animations;
    for (const SelectedRow& row : selectedRows())
        animations.append(row.animation);
    return animations;
}

// Gives the intervals as the tree shows them, edits included, rounded to whole numbers. They
// follow the order of selectedAnimations(), since both walk selectedRows().
QVector<int> AnimationLengthTreeView::selectedAnimationIntervals() const
{
    QVector<int> intervals;
    for (const SelectedRow& row : selectedRows()) {
        if (QStandardItem* cell = row.entityItem->child(row.row, IntervalColumn))
            intervals.append(roundedInt(cell));
    }
    return intervals;
}

// Counts come in the order of selectedAnimations(): either the animation's number of mainline
// keys, or the frames cell with its edits, rounded so that 10.5 gives 11.
QVector<int> AnimationLengthTreeView::selectedAnimationFrameCounts(bool keyFramesOnly) const
{
    QVector<int> counts;
    for (const SelectedRow& row : selectedRows()) {
        if (keyFramesOnly)
            counts.append(row.animation->mainlineKeyCount());
        else if (QStandardItem* cell = row.entityItem->child(row.row, FramesColumn))
            counts.append(roundedInt(cell));
    }
    return counts;
}

// Writes only the entity rows; the animation rows are not touched from here.
void AnimationLengthTreeView::setAllCheckStates(Qt::CheckState state)
{
    for (int e = 0; e < itemModel->rowCount(); ++e) {
        if (QStandardItem* entityItem = itemModel->item(e, NameColumn))
            entityItem->setData(state, Qt::CheckStateRole);
    }
}

void AnimationLengthTreeView::setAllSelected()
{
    setAllCheckStates(Qt::Checked);
}

void AnimationLengthTreeView::setAllDeselected()
{
    setAllCheckStates(Qt::Unchecked);
}

void AnimationLengthTreeView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // Kept in a member because popup() returns at once and the copy action runs later, when this
    // event is gone.
    contextIndex = indexAt(event->pos());
    if (!itemFromIndex(contextIndex))
        return;
    auto* menu = new QMenu(this);
    // Deletion waits for the event loop, so an action chosen as the menu hides can still be
    // delivered.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // A value cell offers the copy, a name cell the check mark actions.
    if (contextIndex.column() >= IntervalColumn) {
        connect(menu->addAction(tr("Copy Value to All Animations in Project")), &QAction::triggered, this,
                &AnimationLengthTreeView::on_copyValueToAnimsInProject);
    } else {
        connect(menu->addAction(tr("Select All")), &QAction::triggered, this, &AnimationLengthTreeView::setAllSelected);
        connect(menu->addAction(tr("Unselect All")), &QAction::triggered, this,
                &AnimationLengthTreeView::setAllDeselected);
    }
    menu->popup(event->globalPos());
}

void AnimationLengthTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                          const QVector<int>& roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    // Only changes of a single cell are followed up; a range spanning several cells is merely
    // repainted by the base class.
    if (building || topLeft != bottomRight)
        return;
    QStandardItem* item = itemFromIndex(topLeft);
    if (!item)
        return;
    // setRowToValue() changes cells of the same row, and each change comes back into this method;
    // the flag ends those calls at the test above.
    building = true;
    setRowToValue(item);
    building = false;
}
