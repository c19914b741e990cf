/*
 * Turns a pressed row into a drag towards the canvas and runs the menu offered on a row. A press
 * is noted in viewportEvent(), the next plain left-button move asks the subclass for a picture
 * through dragSource(), and DragPicture then drives onFps() until the drag ends. The menu does not
 * block, so the path and the sprite id it was opened for wait in lastFilePath and readySprite
 * until its action is triggered. Subclasses supply the document, the row paths and the folder
 * test.
 */
#include "panels/imagelistview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUndoStack>

#include "canvas/canvasdroppayload.h"
#include "canvas/editorcontext.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/timelinekey.h"
#include "panels/dragpicture.h"
#include "panels/filevieweditor.h"
#include "panels/importframesdialog.h"
#include "panels/listzoom.h"
#include "panels/palettedockwidget.h"
#include "panels/plainrows.h"
#include "panels/windowplacement.h"

ImageListView::ImageListView(QWidget* parent) : QTreeView(parent)
{
    // Gives the rows their icon size from the default zoom without reporting a change.
    setZoomNoSignal(zoom);
    setMouseTracking(true);
    dragPicture = new DragPicture(this);
    connect(dragPicture, &DragPicture::beat, this, &ImageListView::onFps);
    connect(dragPicture, &DragPicture::ended, this, &ImageListView::stopDrag);
}

// Reports the zoom after bounding, so setZoom(500) emits 200. The signal goes out even when the
// size did not change.
void ImageListView::setZoom(int newZoom)
{
    setZoomNoSignal(newZoom);
    emit zoomChanged(zoom);
}

void ImageListView::setZoomNoSignal(int newZoom)
{
    // A value of -1 keeps the zoom and merely applies the icon size again. Other values are
    // bounded: 10 becomes 16.
    if (newZoom != -1)
        zoom = qBound(16, newZoom, 200);
    setIconSize(QSize(zoom, zoom));
}

void ImageListView::wheelEvent(QWheelEvent* event)
{
    // The tree scrolls when the wheel was not taken as a zoom step.
    if (!ListZoom::icons(event, zoom, [this](int size) { setZoom(size); }))
        QTreeView::wheelEvent(event);
}

bool ImageListView::dropsAsSprite() const
{
    // The nearest palette dock above the list decides; a list outside one falls back to the shared
    // palette, and with neither the answer is false. The choice is recognised by its shown text,
    // so the combo box entry has to read exactly "sprites".
    PaletteDockWidget* dock = nullptr;
    for (QObject* up = parent(); up && !dock; up = up->parent())
        dock = qobject_cast<PaletteDockWidget*>(up);
    if (!dock)
        dock = EditorContext::palette;
    return dock && dock->ui.newItemsAsCombo->currentText() == QLatin1String("sprites");
}

QMenu* ImageListView::lastMenu() const
{
    return menu.data();
}

void ImageListView::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, PlainRows::option(options), index);
}

// Dragging an image

bool ImageListView::viewportEvent(QEvent* event)
{
    // Noted before the tree handles the press. The persistent index follows the row if the model
    // moves it and turns invalid if the row is removed. Pressing another button forgets the row.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        pressedRow = press->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(press->pos()))
                                                       : QPersistentModelIndex();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressedRow = QPersistentModelIndex();
    }
    return QTreeView::viewportEvent(event);
}

void ImageListView::mouseMoveEvent(QMouseEvent* event)
{
    // While the list serves the character-map editor, moves do not reach the tree either, so
    // neither its own handling nor a drag starts.
    if (createCharacterMapDialog)
        return;
    QTreeView::mouseMoveEvent(event);
    // The label stands for a drag already under way. The comparison is exact: left held together
    // with another button starts nothing.
    if (dragPicture->label || event->buttons() != Qt::LeftButton || !pressedRow.isValid())
        return;
    // The row is taken and forgotten before its picture is fetched, so one press gives at most one
    // attempt; later moves do nothing until the next press.
    const QModelIndex row = pressedRow;
    pressedRow = QPersistentModelIndex();
    File* file = nullptr;
    const QPixmap picture = dragSource(row, &file);
    if (picture.isNull())
        return;
    // A drag needs the button down: one let go meanwhile would wait for a release that came.
    if (!(InputState::mouseButtons() & Qt::LeftButton)) {
        QStatusTipEvent tip(tr("The picture was let go before its drag began: drag it again."));
        // The member window hides QWidget::window(), hence the qualified call for the list's own
        // top-level widget when the member is null.
        QCoreApplication::sendEvent(window ? window : QWidget::window(), &tip);
        return;
    }
    const bool asSprite = dropsAsSprite();
    // The default pivot travels with a sprite alone; otherwise both coordinates are 0.0.
    const bool pivot = file && asSprite;
    auto* data = new QMimeData;
    // An id of -1 stands for a missing folder or file, so a picture without a File still yields a
    // complete payload.
    data->setData(CanvasDropPayload::imageFileFormat,
                  CanvasDropPayload::imageFile(file && file->parentFolder() ? file->parentFolder()->id() : -1,
                                               file ? file->id() : -1, pivot ? file->defaultPivotX() : 0.0,
                                               pivot ? file->defaultPivotY() : 0.0, asSprite));
    dragPicture->exec(data, picture, file);
}

// Runs on DragPicture's beat. The picture is moved first so that the overlap is judged on its new
// place; once it lies wholly outside the list, or no button is held, the drag is stopped.
void ImageListView::onFps()
{
    if (!dragPicture->label)
        return;
    dragPicture->follow();
    const bool overlaps = dragPicture->label->geometry().intersects(QRect(0, 0, width(), height()));
    if (!overlaps || InputState::mouseButtons() == Qt::NoButton)
        stopDrag();
}

// Reached from the beat, from DragPicture's ended signal and from a drag leaving, so an override
// has to bear being called more than once for a drag.
void ImageListView::stopDrag()
{
    dragPicture->stop();
}

void ImageListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    stopDrag();
}

// The row's menu

void ImageListView::showImageMenu(const QString& path, File* file, QPoint globalPos)
{
    KelxData* document = shownDocument();
    lastFilePath = path;
    auto* imageMenu = new QMenu(this);
    // popup() returns at once, so the menu lives on the heap and deletes itself on closing, which
    // also turns the QPointer null.
    imageMenu->setAttribute(Qt::WA_DeleteOnClose);
    menu = imageMenu;
    // Cleared first, so that a sprite offered by an earlier menu is not kept when this one offers
    // none.
    readySprite = 0;
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (scene && scene->selectedItems().size() == 1) {
        ObjectGraphicsProxy* sprite = scene->selectedItem(0);
        if (sprite && sprite->isSprite() && sprite->currentFileInfo.file(false) != file) {
            // Kept as an id, not a pointer, because the sprite is looked up again when the action
            // is triggered.
            readySprite = sprite->uniqueId();
            connect(imageMenu->addAction(tr("replace selected sprite image")), &QAction::triggered, this,
                    &ImageListView::replaceReadySprite);
        }
    }
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (selected.size() > 1) {
        // One folder, sound or invalid row withdraws the action. A row whose file is not found
        // does not: openImportImagesDialog() drops it later, so three rows with one such still
        // import two.
        bool allImages = true;
        for (const QModelIndex& row : selected) {
            File* rowFile = row.isValid() && !isFolderRow(row) ? document->file(rowPath(row), true) : nullptr;
            if (!row.isValid() || isFolderRow(row) || (rowFile && rowFile->isSound())) {
                allImages = false;
                break;
            }
        }
        if (allImages)
            connect(imageMenu->addAction(tr("import selected images as new object")), &QAction::triggered, this,
                    &ImageListView::openImportImagesDialog);
    }
    imageMenu->popup(globalPos);
}

void ImageListView::replaceReadySprite()
{
    KelxData* document = shownDocument();
    KelvaneCanvasScene* scene = document ? EditorContext::mainScene : nullptr;
    ObjectGraphicsProxy* sprite = scene && readySprite ? scene->idProxy(readySprite) : nullptr;
    File* file = sprite ? document->file(lastFilePath, true) : nullptr;
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    // The file was looked up from lastFilePath above, so both remembered values can be cleared
    // now, even if the method gives up below.
    const unsigned int spriteId = readySprite;
    readySprite = 0;
    lastFilePath.clear();
    if (!file || !stack)
        return;
    FileInfo image(nullptr);
    image.setFolderFile(file);
    UndoMacroGuard guard(stack, QStringLiteral("sprite '") + sprite->name() + QStringLiteral("' image changed"));
    // Selection commands bracket the change, alike except for the first flag, which is false
    // before it and true after it.
    stack->push(new ObjectSelectionCommand(scene, false, false, false));
    sprite->createUndo(false);
    // The item may have been rebuilt by the key it just recorded.
    sprite = scene->idProxy(spriteId);
    // Without a sprite or a key the image stays as it was, but the closing selection command is
    // still pushed.
    if (TimelineKey* key = sprite ? sprite->actualCurrentKey(true) : nullptr) {
        stack->push(new TimeKeyFileInfoChangeCommand(*key, image));
        sprite->createUndo(false);
    }
    stack->push(new ObjectSelectionCommand(scene, true, false, false));
}

void ImageListView::openImportImagesDialog()
{
    KelxData* document = shownDocument();
    if (!document || !selectionModel())
        return;
    // The paths keep the order in which the selection lists its rows, and that becomes the order
    // of the frames.
    QStringList paths;
    for (const QModelIndex& row : selectionModel()->selectedRows()) {
        const QString path = rowPath(row);
        if (document->file(path, true))
            paths.append(path);
    }
    if (paths.size() < 2)
        return;
    auto* dialog = new ImportFramesDialog(window ? window : QWidget::window(), paths);
    if (KelvaneCanvasScene* scene = EditorContext::mainScene)
        connect(scene, &KelvaneCanvasScene::refreshAll, dialog, &ImportFramesDialog::setSpinBoxMinMaxes);
    const QPoint cursor = InputState::cursorPos();
    // Sized before it is placed because the position uses the width: with the cursor at x 900 and
    // a width of 300, the left edge asked for is 600.
    sizeAsShown(dialog);
    placeOnScreen(dialog, QPoint(cursor.x() - dialog->width(), cursor.y()));
    dialog->show();
}

void ImageListView::editFile(QWidget* parent, File* file, QPoint at,
                             const std::function<QPoint(const QWidget*)>& where)
{
    fileViewEditor = new FileViewEditor(parent, file, at);
    // Sized and placed before it is first shown; exec() shows it once.
    placeOnScreen(fileViewEditor, where(fileViewEditor));
    // exec() runs its own event loop, in which the editor may be deleted. The guarded pointer
    // tells, and the member is then reset instead of left dangling.
    QPointer<FileViewEditor> editor(fileViewEditor);
    fileViewEditor->exec();
    if (!editor)
        fileViewEditor = nullptr;
}
