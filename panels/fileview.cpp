#include "panels/fileview.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QWheelEvent>

#include "canvas/canvasdroppayload.h"
#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/soundplayer.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/filebusywidget.h"
#include "panels/filevieweditor.h"
#include "panels/imagereplacementtarget.h"
#include "panels/importframesdialog.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "panels/paletteiconprovider.h"

FileView::FileView(QWidget* parent) : QTreeView(parent)
{
    setZoom(50);
    setMouseTracking(true);
    fpsTimer = new QTimer(this);
    fpsTimer->setInterval(16);
    connect(fpsTimer, &QTimer::timeout, this, &FileView::onFps);
}

FileView::~FileView()
{
    delete busyWidget;
    delete mediaPlayer;
    if (KelvaneFileModel* files = model()) {
        if (document && document->fileModel == files)
            document->fileModel = nullptr;
        QFileIconProvider* provider = files->iconProvider();
        setModel(nullptr);
        delete files;
        delete provider;
    }
}

void FileView::setKelxData(KelxData* document)
{
    if (!document)
        return;
    kelxData = document;
    this->document = document;
    if (document->filePath().isEmpty())
        return;
    KelvaneFileModel* old = model();
    auto* fileModel = new KelvaneFileModel(this);
    connect(fileModel, &QFileSystemModel::directoryLoaded, this, qOverload<QString>(&FileView::hideClutter));
    connect(fileModel, &QFileSystemModel::rootPathChanged, this, qOverload<QString>(&FileView::hideClutter));
    fileModel->setIconProvider(new PaletteIconProvider);
    ready = false;
    handle_busy();
    setModel(fileModel);
    if (old) {
        if (document->fileModel == old)
            document->fileModel = nullptr;
        // The model's loading thread asks the provider for icons until the model is gone.
        QFileIconProvider* provider = old->iconProvider();
        delete old;
        delete provider;
    }
    const QString folder = QFileInfo(document->filePath()).absoluteFilePath();
    fileModel->setRootPath(folder);
    document->fileModel = fileModel;
    setRootIndex(fileModel->index(folder));
    sortByColumn(0, Qt::AscendingOrder);
    for (int column = 1; column <= 3; ++column)
        hideColumn(column);
    connect(fileModel, &QAbstractItemModel::rowsAboutToBeInserted, this, &FileView::handle_busy);
    connect(fileModel, &QFileSystemModel::directoryLoaded, this, &FileView::handle_ready);
    connect(fileModel, &QAbstractItemModel::layoutChanged, this, [this]() { handle_ready(); });
    fileModel->setHeaderText(tr("Name     (Project Folder)"));
}

KelvaneFileModel* FileView::model() const
{
    return qobject_cast<KelvaneFileModel*>(QTreeView::model());
}

void FileView::setZoom(int newZoom)
{
    setZoomNoSignal(newZoom);
    emit zoomChanged(zoom);
}

void FileView::setZoomNoSignal(int newZoom)
{
    if (newZoom != -1)
        zoom = qBound(16, newZoom, 200);
    setIconSize(QSize(zoom, zoom));
}

QString FileView::relativePath(const QString& absolutePath) const
{
    return kelxData ? absolutePath.mid(kelxData->filePath().size()) : absolutePath;
}

bool FileView::dropsAsSprite() const
{
    PaletteDockWidget* dock = nullptr;
    for (QObject* up = parent(); up && !dock; up = up->parent())
        dock = qobject_cast<PaletteDockWidget*>(up);
    if (!dock)
        dock = KelvaneSettings::palette;
    return dock && dock->newItemsAsCombo->currentText() == QLatin1String("sprites");
}

QMenu* FileView::lastMenu() const
{
    return menu.data();
}

// Busy box

void FileView::handle_busy(QModelIndex, int, int)
{
    if (busyWidget || ready)
        return;
    busyWidget = new FileBusyWidget;
    busyWidget->setWindowFlags(busyWidget->windowFlags() | Qt::FramelessWindowHint);
    busyWidget->show();
    const QWidgetList tops = QApplication::topLevelWidgets();
    if (!tops.isEmpty()) {
        const QSize size = tops.first()->size();
        busyWidget->move((size.width() - 1) / 2, (size.height() - 1) / 2);
    }
    busyWidget->raise();
}

void FileView::handle_ready(QString)
{
    if (!busyWidget)
        return;
    // Deleted at once: a deferred delete posted while the window is still being
    // built (an event handled inside its start-up) would wait for the main loop
    // to end, and the box would stay on screen and keep the program open.
    delete busyWidget;
    busyWidget = nullptr;
    ready = true;
}

// Clutter

void FileView::hideClutter(QString dir)
{
    KelvaneFileModel* fileModel = model();
    if (KelvaneSettings::dontHideClutter || !fileModel)
        return;
    const QModelIndex parentIndex = fileModel->index(dir);
    if (!parentIndex.isValid())
        return;
    QVector<QPersistentModelIndex> rows;
    for (int row = 0; row < fileModel->rowCount(parentIndex); ++row)
        rows.append(QPersistentModelIndex(fileModel->index(row, 0, parentIndex)));
    for (const QPersistentModelIndex& row : rows)
        hideClutter(row);
}

void FileView::hideClutter(QPersistentModelIndex currentFile)
{
    KelvaneFileModel* fileModel = model();
    if (KelvaneSettings::dontHideClutter || !fileModel || !currentFile.isValid())
        return;
    const QFileInfo info = fileModel->fileInfo(currentFile);
    const QString path = info.absoluteFilePath();
    if (info.isDir()) {
        if (!info.isSymLink())
            hideClutter(path);
        return;
    }
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("json")) {
        KelvaneSettings::appendSpriteSheet(path, true);
        const QString image = KelvaneSettings::spriteSheetImageFileNameFromSheetFileName(path);
        if (!image.isEmpty()) {
            const QModelIndex imageIndex = fileModel->index(image);
            if (imageIndex.isValid())
                setRowHidden(imageIndex.row(), imageIndex.parent(), true);
        }
        QFileIconProvider* provider = fileModel->iconProvider();
        fileModel->setIconProvider(provider);
    }
    if (suffix != QLatin1String("wav") && QPixmap(path).isNull()) {
        const bool loadedSheet = suffix == QLatin1String("json") && KelvaneSettings::spriteSheetFromFileName(path, false);
        if (!loadedSheet && currentFile.isValid())
            setRowHidden(currentFile.row(), currentFile.parent(), true);
    }
}

// Dragging an image

void FileView::mouseMoveEvent(QMouseEvent* event)
{
    if (createCharacterMapDialog)
        return;
    QTreeView::mouseMoveEvent(event);
    if (dragLabel || event->buttons() != Qt::LeftButton || !kelxData)
        return;
    const QModelIndex index = indexAt(event->pos());
    KelvaneFileModel* fileModel = model();
    if (!index.isValid() || !fileModel)
        return;
    const QString absolute = fileModel->filePath(index);
    const QPixmap picture(absolute);
    if (picture.isNull())
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    dragLabel = new QLabel(viewport());
    dragLabel->setAttribute(Qt::WA_TranslucentBackground);
    dragLabel->setPixmap(picture);
    dragLabel->resize(picture.size());
    drag->setPixmap(QPixmap());
    dragOffsetX = 0;
    dragOffsetY = 0;
    File* file = kelxData->file(relativePath(absolute), true);
    const bool asSprite = dropsAsSprite();
    int folderId = -1;
    int fileId = -1;
    double pivotX = 0.0;
    double pivotY = 0.0;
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
    connect(drag, &QObject::destroyed, this, &FileView::stopDrag);
    fpsTimer->start();
    dragLabel->show();
    onFps();
    drag->exec(Qt::MoveAction);
}

void FileView::onFps()
{
    if (createCharacterMapDialog || !dragLabel)
        return;
    const QPoint cursor = viewport()->mapFromGlobal(InputState::cursorPos());
    dragLabel->move(cursor - QPoint(dragOffsetX, dragOffsetY));
    const bool overlaps = dragLabel->geometry().intersects(QRect(0, 0, width(), height()));
    if (!overlaps || InputState::mouseButtons() == Qt::NoButton)
        stopDrag();
}

void FileView::stopDrag()
{
    fpsTimer->stop();
    if (dragLabel) {
        dragLabel->deleteLater();
        dragLabel = nullptr;
    }
    releaseToIdle();
}

void FileView::releaseToIdle()
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QTreeView::mouseReleaseEvent(&release);
}

void FileView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    stopDrag();
    releaseToIdle();
    clearSelection();
}

void FileView::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    QStyleOptionViewItem option(options);
    option.state |= QStyle::State_Active;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option.palette.setBrush(group, QPalette::Highlight, Qt::transparent);
    QTreeView::drawRow(painter, option, index);
}

// Sounds

void FileView::testSound(QString absolutePath)
{
    EntityInstance* instance = KelvaneSettings::mainInstance();
    if (!instance)
        return;
    Entity* entity = instance->entity();
    if (Object* object = entity ? entity->objectFromLastSoundFile(absolutePath) : nullptr) {
        object->playSound();
        return;
    }
    if (!mediaPlayer)
        mediaPlayer = SoundPlayer::create();
    if (!mediaPlayer)
        return;
    mediaPlayer->load(QUrl::fromLocalFile(absolutePath));
    mediaPlayer->play();
}

void FileView::addSound(const QString& absolutePath, File* file)
{
    KelvaneCanvasScene* scene = kelxData->scene();
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    Entity* entity = instance ? instance->entity() : nullptr;
    Animation* animation = instance ? instance->animation() : nullptr;
    QUndoStack* stack = kelxData->undoStack();
    if (!entity || !animation || !stack)
        return;
    KelvaneSettings::SoundMuter muter;
    const QString name = QFileInfo(absolutePath).baseName();
    Object* object = entity->objectFromLastSoundFile(file->fullPath());
    stack->beginMacro(QStringLiteral("added sound ") + file->fileName(false));
    stack->push(new ObjectSelectionCommand(scene, false, false, true));
    stack->push(new RefreshTimelineCommand(kelxData, false));
    if (object) {
        object->checkSound(false);
    } else {
        Object sound(entity->uniqueObjectName(name), SoundObjectType);
        sound.setSoundFile(file->fullPath());
        stack->push(new AppendObjectCommand(&sound, entity, false));
        object = entity->objectCount() > 0 ? entity->object(entity->objectCount() - 1) : nullptr;
        if (object)
            object->checkSound(true);
    }
    Timeline* timeline = object ? animation->timelineFromObjectId(object->id()) : nullptr;
    if (object && !timeline) {
        stack->push(new AppendObjectAsTimelineCommand(animation, object, scene));
        timeline = animation->timelineCount() > 0 ? animation->timeline(animation->timelineCount() - 1) : nullptr;
    }
    const int time = instance->currentTime(false);
    if (timeline && !timeline->actualKeyFromTime(time, true, true)) {
        const DisplayInfo info(0, 0, 0, 1, 1, 0, 0, 1, Qt::white, 200, 200);
        const TimelineKey key(FileInfo(file), info, TweenInfo(), time, EntityInfo(), ValKey_DEPRECATED(), SkinInfo());
        timeline->createUndoFromKey(key, scene, false, false, false);
    }
    stack->push(new RefreshTimelineCommand(kelxData, true));
    stack->push(new ObjectSelectionCommand(scene, true, false, true));
    stack->endMacro();
}

// Mouse

void FileView::mousePressEvent(QMouseEvent* event)
{
    KelvaneFileModel* fileModel = model();
    const QModelIndex index = indexAt(event->pos());
    if (createCharacterMapDialog) {
        if (event->button() == Qt::RightButton && index.isValid() && fileModel)
            createCharacterMapDialog->attemptToReplaceActiveImage(relativePath(fileModel->filePath(index)),
                                                                 fileModel->isDir(index));
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (index.isValid() && fileModel) {
            const QString absolute = fileModel->filePath(index);
            if (absolute.right(3).toLower() == QLatin1String("wav"))
                testSound(absolute);
        }
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (!index.isValid() || !fileModel || !kelxData || fileModel->isDir(index))
        return;
    const QString absolute = fileModel->filePath(index);
    File* file = kelxData->file(relativePath(absolute), true);
    if (!file)
        return;
    if (file->isSound())
        addSound(absolute, file);
    else
        showFileMenu(index, event->globalPos());
}

void FileView::showFileMenu(const QModelIndex& index, QPoint globalPos)
{
    KelvaneFileModel* fileModel = model();
    lastFilePath = relativePath(fileModel->filePath(index));
    File* file = kelxData->file(lastFilePath, false);
    auto* fileMenu = new QMenu(this);
    fileMenu->setAttribute(Qt::WA_DeleteOnClose);
    menu = fileMenu;
    readySprite = 0;
    KelvaneCanvasScene* scene = kelxData->scene();
    if (scene && scene->selectedItems().size() == 1) {
        ObjectGraphicsProxy* sprite = scene->selectedItem(0);
        if (sprite && sprite->isSprite() && sprite->currentFileInfo.file(false) != file) {
            readySprite = sprite->uniqueId();
            connect(fileMenu->addAction(tr("replace selected sprite image")), &QAction::triggered, this,
                    &FileView::replaceReadySprite);
        }
    }
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (selected.size() > 1) {
        bool allImages = true;
        for (const QModelIndex& row : selected) {
            if (!row.isValid() || fileModel->isDir(row)) {
                allImages = false;
                break;
            }
            File* rowFile = kelxData->file(relativePath(fileModel->filePath(row)), true);
            if (rowFile && rowFile->isSound()) {
                allImages = false;
                break;
            }
        }
        if (allImages)
            connect(fileMenu->addAction(tr("import selected images as new object")), &QAction::triggered, this,
                    &FileView::openImportImagesDialog);
    }
    fileMenu->popup(globalPos);
}

void FileView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
}

void FileView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
}

void FileView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeView::contextMenuEvent(event);
}

void FileView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    KelvaneFileModel* fileModel = model();
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !fileModel)
        return;
    const QString absolute = fileModel->filePath(index);
    const bool sheet = fileModel->fileInfo(index).suffix().toLower() == QLatin1String("json")
                       && KelvaneSettings::spriteSheetFromFileName(absolute, false);
    if (sheet) {
        emit spriteSheetDoubleClicked(absolute);
        return;
    }
    if (createCharacterMapDialog || !kelxData || QPixmap(absolute).isNull())
        return;
    File* file = kelxData->file(relativePath(absolute), true);
    if (!file)
        return;
    QWidget* main = window ? window : QWidget::window();
    const QPoint mapped = mapTo(main, event->pos());
    fileViewEditor = new FileViewEditor(main, file, mapped);
    fileViewEditor->show();
    const int x = qMax(50, qMin(mapped.x(), main->width() - 51 - fileViewEditor->width()));
    const int y = qMax(50, qMin(mapped.y(), main->height() - 51 - fileViewEditor->height()));
    fileViewEditor->move(main->pos() + QPoint(x, y));
    fileViewEditor->hide();
    QPointer<FileViewEditor> editor(fileViewEditor);
    fileViewEditor->exec();
    if (!editor)
        fileViewEditor = nullptr;
}

void FileView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        setZoom(zoom + event->angleDelta().y() / 15);
        event->accept();
        return;
    }
    QTreeView::wheelEvent(event);
}

// Default pivots

void FileView::copyPivot()
{
    KelvaneFileModel* fileModel = model();
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (!kelxData || !fileModel || selected.size() != 1)
        return;
    File* file = kelxData->file(relativePath(fileModel->filePath(selected.first())), false);
    if (file && file->isImage())
        copiedPivot = QPointF(file->defaultPivotX(), file->defaultPivotY());
}

void FileView::pastePivot()
{
    KelvaneFileModel* fileModel = model();
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    QUndoStack* stack = kelxData ? kelxData->undoStack() : nullptr;
    if (!fileModel || !stack || selected.isEmpty())
        return;
    KelvaneCanvasScene* scene = kelxData->scene();
    stack->beginMacro(QStringLiteral("pasted file pivot points"));
    stack->push(new ObjectSelectionCommand(scene, false, false, false));
    for (const QModelIndex& row : selected) {
        if (fileModel->isDir(row))
            continue;
        File* file = kelxData->file(relativePath(fileModel->filePath(row)), true);
        if (!file || !file->isImage())
            continue;
        stack->push(new ChangeDefaultPivotPointCommand(file, copiedPivot.x(), copiedPivot.y()));
        kelxData->createUndosForDefaultPivotPoints(file);
    }
    stack->push(new ObjectSelectionCommand(scene, true, false, false));
    stack->endMacro();
    kelxData->refreshScene(true, false);
}

// Context menu actions

void FileView::replaceReadySprite()
{
    KelvaneCanvasScene* scene = kelxData ? kelxData->scene() : nullptr;
    ObjectGraphicsProxy* sprite = scene && readySprite ? scene->idProxy(readySprite) : nullptr;
    File* file = sprite ? kelxData->file(lastFilePath, true) : nullptr;
    QUndoStack* stack = kelxData ? kelxData->undoStack() : nullptr;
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
    // The item may have been rebuilt by the key it just recorded.
    sprite = scene->idProxy(spriteId);
    if (TimelineKey* key = sprite ? sprite->actualCurrentKey(true) : nullptr) {
        stack->push(new TimeKeyFileInfoChangeCommand(*key, image));
        sprite->createUndo(false);
    }
    stack->push(new ObjectSelectionCommand(scene, true, false, false));
    stack->endMacro();
}

void FileView::openImportImagesDialog()
{
    KelvaneFileModel* fileModel = model();
    if (!kelxData || !fileModel || !selectionModel())
        return;
    QStringList paths;
    for (const QModelIndex& row : selectionModel()->selectedRows()) {
        const QString path = relativePath(fileModel->filePath(row));
        if (kelxData->file(path, true))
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
