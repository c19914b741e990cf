/*
 * Shows the project folder as a tree, hides the rows that are no use as pictures and turns clicks
 * on the rest into edits. setKelxData() builds the model; each loaded folder queues a pass, which
 * hideClutterSlice() works through in short slices and hideClutterRow() decides row by row. Rows
 * that need a file read wait for applyVerdicts() or sheetRead(). The sets of paths shared by these
 * steps belong to one model and are emptied by forgetRows(). Presses and double clicks play or add
 * sounds, open sheets and open the image editor.
 */
#include "panels/fileview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>

#include "canvas/defaultpivotjob.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/soundplayer.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "packing/spritesheetcollection.h"
#include "panels/filebusywidget.h"
#include "panels/filevieweditor.h"
#include "panels/imagereplacementtarget.h"
#include "panels/kelvanefilemodel.h"
#include "panels/dragpicture.h"
#include "panels/paletteiconprovider.h"
#include "panels/sheetreader.h"
#include "panels/thumbnailcache.h"
#include "panels/thumbnailiconprovider.h"

namespace {

// How long the window goes over rows before it answers other events.
const int SliceMs = 4;

}

FileView::FileView(QWidget* parent)
    : ImageListView(parent), checker(new FileViewChecker(this)),
      sheetReader(new SheetReader(
          [this](const QString& path, const FileStamp& stamp, const JsonSpriteSheet& sheet) {
              sheetRead(path, stamp, sheet);
          },
          this))
{
    connect(checker, &FileViewChecker::checked, this, &FileView::applyVerdicts);
    // A single shot of zero length runs from the event loop, so waiting input and painting get
    // their turn between slices. hideClutterSlice() starts it again while passes remain.
    passTimer.setSingleShot(true);
    passTimer.setInterval(0);
    connect(&passTimer, &QTimer::timeout, this, &FileView::hideClutterSlice);
}

FileView::~FileView()
{
    // Gone before the rows its verdicts name.
    delete checker;
    checker = nullptr;
    delete sheetReader;
    sheetReader = nullptr;
    delete busyWidget;
    delete mediaPlayer;
    // The provider is fetched while the model still exists and deleted after it.
    // document->fileModel is cleared only if it still names this view's model, so a model put
    // there by someone else stays.
    if (KelvaneFileModel* files = model()) {
        if (document && document->fileModel == files)
            document->fileModel = nullptr;
        QFileIconProvider* provider = files->iconProvider();
        setModel(nullptr);
        delete files;
        delete provider;
    }
}

// A null document changes nothing. A document without a path is remembered, but the tree keeps the
// model it had.
void FileView::setKelxData(KelxData* document)
{
    if (!document)
        return;
    kelxData = document;
    this->document = document;
    if (document->filePath().isEmpty())
        return;
    KelvaneFileModel* old = model();
    // Passes, verdicts and sheet notes are kept by path and speak of the old model's rows, so they
    // go before the new model can report its own.
    forgetRows();
    auto* fileModel = new KelvaneFileModel(this);
    connect(fileModel, &QFileSystemModel::directoryLoaded, this, &FileView::hideClutter);
    connect(fileModel, &QFileSystemModel::rootPathChanged, this, &FileView::hideClutter);
    // Counts each change to the row order. A pass compares this count with the one it started from
    // to learn that its row numbers no longer hold.
    const auto changed = [this]() { ++rowsChanged; };
    connect(fileModel, &QAbstractItemModel::rowsInserted, this, changed);
    connect(fileModel, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(fileModel, &QAbstractItemModel::layoutChanged, this, changed);
    connect(fileModel, &QAbstractItemModel::modelReset, this, changed);
    // Set before setRootPath() below, which starts the loading that asks for icons.
    fileModel->setThumbnailProvider(new PaletteIconProvider);
    // Must come before handle_busy(), which shows no box while ready is true.
    ready = false;
    handle_busy();
    setModel(fileModel);
    // The view already has the new model here; deleting the old one before setModel() would leave
    // the view with a dangling model for a moment.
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
    // QFileSystemModel has four columns; size, type and date are hidden and the name in column 0
    // stays.
    for (int column = 1; column <= 3; ++column)
        hideColumn(column);
    connect(fileModel, &QAbstractItemModel::rowsAboutToBeInserted, this, &FileView::handle_busy);
    // Connected after hideClutter, so for a loaded folder the clutter pass is queued before the
    // box goes.
    connect(fileModel, &QFileSystemModel::directoryLoaded, this, &FileView::handle_ready);
    connect(fileModel, &QAbstractItemModel::layoutChanged, this, [this]() { handle_ready(); });
    fileModel->setHeaderText(tr("Name     (Project Folder)"));
}

KelvaneFileModel* FileView::model() const
{
    return qobject_cast<KelvaneFileModel*>(QTreeView::model());
}

QString FileView::relativePath(const QString& absolutePath) const
{
    // Cuts by length and does not compare the start, so the path must lie in the project folder.
    // With a filePath() of "/p/hero/", 8 characters, "/p/hero/arm/a.png" becomes "arm/a.png".
    return kelxData ? absolutePath.mid(kelxData->filePath().size()) : absolutePath;
}

KelxData* FileView::shownDocument() const
{
    return kelxData;
}

QString FileView::rowPath(const QModelIndex& index) const
{
    KelvaneFileModel* fileModel = model();
    return fileModel ? relativePath(fileModel->filePath(index)) : QString();
}

bool FileView::isFolderRow(const QModelIndex& index) const
{
    return model() && model()->isDir(index);
}

// Busy box

void FileView::handle_busy(QModelIndex, int, int)
{
    // One box at a time, and none for folders opened later: ready stays true until setKelxData()
    // resets it.
    if (busyWidget || ready)
        return;
    // Over the window the view is in, and gone with it.
    busyWidget = new FileBusyWidget(QWidget::window());
    // Changing window flags hides a widget that is already shown, so this comes before show(). The
    // signal also goes out first, so that a listener can connect to the box before it is on
    // screen.
    busyWidget->setWindowFlags(busyWidget->windowFlags() | Qt::FramelessWindowHint);
    emit busyBoxMade(busyWidget);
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
    // After the first folder, further directoryLoaded and layoutChanged signals find no box and
    // end here.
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

void FileView::forgetRows()
{
    // The two workers are cancelled before the sets their answers are checked against and written
    // to are emptied.
    checker->cancel();
    sheetReader->cancel();
    passes.clear();
    passTimer.stop();
    unchecked.clear();
    hidden.clear();
    sheets.clear();
    sheetImages.clear();
}

void FileView::hideClutter(QString dir)
{
    if (KelvaneSettings::dontHideClutter || !model())
        return;
    // Keeps one pass for each folder: a folder reported again loses its old place and starts over
    // from row 0 at the end of the queue.
    passes.erase(std::remove_if(passes.begin(), passes.end(), [&dir](const Pass& pass) { return pass.folder == dir; }),
                 passes.end());
    passes.append(Pass{dir, 0, rowsChanged});
    passTimer.start();
}

// Rows for a few milliseconds, then the other events: a pass over rows that moved or went
// starts again.
void FileView::hideClutterSlice()
{
    KelvaneFileModel* fileModel = model();
    if (KelvaneSettings::dontHideClutter || !fileModel || passes.isEmpty())
        return;
    QElapsedTimer slice;
    slice.start();
    while (!passes.isEmpty() && !slice.hasExpired(SliceMs)) {
        Pass& pass = passes.first();
        // The pass holds the folder's path, not an index, because an index could go stale between
        // slices. A folder that has gone gives an invalid index, counts 0 rows and drops out of
        // the queue below.
        const QModelIndex parent = fileModel->index(pass.folder);
        if (pass.rowsChanged != rowsChanged) {
            pass.rowsChanged = rowsChanged;
            pass.next = 0;
        }
        const int rows = parent.isValid() ? fileModel->rowCount(parent) : 0;
        // The clock is read once in 64 rows to keep the loop cheap: counts 0 to 62 go on without
        // asking, count 63 asks first. If the time is up there, 63 rows are done and pass.next
        // keeps the place for the next slice.
        for (int counted = 0; pass.next < rows && (counted % 64 != 63 || !slice.hasExpired(SliceMs)); ++counted)
            hideClutterRow(fileModel->index(pass.next++, 0, parent));
        if (pass.next >= rows)
            passes.removeFirst();
    }
    if (!passes.isEmpty())
        passTimer.start();
}

// No file is opened here, and one stat is made: the stamp tells a regular file.
void FileView::hideClutterRow(const QModelIndex& row)
{
    if (!row.isValid())
        return;
    const QString path = model()->filePath(row);
    const QString name = row.data(QFileSystemModel::FileNameRole).toString();
    // The suffix is what follows the last dot, in lower case: "Arm.PNG" gives "png", and a name
    // without a dot gives an empty one. Sounds then leave at once, with their rows untouched.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (suffix == QLatin1String("wav"))
        return;
    const FileStamp stamp = FileStamp::of(path);
    // A folder has no stamp of a regular file, so the second look at the disk is made only for
    // paths whose stamp says they do not exist as one.
    if (!stamp.exists && QFileInfo(path).isDir())
        return;
    // A description that yields no held sheet falls through and is judged like other files below.
    if (suffix == QLatin1String("json")) {
        const SheetState sheet = sheetState(path, stamp);
        // A row shows until its sheet is read.
        if (sheet == SheetReading)
            return;
        if (sheet == SheetHeld) {
            showRow(row, true);
            return;
        }
    }
    // The picture behind a held sheet is hidden, as its frames are reached through the sheet's own
    // row. This comes before the checker, whose verdict could show the row again.
    if (sheetImages.contains(path)) {
        showRow(row, false);
        return;
    }
    QString why;
    // An undecided row keeps its present state and its path is noted; applyVerdicts() accepts an
    // answer only for a noted path.
    const FileViewChecker::State state = checker->state(path, stamp, &why);
    if (state == FileViewChecker::Unknown)
        unchecked.insert(path);
    else
        showChecked(row, path, state, why);
}

// Refused and accepted pictures both show, but a refused one also gets its reason stored in the
// model; other states clear that reason. The row may be invalid, in which case the verdict is
// still noted by path.
void FileView::showChecked(const QModelIndex& row, const QString& path, FileViewChecker::State state,
                           const QString& why)
{
    const bool shown = state != FileViewChecker::NotPicture;
    if (shown)
        hidden.remove(path);
    else
        hidden.insert(path);
    if (row.isValid())
        showRow(row, shown);
    model()->setRefusal(path, state == FileViewChecker::Refused ? why : QString());
}

// A sheet is read once for each stamp of its description, and again only when the
// project dropped it.
FileView::SheetState FileView::sheetState(const QString& path, const FileStamp& stamp)
{
    const bool held = KelvaneSettings::spriteSheetFromFileName(path, false) != nullptr;
    const auto found = sheets.constFind(path);
    // The note is good while the stamp matches, unless it says the sheet was loaded and the
    // project no longer holds it: then the sheet is read again. A sheet that never loaded is not
    // retried until its stamp changes.
    if (found != sheets.constEnd() && found->stamp == stamp && (held || !found->loaded))
        return held ? SheetHeld : SheetNotHeld;
    SpriteSheetCollection* collection = KelvaneSettings::spriteSheetCollection();
    const QString from = collection ? collection->readPath(path) : QString();
    // With nothing to read, an empty sheet is noted under this stamp, so that later passes need
    // not ask again.
    if (from.isEmpty()) {
        noteSheet(path, stamp, JsonSpriteSheet());
        return SheetNotHeld;
    }
    sheetReader->read(path, from, stamp);
    return SheetReading;
}

void FileView::sheetRead(const QString& path, const FileStamp& stamp, const JsonSpriteSheet& sheet)
{
    if (!model())
        return;
    // Noted before the row is decided, because hideClutterRow() asks sheetState(), which would
    // otherwise find no note and start the same reading again.
    noteSheet(path, stamp, sheet);
    // Decided now that it is read; a description changed meanwhile is read again.
    const QModelIndex listed = model()->index(path);
    if (listed.isValid())
        hideClutterRow(listed);
}

void FileView::noteSheet(const QString& path, const FileStamp& stamp, const JsonSpriteSheet& sheet)
{
    SpriteSheetCollection* collection = KelvaneSettings::spriteSheetCollection();
    if (!collection || !model())
        return;
    collection->store(path, sheet);
    // Asked back from the collection after storing, so the note says what the project really holds
    // and not merely that a reading took place.
    const bool held = collection->spriteSheet(path, false) != nullptr;
    SheetRow& row = sheets[path];
    row.stamp = stamp;
    row.loaded = held;
    // Cleaned because it is compared with the model's paths as text: "/p/a/../b.png" must become
    // "/p/b.png" to match its row.
    row.image = held && !sheet.imageFileName().isEmpty() ? QDir::cleanPath(sheet.imageFileName()) : QString();
    if (!row.image.isEmpty()) {
        sheetImages.insert(row.image);
        // Looked up once for each reading: the image row may be listed already.
        const QModelIndex imageRow = model()->index(row.image);
        if (imageRow.isValid())
            showRow(imageRow, false);
    }
    // The icon is asked for again now that the sheet's state is known.
    const QModelIndex listed = model()->index(path);
    if (listed.isValid())
        model()->refreshIcon(listed);
}

void FileView::applyVerdicts(const QVector<FileViewChecker::Verdict>& verdicts)
{
    if (KelvaneSettings::dontHideClutter)
        return;
    for (const FileViewChecker::Verdict& verdict : verdicts) {
        // An answer that is no longer awaited is dropped, such as one for rows forgotten since, or
        // a second one for the same path.
        if (!unchecked.remove(verdict.path))
            continue;
        const FileViewChecker::State state = verdict.state();
        // The picture may have turned out to belong to a sheet while it was being checked; the
        // sheet then wins over the verdict.
        if (sheetImages.contains(verdict.path))
            showRow(verdict.path, false);
        else if (state == FileViewChecker::Accepted)
            showRow(verdict.path, true);
        else
            showChecked(model()->index(verdict.path), verdict.path, state, verdict.refusal);
    }
}

void FileView::showRow(const QModelIndex& row, bool shown)
{
    // Equal values mean the row is in the wrong state: hidden is true and shown is true, or both
    // are false. Other rows are left alone.
    if (isRowHidden(row.row(), row.parent()) == shown)
        setRowHidden(row.row(), row.parent(), !shown);
}

// A row is looked up by its path only to change it: hiding is rare, and a row shows until then.
void FileView::showRow(const QString& path, bool shown)
{
    // An accepted picture loses its old refusal even if its row was showing. A path not noted as
    // hidden then needs no index lookup.
    if (shown) {
        model()->setRefusal(path, QString());
        if (!hidden.remove(path))
            return;
    } else {
        hidden.insert(path);
    }
    const QModelIndex row = model()->index(path);
    if (row.isValid())
        showRow(row, shown);
}

// Dragging an image

QPixmap FileView::dragSource(const QModelIndex& index, File** file) const
{
    // The early returns leave *file as the caller set it, and the lookup below can set it to null,
    // so the caller needs a null start value and a test. A null pixmap goes with each of these
    // cases.
    KelvaneFileModel* fileModel = model();
    if (!kelxData || !index.isValid() || !fileModel)
        return QPixmap();
    const QString absolute = fileModel->filePath(index);
    // The picture the project holds for the file: nothing is decoded that it would refuse.
    if (!fileModel->refusal(absolute).isEmpty() || !ImageLimits::readable(absolute))
        return QPixmap();
    *file = kelxData->file(relativePath(absolute), true);
    if (!*file)
        return QPixmap();
    // A picture on its way is not waited for: the row's thumbnail goes with the pointer, and
    // the dropped item draws the picture once it arrives.
    if ((*file)->picturePending())
        return arrivingDragPicture(absolute, (*file)->size());
    return (*file)->pixmap();
}

QPixmap FileView::arrivingDragPicture(const QString& absolute, const QSize& judged) const
{
    // The longer side of the icon size bounds the picture. With icons of 64 x 48 and no thumbnail
    // ready, a judged 200 x 100 gives a clear 64 x 32.
    const int side = qMax(iconSize().width(), iconSize().height());
    ThumbnailIconProvider* thumbnails = model() ? model()->thumbnailProvider() : nullptr;
    QIcon icon;
    if (thumbnails && thumbnails->cache()->find(absolute, &icon) == ThumbnailCache::Ready) {
        const QPixmap thumbnail = icon.pixmap(QSize(side, side));
        if (!thumbnail.isNull())
            return thumbnail;
    }
    // No thumbnail yet: the judged shape at the row's icon size.
    return DragPicture::standIn(judged, side);
}

void FileView::stopDrag()
{
    ImageListView::stopDrag();
    releaseToIdle();
}

void FileView::releaseToIdle()
{
    // The drag swallows the real button release, which would leave the tree in its dragging state.
    // This made-up one goes straight to QTreeView's handler, past the overrides of the classes
    // between.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QTreeView::mouseReleaseEvent(&release);
}

void FileView::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    // A refused picture shows its sign: no thumbnail is made for it.
    KelvaneFileModel* fileModel = model();
    // Reported only for rows being painted, so rows out of sight ask for nothing. hasRefusals()
    // comes first to spare the path lookup on each paint while nothing is refused.
    if (fileModel && (!fileModel->hasRefusals() || fileModel->refusal(fileModel->filePath(index)).isEmpty()))
        fileModel->rowShown(index);
    ImageListView::drawRow(painter, options, index);
}

void FileView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The base class handles the leave first; then the tree is put back to idle and the dragged
    // row is deselected.
    ImageListView::dragLeaveEvent(event);
    releaseToIdle();
    clearSelection();
}

// Sounds

void FileView::testSound(QString absolutePath)
{
    EntityInstance* instance = EditorContext::mainInstance();
    if (!instance)
        return;
    Entity* entity = instance->entity();
    // If the entity has an object for this sound, that object plays it. Otherwise one player is
    // made on first use, kept for later sounds, and may be null when none can be created.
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
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    Entity* entity = instance ? instance->entity() : nullptr;
    Animation* animation = instance ? instance->animation() : nullptr;
    // kelxData is used without a test: the caller must have checked it, as mousePressEvent() does.
    QUndoStack* stack = kelxData->undoStack();
    if (!entity || !animation || !stack)
        return;
    KelvaneSettings::SoundMuter muter;
    const QString name = QFileInfo(absolutePath).baseName();
    Object* object = entity->objectFromLastSoundFile(file->fullPath());
    // Opened before the first push, so that the commands below are undone together as one step.
    UndoMacroGuard guard(stack, QStringLiteral("added sound ") + file->fileName(false));
    // The selection and refresh commands here are mirrored at the end of the method. Undo runs a
    // group backwards, so in both directions the refresh and then the selection come last, after
    // the edits they depend on.
    stack->push(new ObjectSelectionCommand(scene, false, false, true));
    stack->push(new RefreshTimelineCommand(kelxData, false));
    if (object) {
        object->checkSound(false);
    } else {
        Object sound(entity->uniqueObjectName(name), SoundObjectType);
        sound.setSoundFile(file->fullPath());
        // push() runs the command at once, so the new object is read back as the entity's last
        // one. The local sound ends with this block and must not be used in its place.
        stack->push(new AppendObjectCommand(&sound, entity, false));
        object = entity->objectCount() > 0 ? entity->object(entity->objectCount() - 1) : nullptr;
        if (object)
            object->checkSound(true);
    }
    // The timeline is found by the object's id. A missing one is appended and, like the object,
    // taken from the end of the list.
    Timeline* timeline = object ? animation->timelineFromObjectId(object->id()) : nullptr;
    if (object && !timeline) {
        stack->push(new AppendObjectAsTimelineCommand(animation, object, scene));
        timeline = animation->timelineCount() > 0 ? animation->timeline(animation->timelineCount() - 1) : nullptr;
    }
    const int time = instance->currentTime(false);
    // A key is added only where the timeline has none at the current time, so adding the same
    // sound twice at one moment does not double it.
    if (timeline && !timeline->actualKeyFromTime(time, true, true)) {
        const DisplayInfo info(0, 0, 0, 1, 1, 0, 0, 1, Qt::white, 200, 200);
        const TimelineKey key(FileInfo(file), info, TweenInfo(), time, EntityInfo(), ValKey_DEPRECATED(), SkinInfo());
        timeline->createUndoFromKey(key, scene, false, false, false);
    }
    stack->push(new RefreshTimelineCommand(kelxData, true));
    stack->push(new ObjectSelectionCommand(scene, true, false, true));
}

// Mouse

void FileView::mousePressEvent(QMouseEvent* event)
{
    KelvaneFileModel* fileModel = model();
    const QModelIndex index = indexAt(event->pos());
    // While the character map dialog is open, a right press offers the row to it as a replacement
    // image. The press still reaches the tree, but sounds and the image menu are off.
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
            // Compares the last three letters without regard to case, so "hit.WAV" plays as well.
            // The press then goes on to the tree as usual.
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
    // From here on a right press is not passed to the tree, so it leaves the selection as it is.
    // Empty space and folders do nothing.
    if (!index.isValid() || !fileModel || !kelxData || fileModel->isDir(index))
        return;
    const QString absolute = fileModel->filePath(index);
    File* file = kelxData->file(relativePath(absolute), true);
    if (!file)
        return;
    if (file->isSound()) {
        addSound(absolute, file);
        return;
    }
    const QString path = relativePath(absolute);
    showImageMenu(path, kelxData->file(path, false), event->globalPos());
}

void FileView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tree goes first, so that folders expand and collapse in the normal way.
    QTreeView::mouseDoubleClickEvent(event);
    KelvaneFileModel* fileModel = model();
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !fileModel)
        return;
    const QString absolute = fileModel->filePath(index);
    // A description opens as a sheet only if the project holds it at this moment; otherwise it
    // goes on to the picture test below like other files.
    const bool sheet = fileModel->fileInfo(index).suffix().toLower() == QLatin1String("json")
                       && KelvaneSettings::spriteSheetFromFileName(absolute, false);
    if (sheet) {
        emit spriteSheetDoubleClicked(absolute);
        return;
    }
    if (createCharacterMapDialog || !kelxData || !ImageLimits::readable(absolute))
        return;
    File* file = kelxData->file(relativePath(absolute), true);
    if (!file)
        return;
    QWidget* main = window ? window : QWidget::window();
    const QPoint mapped = mapTo(main, event->pos());
    // The place is worked out by a function because it needs the editor's size. In a window 1000
    // wide, an editor 300 wide may start at 50 to 649: a click at 800 gives 649 and one at 20
    // gives 50. If the editor is too large to fit, the outer qMax wins and it starts at 50.
    editFile(main, file, mapped, [main, mapped](const QWidget* editor) {
        const int x = qMax(50, qMin(mapped.x(), main->width() - 51 - editor->width()));
        const int y = qMax(50, qMin(mapped.y(), main->height() - 51 - editor->height()));
        return main->pos() + QPoint(x, y);
    });
}

// Default pivots

void FileView::copyPivot()
{
    KelvaneFileModel* fileModel = model();
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // Needs exactly one selected row. Otherwise, or if the row is no image, the pivot copied
    // earlier stays.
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
    // The files are gathered first and handed over in one call, under one undo text. Folders,
    // sounds and paths without a file are left out, so a mixed selection still works.
    QVector<QPair<File*, QPointF>> pivots;
    for (const QModelIndex& row : selected) {
        if (fileModel->isDir(row))
            continue;
        File* file = kelxData->file(relativePath(fileModel->filePath(row)), true);
        if (file && file->isImage())
            pivots.append({file, copiedPivot});
    }
    DefaultPivotJob::launchForFiles(kelxData, stack, QStringLiteral("pasted file pivot points"), pivots);
}
