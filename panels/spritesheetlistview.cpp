#include "panels/spritesheetlistview.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>

#include "canvas/canvasdroppayload.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/timelinekey.h"
#include "packing/jsonspritesheet.h"
#include "panels/filevieweditor.h"
#include "panels/imagereplacementtarget.h"
#include "panels/importframesdialog.h"
#include "panels/palettedockwidget.h"

namespace {

const int DirectoryRole = Qt::UserRole + 1;

}

SpriteSheetListView::SpriteSheetListView(QWidget* parent) : QTreeView(parent)
{
    frames = new QStandardItemModel(this);
    setModel(frames);
    setZoomNoSignal(50);
    setMouseTracking(true);
    fpsTimer = new QTimer(this);
    fpsTimer->setInterval(16);
    connect(fpsTimer, &QTimer::timeout, this, &SpriteSheetListView::onFps);
    connect(this, &QAbstractItemView::doubleClicked, this, &SpriteSheetListView::on_doubleClicked);
    if (kelxData())
        folderIcon = QIcon(QFileIconProvider().icon(QFileIconProvider::Folder).pixmap(16, 16));
}

QStandardItemModel* SpriteSheetListView::model() const
{
    return frames;
}

KelxData* SpriteSheetListView::kelxData() const
{
    return KelvaneSettings::mainKelx();
}

void SpriteSheetListView::setZoom(int newZoom)
{
    setZoomNoSignal(newZoom);
    emit zoomChanged(newZoom);
}

void SpriteSheetListView::setZoomNoSignal(int newZoom)
{
    if (newZoom != -1)
        zoom = qBound(16, newZoom, 200);
    setIconSize(QSize(zoom, zoom));
}

bool SpriteSheetListView::isDirectory(const QModelIndex& index) const
{
    return index.data(DirectoryRole).toBool();
}

bool SpriteSheetListView::isParentRow(const QModelIndex& index) const
{
    return index.isValid() && !index.parent().isValid() && index.data(Qt::DisplayRole).toString() == QLatin1String("..");
}

QString SpriteSheetListView::filePathFromIndex(const QModelIndex& index) const
{
    return QLatin1Char('<') + spriteSheetFileName + QStringLiteral(">/") + index.data(Qt::DisplayRole).toString();
}

QStandardItem* SpriteSheetListView::directory(const QString& path, bool create)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return frames->invisibleRootItem();
    const QString dir = path.left(slash);
    for (int row = 0; row < frames->rowCount(); ++row) {
        QStandardItem* item = frames->item(row);
        if (item && item->text() == dir)
            return item;
    }
    if (!create)
        return frames->invisibleRootItem();
    auto* item = new QStandardItem(folderIcon, dir);
    item->setData(true, DirectoryRole);
    frames->appendRow(item);
    return item;
}

void SpriteSheetListView::setSpriteSheet(QString newSpriteSheetFileName)
{
    const QString projectFolder = KelvaneSettings::filePath();
    QString relative = newSpriteSheetFileName;
    if (!projectFolder.isEmpty())
        relative.remove(projectFolder, Qt::CaseSensitive);
    if (JsonSpriteSheet* sheet = KelvaneSettings::spriteSheetFromFileName(newSpriteSheetFileName, false)) {
        // An unloaded sheet leaves the rows, and so the name they belong to, as they were.
        spriteSheetFileName = relative;
        frames->clear();
        auto* up = new QStandardItem(folderIcon, QStringLiteral(".."));
        up->setEditable(false);
        frames->appendRow(up);
        for (const QString& name : sheet->frameNames()) {
            QStandardItem* parentItem = directory(name, true);
            parentItem->appendRow(new QStandardItem(QIcon(sheet->pixmapFromFileName(name)), name));
        }
        frames->setHorizontalHeaderLabels(
            {QStringLiteral("      Name     (") + QFileInfo(newSpriteSheetFileName).fileName() + QLatin1Char(')')});
    }
}

void SpriteSheetListView::on_doubleClicked(QModelIndex index)
{
    QStandardItem* item = frames->itemFromIndex(index);
    if (item && item->text() == QLatin1String(".."))
        emit backToParentDirectoryDoubleClicked();
}

void SpriteSheetListView::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                                  const QModelIndex& index) const
{
    QStyleOptionViewItem option(options);
    option.state |= QStyle::State_Active;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option.palette.setBrush(group, QPalette::Highlight, Qt::transparent);
    QTreeView::drawRow(painter, option, index);
}

void SpriteSheetListView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        setZoom(zoom + event->angleDelta().y() / 15);
        event->accept();
        return;
    }
    QTreeView::wheelEvent(event);
}

void SpriteSheetListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
}

void SpriteSheetListView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeView::contextMenuEvent(event);
}

void SpriteSheetListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (createCharacterMapDialog) {
        // The ".." row is no frame and is not handed on.
        if (event->button() == Qt::RightButton && index.isValid() && !isParentRow(index))
            createCharacterMapDialog->attemptToReplaceActiveImage(filePathFromIndex(index), isDirectory(index));
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    KelxData* document = kelxData();
    if (!index.isValid() || isDirectory(index) || isParentRow(index) || !document)
        return;
    File* file = document->file(filePathFromIndex(index), true);
    lastFilePath = filePathFromIndex(index);
    auto* frameMenu = new QMenu(this);
    frameMenu->setAttribute(Qt::WA_DeleteOnClose);
    menu = frameMenu;
    readySprite = 0;
    KelvaneCanvasScene* scene = document->scene();
    if (scene && scene->selectedItems().size() == 1) {
        ObjectGraphicsProxy* sprite = scene->selectedItem(0);
        if (sprite && sprite->isSprite() && sprite->currentFileInfo.file(false) != file) {
            readySprite = sprite->uniqueId();
            connect(frameMenu->addAction(tr("replace selected sprite image")), &QAction::triggered, this,
                    &SpriteSheetListView::replaceReadySprite);
        }
    }
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.size() > 1) {
        bool allImages = true;
        for (const QModelIndex& row : selected) {
            if (!row.isValid() || isDirectory(row) || isParentRow(row)) {
                allImages = false;
                break;
            }
            File* rowFile = document->file(filePathFromIndex(row), true);
            if (rowFile && rowFile->isSound()) {
                allImages = false;
                break;
            }
        }
        if (allImages)
            connect(frameMenu->addAction(tr("import selected images as new object")), &QAction::triggered, this,
                    &SpriteSheetListView::openImportImagesDialog);
    }
    frameMenu->popup(event->globalPos());
}

void SpriteSheetListView::replaceReadySprite()
{
    KelxData* document = kelxData();
    KelvaneCanvasScene* scene = document ? document->scene() : nullptr;
    ObjectGraphicsProxy* sprite = scene && readySprite ? scene->idProxy(readySprite) : nullptr;
    File* file = sprite ? document->file(lastFilePath, true) : nullptr;
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    const unsigned int spriteId = readySprite;
    readySprite = 0;
    lastFilePath.clear();
    if (!file || !stack)
        return;
    FileInfo image(nullptr);
    image.setFolderFile(file);
    stack->beginMacro(QStringLiteral("sprite '") + sprite->name() + QStringLiteral("' image changed"));
    stack->push(new ObjectSelectionCommand(scene, false, false, false));
    sprite->createUndo(false);
    sprite = scene->idProxy(spriteId);
    if (TimelineKey* key = sprite ? sprite->actualCurrentKey(true) : nullptr) {
        stack->push(new TimeKeyFileInfoChangeCommand(*key, image));
        sprite->createUndo(false);
    }
    stack->push(new ObjectSelectionCommand(scene, true, false, false));
    stack->endMacro();
}

void SpriteSheetListView::openImportImagesDialog()
{
    KelxData* document = kelxData();
    if (!document || !selectionModel())
        return;
    QStringList paths;
    for (const QModelIndex& row : selectionModel()->selectedIndexes()) {
        if (isParentRow(row) || isDirectory(row))
            continue;
        const QString path = filePathFromIndex(row);
        if (document->file(path, true))
            paths.append(path);
    }
    if (paths.size() < 2)
        return;
    auto* dialog = new ImportFramesDialog(window ? window : QWidget::window(), paths);
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        connect(scene, &KelvaneCanvasScene::refreshAll, dialog, &ImportFramesDialog::setSpinBoxMinMaxes);
    const QPoint cursor = InputState::cursorPos();
    dialog->move(cursor.x() - dialog->width(), cursor.y());
    dialog->show();
}

void SpriteSheetListView::mouseMoveEvent(QMouseEvent* event)
{
    if (createCharacterMapDialog)
        return;
    QTreeView::mouseMoveEvent(event);
    if (dragLabel || event->buttons() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->pos());
    KelxData* document = kelxData();
    JsonSpriteSheet* sheet = KelvaneSettings::spriteSheetFromFileName(spriteSheetFileName, false);
    if (!index.isValid() || !sheet || !document || isParentRow(index) || isDirectory(index))
        return;
    const QPixmap picture = sheet->pixmapFromFileName(index.data(Qt::DisplayRole).toString());
    if (picture.isNull())
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    dragLabel = new QLabel(viewport());
    dragLabel->setAttribute(Qt::WA_TranslucentBackground);
    dragLabel->setPixmap(picture);
    dragLabel->resize(picture.size());
    drag->setPixmap(QPixmap());
    File* file = document->file(filePathFromIndex(index), true);
    PaletteDockWidget* dock = nullptr;
    for (QObject* up = parent(); up && !dock; up = up->parent())
        dock = qobject_cast<PaletteDockWidget*>(up);
    if (!dock)
        dock = KelvaneSettings::palette;
    const bool asSprite = dock && dock->newItemsAsCombo->currentText() == QLatin1String("sprites");
    int folderId = -1;
    int fileId = -1;
    double pivotX = 0.0;
    double pivotY = 0.0;
    dragOffsetX = 0;
    dragOffsetY = 0;
    if (file) {
        dragOffsetX = int(picture.width() * file->defaultPivotX());
        dragOffsetY = int(picture.height() * file->defaultPivotY());
        drag->setHotSpot(QPoint(dragOffsetX, dragOffsetY));
        folderId = file->parentFolder() ? file->parentFolder()->id() : -1;
        fileId = file->id();
        if (asSprite) {
            pivotX = file->defaultPivotX();
            pivotY = file->defaultPivotY();
        }
    }
    data->setData(CanvasDropPayload::imageFileFormat,
                  CanvasDropPayload::imageFile(folderId, fileId, pivotX, pivotY, asSprite));
    drag->setMimeData(data);
    connect(drag, &QObject::destroyed, this, &SpriteSheetListView::stopDrag);
    fpsTimer->start();
    dragLabel->show();
    onFps();
    drag->exec(Qt::MoveAction);
}

void SpriteSheetListView::onFps()
{
    if (!dragLabel)
        return;
    const QPoint cursor = viewport()->mapFromGlobal(InputState::cursorPos());
    dragLabel->move(cursor - QPoint(dragOffsetX, dragOffsetY));
    const QRect shown = dragLabel->geometry();
    const bool stays = shown.right() + 1 > 0 && shown.x() <= width() - 1 && shown.bottom() + 1 > 0
                       && shown.y() <= height() - 1 && InputState::mouseButtons() != Qt::NoButton;
    if (!stays)
        stopDrag();
}

void SpriteSheetListView::stopDrag()
{
    fpsTimer->stop();
    if (dragLabel) {
        dragLabel->deleteLater();
        dragLabel = nullptr;
    }
}

void SpriteSheetListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    stopDrag();
}

void SpriteSheetListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (createCharacterMapDialog)
        return;
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text == QLatin1String("..")) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    KelxData* document = kelxData();
    if (!document || isDirectory(index))
        return;
    const QString path = document->validatePath(filePathFromIndex(index), true);
    const bool image = path.contains(QLatin1String(".png")) || path.contains(QLatin1String(".jpg"))
                       || path.contains(QLatin1String(".jpeg"));
    File* file = image ? document->file(path, true) : nullptr;
    if (!file)
        return;
    const QPoint cursor = event->globalPos();
    fileViewEditor = new FileViewEditor(nullptr, file, cursor);
    fileViewEditor->show();
    const QWidget* main = window ? window : QWidget::window();
    const int x = cursor.x() <= 49 ? 50 : qMin(cursor.x(), main->width() - fileViewEditor->width() - 51);
    const int y = cursor.y() <= 49 ? 50 : qMin(cursor.y(), main->height() - fileViewEditor->height() - 51);
    fileViewEditor->move(x, y);
    fileViewEditor->hide();
    QPointer<FileViewEditor> editor(fileViewEditor);
    fileViewEditor->exec();
    if (!editor)
        fileViewEditor = nullptr;
}

QMenu* SpriteSheetListView::lastMenu() const
{
    return menu.data();
}
