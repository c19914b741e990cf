/*
 * Shows the current entity's objects as table rows, with the name in column 0 and one cell for
 * each distinct image their timeline keys use. A rebuild reads the entity through the canvas
 * instance and stores row numbers and names in item roles, and later look-ups go from these back
 * to the model instead of holding object pointers. Rebuilds are spaced by a short timer, which
 * gathers requests that come too soon. Hover and canvas selection only recolour the labels, while
 * renaming and combining go through undo commands and a drag carries its object as mime data.
 */
#include "panels/persistenttableview.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTime>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>

#include "canvas/canvasdroppayload.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/commands/structure/renameobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/dragpicture.h"
#include "panels/listzoom.h"
#include "panels/palettedockwidget.h"

namespace {

// ImageCellRole is 1 on image cells and 0 on labels; filler cells have none of these roles. The
// folder, file and object roles hold row numbers in the model, not ids, so they hold good only
// until the model's order changes and the table is rebuilt.
const int ImageCellRole = Qt::UserRole;
const int FolderIndexRole = Qt::UserRole + 1;
const int FileIndexRole = Qt::UserRole + 2;
const int ObjectIndexRole = Qt::UserRole + 3;
const int UsedRole = Qt::UserRole + 4;
const int RecordedNameRole = Qt::UserRole + 5;

// Having no roles, a filler cell makes file() return null.
QStandardItem* emptyCell()
{
    auto* cell = new QStandardItem;
    cell->setEditable(false);
    return cell;
}

}

PersistentTableView::PersistentTableView(QWidget* parent) : QTableView(parent)
{
    // The model has to exist before setZoom() below, which reads its row and column counts.
    cells = new QStandardItemModel(this);
    setModel(cells);
    // Equals the smallest zoom that setZoom() allows, so the headers' own minimum does not stand
    // above it.
    verticalHeader()->setMinimumSectionSize(16);
    horizontalHeader()->setMinimumSectionSize(16);
    setZoom(20);
    // Without tracking, moves with no button held would not arrive, and mouseMoveEvent() could not
    // follow the hover.
    setMouseTracking(true);
    dragPicture = new DragPicture(this);
    connect(dragPicture, &DragPicture::beat, this, &PersistentTableView::onFps);
    connect(dragPicture, &DragPicture::ended, this, &PersistentTableView::stopDrag);
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(16);
    refreshTimer->setSingleShot(true);
    connect(refreshTimer, &QTimer::timeout, this, &PersistentTableView::refreshQueue);
}

QStandardItemModel* PersistentTableView::model() const
{
    return cells;
}

KelvaneCanvasScene* PersistentTableView::scene() const
{
    // With no document there is no scene, and so instance(), entity() and object() all give null
    // too. Their callers rely on this to stop early.
    return document ? EditorContext::mainScene : nullptr;
}

EntityInstance* PersistentTableView::instance() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->entityInstance(-1) : nullptr;
}

Entity* PersistentTableView::entity() const
{
    EntityInstance* current = instance();
    return current ? current->entity() : nullptr;
}

bool PersistentTableView::showUsedObjects() const
{
    return paletteDock && paletteDock->ui.showUsedObjectsCheckBox->isChecked();
}

Object* PersistentTableView::object(int row, bool byRecordedName) const
{
    Entity* shown = entity();
    if (!shown)
        return nullptr;
    // The recorded name is needed while a rename is under way: the label already shows the typed
    // text, but the object still has its old name.
    const QString name = byRecordedName ? oldLabel(row) : currentLabel(row);
    return name.isEmpty() ? nullptr : shown->objectFromName(name);
}

int PersistentTableView::objectRow(Object* object) const
{
    if (!object)
        return -1;
    const int index = object->row();
    for (int row = 0; row < cells->rowCount(); ++row) {
        QStandardItem* label = cells->item(row, 0);
        // Validity is checked first because a missing role converts to 0 and would pass for the
        // object in row 0. An object that the used filter leaves out of the table ends at -1.
        if (label && label->data(ObjectIndexRole).isValid() && label->data(ObjectIndexRole).toInt() == index)
            return row;
    }
    return -1;
}

QString PersistentTableView::oldLabel(int row) const
{
    QStandardItem* label = cells->item(row, 0);
    return label ? label->data(RecordedNameRole).toString() : QString();
}

QString PersistentTableView::currentLabel(int row) const
{
    QStandardItem* label = cells->item(row, 0);
    return label ? label->text() : QString();
}

bool PersistentTableView::usedFlag(int row) const
{
    QStandardItem* label = cells->item(row, 0);
    return label && label->data(UsedRole).toBool();
}

File* PersistentTableView::file(const QModelIndex& index) const
{
    if (!index.isValid() || !document || !entity())
        return nullptr;
    const QVariant folderIndex = index.data(FolderIndexRole);
    const QVariant fileIndex = index.data(FileIndexRole);
    // Only image cells lead to a file. An image cell whose file has no parent folder lacks both
    // index roles and gives null as well.
    if (index.data(ImageCellRole).toInt() != 1 || !folderIndex.isValid() || !fileIndex.isValid())
        return nullptr;
    Folder* folder = document->folder(folderIndex.toInt());
    return folder ? folder->file(fileIndex.toInt()) : nullptr;
}

QStandardItem* PersistentTableView::labelCell(Object* object, bool used) const
{
    auto* cell = new QStandardItem(object->name());
    cell->setData(0, ImageCellRole);
    cell->setData(-1, FolderIndexRole);
    cell->setData(-1, FileIndexRole);
    cell->setData(object->row(), ObjectIndexRole);
    cell->setData(used, UsedRole);
    // Kept beside the visible text, so that dataChanged() can compare the two and notice a rename.
    cell->setData(object->name(), RecordedNameRole);
    return cell;
}

QStandardItem* PersistentTableView::imageCell(TimelineKey* key, bool used) const
{
    auto* cell = emptyCell();
    const QPixmap picture = PictureLoader::shownPicture(key->fileInfo().file(false));
    QIcon icon(picture);
    // The same pixmap is given for the selected state, as QIcon would otherwise have the style
    // make a tinted one.
    icon.addPixmap(picture, QIcon::Selected);
    cell->setData(icon, Qt::DecorationRole);
    cell->setData(1, ImageCellRole);
    if (File* image = key->fileInfo().file(false)) {
        Folder* folder = image->parentFolder();
        if (folder) {
            cell->setData(folder->row(), FolderIndexRole);
            cell->setData(image->row(), FileIndexRole);
        }
    }
    Object* object = key->object();
    cell->setData(object ? object->row() : -1, ObjectIndexRole);
    cell->setData(used, UsedRole);
    return cell;
}

void PersistentTableView::setZoom(int newZoom)
{
    // -1 keeps the present size and just applies it again, which rows and columns made by a
    // rebuild need. Other values are held within 16 to 200, so 10 gives 16 and 500 gives 200.
    if (newZoom != -1)
        zoom = qBound(16, newZoom, 200);
    setIconSize(QSize(zoom, zoom));
    for (int row = 0; row < cells->rowCount(); ++row)
        setRowHeight(row, zoom);
    // Starts at 1 because column 0 holds the names and keeps its own width.
    for (int column = 1; column < cells->columnCount(); ++column)
        setColumnWidth(column, zoom);
}

// Rebuilding

void PersistentTableView::refreshToEntityInstance(EntityInstance* inst)
{
    // The rebuild runs whatever the threading preference says: it only reads the model.
    refreshToEntityInstanceThread(inst);
}

void PersistentTableView::refreshToEntityInstanceThread(EntityInstance* inst)
{
    // At most one rebuild runs per timer span. If requests come 5 and 10 ms after a rebuild, both
    // only set the flag, and refreshQueue() makes one rebuild for them at about 16 ms. The
    // instance passed with a postponed request is not kept; the later rebuild asks instance()
    // again.
    if (refreshTimer->isActive()) {
        refreshPending = true;
        return;
    }
    EntityInstance* current = inst ? inst : instance();
    if (!current) {
        setZoom(-1);
        return;
    }
    Entity* shown = current->entity();
    KelvaneCanvasScene* canvas = scene();
    if (shown) {
        // Leaves before any cell is touched, so the old rows stay whole.
        if (!canvas)
            return;
        const bool checked = showUsedObjects();
        int rows = 0;
        int widest = 0;
        for (int i = 0; i < shown->objectCount(); ++i) {
            Object* definition = shown->object(i);
            if (!definition)
                continue;
            // By id: a name search walks every item for every object.
            const bool used = current->timelineProxy(definition) != nullptr;
            // With the box ticked all objects are listed and the used ones flagged. With it clear,
            // only those without a timeline proxy in this instance are listed.
            if (used && !checked)
                continue;
            const bool flag = used && checked;
            // The row counts listed objects, not all of them, so skipped ones leave no gap. If
            // objects 0 and 1 are skipped, object 2 lands in row 0, which is why its own index is
            // stored in a role.
            cells->setItem(rows, 0, labelCell(definition, flag));
            int images = 0;
            if (definition->isSprite()) {
                QVector<File*> seen;
                for (int a = 0; a < shown->animationCount(); ++a) {
                    Animation* animation = shown->animation(a);
                    Timeline* timeline = animation ? animation->timelineFromObjectId(definition->id()) : nullptr;
                    for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
                        TimelineKey* key = timeline->key(k);
                        File* image = key ? key->fileInfo().file(false) : nullptr;
                        // An image used by several keys or animations gets one cell, at its first
                        // appearance. The list grows before the cell is placed, so the first image
                        // goes to column 1, next to the name.
                        if (!image || seen.contains(image))
                            continue;
                        seen.append(image);
                        cells->setItem(rows, seen.size(), imageCell(key, flag));
                        // The unique connection keeps several waiting images of one loader from
                        // causing several rebuilds for a single arrival.
                        if (KelxData* owner = image->picturePending() ? image->model() : nullptr)
                            connect(owner->pictureLoader(), &PictureLoader::picturesArrived, this,
                                    &PersistentTableView::picturesArrived, Qt::UniqueConnection);
                    }
                }
                images = seen.size();
            }
            // Cells are reused from the last build, so old images to the right must be
            // overwritten. In a table of 5 columns an object with 2 images gets filler in columns
            // 3 and 4.
            for (int column = images + 1; column < cells->columnCount(); ++column)
                cells->setItem(rows, column, emptyCell());
            widest = qMax(widest, images);
            ++rows;
        }
        // Cuts off rows left over from a longer list; the columns are then fitted to the widest
        // row plus the name.
        cells->setRowCount(rows);
        if (cells->columnCount() != widest + 1)
            cells->setColumnCount(widest + 1);
    }
    // The labels were just made anew and have no colours yet, hence the full refresh. The timer
    // starts after the work, so its span is a pause between rebuilds and does not include their
    // duration.
    setSelectionToScene(QString(), true);
    refreshTimer->start();
    setZoom(-1);
}

void PersistentTableView::refreshQueue()
{
    // A single-shot timer is already inactive when its timeout arrives, so the call below rebuilds
    // at once instead of setting the flag again.
    if (refreshPending) {
        refreshToEntityInstance();
        refreshPending = false;
    }
}

// Colouring

void PersistentTableView::setSelectionToScene(QString name, bool fullColorRefresh)
{
    // Puts every label back to grey, which is also the final state when the used box is clear, as
    // the method then returns before the colouring.
    if (fullColorRefresh) {
        for (int row = 0; row < cells->rowCount(); ++row) {
            if (QStandardItem* label = cells->item(row, 0))
                label->setForeground(QColor(Qt::lightGray));
        }
    }
    KelvaneCanvasScene* canvas = scene();
    EntityInstance* current = instance();
    if (!canvas || !showUsedObjects())
        return;
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
        const int row = item ? objectRow(item->object()) : -1;
        QStandardItem* label = row >= 0 ? cells->item(row, 0) : nullptr;
        if (!label)
            continue;
        QFont font = label->font();
        // Selection wins over visibility. An item that is neither selected nor visible keeps the
        // colour and underline it has.
        if (item->isSelected()) {
            label->setForeground(COLOR_SELECTION);
            font.setUnderline(true);
            label->setFont(font);
        } else if (item->isVisible()) {
            label->setForeground(QColor(usedFlag(row) ? Qt::white : Qt::lightGray));
            font.setUnderline(false);
            label->setFont(font);
        }
    }
    // An empty name means that nothing is hovered. The loop above has by now recoloured the labels
    // of visible items, so only the remembered name is left to clear.
    if (name.isEmpty()) {
        hoveredName.clear();
        return;
    }
    Entity* shown = entity();
    Object* hoveredObject = shown ? shown->objectFromName(name) : nullptr;
    const int row = objectRow(hoveredObject);
    QStandardItem* label = row >= 0 ? cells->item(row, 0) : nullptr;
    if (!label)
        return;
    // Painted after the loop, so the hover colour covers the selection colour.
    label->setForeground(COLOR_HOVERED);
    // The entity cannot be null here, as the label was found through it. When the same name comes
    // again the old row equals the new one and keeps its hover colour.
    if (!hoveredName.isEmpty()) {
        const int oldRow = objectRow(shown->objectFromName(hoveredName));
        if (QStandardItem* old = oldRow >= 0 && oldRow != row ? cells->item(oldRow, 0) : nullptr)
            old->setForeground(QColor(usedFlag(oldRow) ? Qt::white : Qt::lightGray));
    }
    hoveredName = name;
}

// Zoom and renaming

void PersistentTableView::wheelEvent(QWheelEvent* event)
{
    // Wheel events that the zoom does not take go on to normal scrolling.
    if (!ListZoom::icons(event, zoom, [this](int size) { setZoom(size); }))
        QTableView::wheelEvent(event);
}

void PersistentTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Noted before the base class can open the editor, so that dataChanged() knows which cell the
    // user is editing.
    editIndex = indexAt(event->pos());
    QTableView::mouseDoubleClickEvent(event);
}

void PersistentTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                      const QVector<int>& roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // Colour and role changes made by this class arrive here too. Only a change of exactly the
    // double-clicked cell can be a rename, and the name comparison below sorts out the rest.
    if (topLeft != bottomRight || !topLeft.isValid() || topLeft != QModelIndex(editIndex))
        return;
    const int row = topLeft.row();
    Object* renamed = object(row, true);
    const QString recorded = oldLabel(row);
    const QString typed = currentLabel(row);
    Entity* shown = entity();
    if (!renamed || !shown || recorded.isEmpty() || typed.isEmpty() || recorded == typed)
        return;
    // This must come before the command. Setting the role emits dataChanged again and re-enters
    // this method: after typing "arm" over "hand", the inner call finds "arm" both recorded and
    // typed, and returns without a second command.
    if (QStandardItem* label = cells->item(row, 0))
        label->setData(typed, RecordedNameRole);
    // With the timer running, a refresh asked for during the push is postponed, so the edited cell
    // is not replaced while its change is still being handled.
    refreshTimer->start();
    // The command takes the name returned here, which need not be the typed one. The label takes
    // the object's actual name at the next rebuild.
    QString unique = shown->uniqueObjectName(typed);
    if (document)
        document->pushUndo(new RenameObjectCommand(renamed, unique));
}

// Combining

void PersistentTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        combineTarget.clear();
        QTableView::mousePressEvent(event);
        return;
    }
    // The base class does not see the right press, so the rows selected for combining stay
    // selected.
    event->accept();
    combineTarget.clear();
    const QModelIndex index = indexAt(event->pos());
    // selectedRows() returns just the rows that are selected across all columns.
    const bool anySelected = selectionModel() && !selectionModel()->selectedRows().isEmpty();
    Object* target = index.isValid() ? object(index.row(), false) : nullptr;
    if (!anySelected || !target)
        return;
    auto* combineMenu = new QMenu(this);
    combineMenu->setAttribute(Qt::WA_DeleteOnClose);
    menu = combineMenu;
    connect(combineMenu->addAction(tr("combine selected objects with")), &QAction::triggered, this,
            &PersistentTableView::combineSelectedWith);
    // popup() returns at once and the action fires later, so the target is remembered by name and
    // looked up again in combineSelectedWith().
    combineTarget = target->name();
    combineMenu->popup(event->globalPos());
}

void PersistentTableView::combineSelectedWith()
{
    Entity* shown = entity();
    if (combineTarget.isEmpty() || !shown || !selectionModel())
        return;
    // The selected objects are collected before the combine starts, while rows and names still
    // match the entity.
    QVector<Object*> objects;
    for (const QModelIndex& row : selectionModel()->selectedRows()) {
        if (Object* selected = object(row.row(), false))
            objects.append(selected);
    }
    Object* target = shown->objectFromName(combineTarget);
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    UndoMacroGuard guard(stack, QStringLiteral("combined objects into '") + combineTarget + QLatin1Char('\''));
    shown->combineObjectsCommand(objects, target);
    // The macro has to be closed before the stack is examined: only then is it the command just
    // below the index, and only then may undo() run.
    guard.close();
    if (stack) {
        // A refused combine leaves an empty step, which goes again.
        QUndoCommand* top = const_cast<QUndoCommand*>(stack->command(stack->index() - 1));
        if (top && top->childCount() == 0) {
            // QUndoStack deletes an obsolete command when it is undone, so the empty step vanishes
            // instead of staying as a redo.
            top->setObsolete(true);
            stack->undo();
        }
    }
    refreshToEntityInstance();
    if (EntityInstance* current = instance())
        current->setCurrentAnimation(current->animation(), QTime::currentTime());
}

// Hover and dragging

void PersistentTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton) {
        QTableView::mouseMoveEvent(event);
        // If the drag picture still beats with no button down, the release did not reach this
        // view, so the drag is ended here.
        if (dragPicture->isBeating())
            stopDrag();
        const QModelIndex index = indexAt(event->pos());
        KelvaneCanvasScene* canvas = scene();
        if (!index.isValid()) {
            if (canvas)
                canvas->stopHoverFade();
            emit hoverOut();
            // The empty name also clears hoveredName, so coming back to the same row counts as a
            // new hover.
            setSelectionToScene(QString(), false);
            return;
        }
        Object* pointed = object(index.row(), false);
        EntityInstance* current = instance();
        if (!entity() || !pointed)
            return;
        const QString name = pointed->name();
        // Only objects with a timeline proxy in the instance light up on the canvas. The name
        // comparison keeps moves within one row from restarting the fade.
        if (current && current->timelineProxy(pointed) && name != hoveredName) {
            emit hovered(name);
            if (canvas)
                canvas->startHoverFade(name);
            setSelectionToScene(name, false);
        } else if (name != hoveredName) {
            emit hoverOut();
            if (canvas)
                canvas->stopHoverFade();
            stopDrag();
        }
        return;
    }
    // A label means that a drag is already running, so further moves do not start a second one.
    if (event->buttons() == Qt::LeftButton && !dragPicture->label)
        startDrag(event);
}

void PersistentTableView::startDrag(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    Object* dragged = index.isValid() ? object(index.row(), false) : nullptr;
    if (!dragged)
        return;
    File* image = nullptr;
    QPixmap picture;
    // A sprite needs an image under the pointer, so dragging it by its name cell ends at the null
    // picture below. Other objects can be dragged from any cell of their row and go without a
    // picture.
    if (dragged->isSprite()) {
        image = file(index);
        // A picture on its way is not waited for: its judged shape goes with the pointer.
        if (image && image->picturePending())
            picture = DragPicture::standIn(image->size(), qMax(iconSize().width(), iconSize().height()));
        else if (image)
            picture = image->pixmap();
        if (picture.isNull())
            return;
    }
    auto* data = new QMimeData;
    // The payload names folder and file by id, with -1 for both when there is no image, but the
    // object by its row.
    data->setData(CanvasDropPayload::objectInstanceFormat,
                  CanvasDropPayload::objectInstance(image && image->parentFolder() ? image->parentFolder()->id() : -1,
                                                    image ? image->id() : -1, image ? image->defaultPivotX() : 0.0,
                                                    image ? image->defaultPivotY() : 0.0, dragged->row()));
    // Set before exec(), because onFps() reads it while the drag is running.
    dragName = dragged->name();
    dragPicture->exec(data, picture, image);
}

void PersistentTableView::onFps()
{
    if (!dragPicture->label)
        return;
    const QPoint cursor = dragPicture->follow();
    // Leaving the list ends the drag picture in either case. Only the notice and the hover fade
    // depend on the object already being in the frame.
    if (!viewport()->rect().contains(cursor)) {
        EntityInstance* current = instance();
        KelvaneCanvasScene* canvas = scene();
        if (current && canvas && current->timelineProxy(dragName)) {
            canvas->startStatusText(dragName + QStringLiteral(" already present in current frame."));
            canvas->startHoverFade(dragName);
            canvas->hoverRemaining = 3000;
        }
        stopDrag();
        return;
    }
    // Catches a button released where mouseReleaseEvent() does not see it.
    if (InputState::mouseButtons() == Qt::NoButton)
        stopDrag();
}

void PersistentTableView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    event->accept();
    stopDrag();
}

void PersistentTableView::stopDrag()
{
    dragPicture->stop();
}

QMenu* PersistentTableView::lastMenu() const
{
    return menu.data();
}

void PersistentTableView::picturesArrived()
{
    // The rows made again listen anew while an image of theirs is still on its way.
    if (auto* loader = qobject_cast<PictureLoader*>(sender()))
        disconnect(loader, &PictureLoader::picturesArrived, this, &PersistentTableView::picturesArrived);
    // Has to follow the disconnect: the other way round, the connection that the rebuild makes for
    // images still pending would be cut again.
    refreshToEntityInstance();
}
