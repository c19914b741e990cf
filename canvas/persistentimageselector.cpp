/*
 * Shows a one-row strip of thumbnails for a canvas object, previews the hovered image on it and
 * records the choice as one undo step. populate() binds the strip to the object and fills it from
 * the object's keyed images or from the image's folder. setCell() previews through show(),
 * initiateSelfDestruct() commits, and checkForMouseOut() fades the strip until fakeDestroy() hides
 * it. startFilePath holds the committed image and the object's previewFilePath the previewed one,
 * so a difference means a pending choice. uniqueImages and the table columns share one index and
 * must change together.
 */
#include "canvas/persistentimageselector.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

#include "canvas/canvasitems.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/imagestripsourceform.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

const int THUMB = 50;

// Entries with this character go to frameThumbnail() and bypass the thumbnail cache.
bool isFrameEntry(const QString& entry)
{
    return entry.contains(QLatin1Char('<'));
}

// A sheet frame cut from its loaded sheet and shrunk. Null for one that does not load.
QPixmap frameThumbnail(const QString& entry)
{
    const QPixmap frame = KelvaneSettings::pixmapFromFileName(entry);
    // Small frames are not enlarged: 40 by 30 stays as it is, while 200 by 100 becomes 50 by 25.
    if (frame.isNull() || (frame.width() <= THUMB && frame.height() <= THUMB))
        return frame;
    return frame.scaled(THUMB, THUMB, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}

PersistentImageSelector::PersistentImageSelector(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("tableWidget"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMaximumHeight(THUMB);
    // Without tracking, cellEntered would be emitted only while a button is pressed over the
    // table.
    setMouseTracking(true);
    setLineWidth(1);
    setMidLineWidth(0);
    setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setIconSize(QSize(THUMB, THUMB));
    setGridStyle(Qt::DashLine);
    setRowCount(1);
    // Hidden headers still set the size of the cells, so both are needed for square ones.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setDefaultSectionSize(THUMB);
        header->setMinimumSectionSize(THUMB);
        header->setHighlightSections(false);
    }
    connect(this, &QTableWidget::cellEntered, this, &PersistentImageSelector::setCell);
    checkTimer = new QTimer(this);
    checkTimer->setInterval(16);
    connect(checkTimer, &QTimer::timeout, this, &PersistentImageSelector::checkForMouseOut);
    setThumbnailMaker([](const QString& path, const std::atomic<bool>* cancelled) {
        return ImageLimits::readThumbnail(path, THUMB, cancelled);
    });
    // The poll runs only while the strip is shown.
    connect(checkTimer, &QTimer::timeout, this, [this]() {
        // Slots run in the order they were connected, so the tick on which checkForMouseOut()
        // hides the strip also stops the timer. populate() starts it again.
        if (!proxyWidget || !proxyWidget->isVisible())
            checkTimer->stop();
    });
}

void PersistentImageSelector::setup(KelvaneCanvasScene*, QGraphicsProxyWidget* proxy, BoneInheritanceSelector*)
{
    proxyWidget = proxy;
}

KelvaneCanvasScene* PersistentImageSelector::canvas()
{
    return EditorContext::mainScene;
}

KelxData* PersistentImageSelector::document()
{
    KelvaneCanvasScene* scene = canvas();
    return scene ? scene->model() : nullptr;
}

// A new maker gets a new cache. Deleting the old one also ends its connection to thumbnailReady().
// The constructor makes the first call, so thumbnails must be null by then.
void PersistentImageSelector::setThumbnailMaker(ThumbnailCache::Maker maker)
{
    delete thumbnails;
    thumbnails = new ThumbnailCache(std::move(maker), this);
    connect(thumbnails, &ThumbnailCache::ready, this, &PersistentImageSelector::thumbnailReady);
}

// Resolves the bound object afresh on each call. It returns null once fakeDestroy() has cleared
// the address, and callers use that as the sign that the strip is closed.
ObjectGraphicsProxy* PersistentImageSelector::objectItem() const
{
    KelvaneModelItem* node = item.cachedNode();
    return node ? CanvasItems::graphicsProxy(node) : nullptr;
}

// Turns a full path into the project's own name for the file. With the project at "/art/",
// "/art/hero/arm.png" is looked up as "hero/arm.png"; an entry outside that path is looked up
// unchanged.
File* PersistentImageSelector::fileForEntry(const QString& entry)
{
    KelxData* project = document();
    if (!project || entry.isEmpty())
        return nullptr;
    QString name = entry;
    if (!project->filePath().isEmpty() && name.startsWith(project->filePath()))
        name = name.mid(project->filePath().size());
    return project->file(name, true);
}

// Keeps the trailing slash, so that a file name can be appended directly: "/art/hero/arm.png"
// gives "/art/hero/". A path without a slash gives an empty string, which the callers take as no
// folder.
QString PersistentImageSelector::startFolder() const
{
    const int slash = startFilePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : startFilePath.left(slash + 1);
}

// The preview path is set even when the entry resolves to no file. The object then keeps its
// picture, and initiateSelfDestruct() looks the entry up again before it commits. The target must
// not be null.
void PersistentImageSelector::show(ObjectGraphicsProxy* target, const QString& entry)
{
    target->previewFilePath = entry;
    File* file = fileForEntry(entry);
    if (!file)
        return;
    target->refreshToFileInfo(FileInfo(file));
    if (KelvaneCanvasScene* scene = canvas())
        scene->refreshTransformBox(false);
}

// A refill keeps the bound object, the start image and the fade state and only rebuilds the cells.
// A first fill sets all of these and chooses the source: 0 for the folder, 1 for the object's
// keyed images.
void PersistentImageSelector::populate(ObjectGraphicsProxy* target, int x, int y, bool refill)
{
    if (!target)
        return;
    popupX = x;
    popupY = y;
    if (!refill) {
        item = Address();
        item.setDirectPointer(target, false);
        if (proxyWidget)
            proxyWidget->show();
        checkTimer->start();
        KelxData* project = document();
        File* shown = target->currentFileInfo.file(false);
        startFilePath = project && shown ? project->filePath() + shown->fileName(false) : QString();
        target->previewFilePath = startFilePath;
        selfDestructing = false;
        fadeOpacity = 0.6;
        if (proxyWidget) {
            proxyWidget->setOpacity(0.6);
            // Sends the scene's mouse events to the strip, including the release that commits the
            // choice. fakeDestroy() gives the grab back.
            proxyWidget->grabMouse();
        }
        // Both checks read item and startFilePath, so they must come after these are set.
        const bool objectAvailable = hasMorePersistents();
        const bool folderAvailable = hasMoreFiles();
        // Falls back to the other source when the preferred one offers no choice. With source 0, a
        // folder of one entry and two keyed images, source becomes 1; if neither offers a choice
        // it becomes -1.
        if (source == 0 && !folderAvailable)
            source = objectAvailable ? 1 : -1;
        else if (source == 1 && !objectAvailable)
            source = folderAvailable ? 0 : -1;
        if (source < 0) {
            // Put back to a valid source, so that the next populate() can test both again.
            source = 0;
            fakeDestroy();
            return;
        }
        if (sourceForm)
            sourceForm->refresh(folderAvailable, objectAvailable);
    }
    if (source == 1)
        populateWithPersistents();
    else
        populateWithFiles();
    fitAndPlace();
}

// Sizes the strip to its columns and centres it on popupX. Must run again whenever the number of
// columns changes.
void PersistentImageSelector::fitAndPlace()
{
    const int width = columnCount() * THUMB;
    if (sourceForm) {
        const QSize size(width, (sourceForm->groupBox ? sourceForm->groupBox->height() : 0) + 60);
        sourceForm->setMaximumSize(size);
        sourceForm->setFixedSize(size);
    }
    setMaximumSize(width, THUMB);
    setFixedSize(width, THUMB);
    if (proxyWidget) {
        KelvaneCanvasScene* scene = canvas();
        const double zoom = scene && scene->zoom() > 0 ? scene->zoom() : 1.0;
        // The width is scaled by the zoom before it is halved: 4 columns are 200 wide, and at zoom
        // 2 the left edge lies 200 / 2 * 0.5 = 50 to the left of popupX.
        proxyWidget->setPos(popupX - width / zoom * 0.5, popupY);
    }
}

// Drops a pending preview by showing the start image first, then refills the strip at the same
// place.
void PersistentImageSelector::repopulate()
{
    ObjectGraphicsProxy* target = objectItem();
    if (!target)
        return;
    show(target, startFilePath);
    populate(target, int(popupX), int(popupY), true);
}

// Collects the distinct images keyed for the object in the entity's animations, in the order they
// are met. A positive enough ends the search at that many; 0 collects them all.
QVector<QString> PersistentImageSelector::persistentPaths(int enough)
{
    QVector<QString> paths;
    KelvaneCanvasScene* scene = canvas();
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    Entity* entity = instance ? instance->entity() : nullptr;
    ObjectGraphicsProxy* target = objectItem();
    Object* object = target ? target->object() : nullptr;
    KelxData* project = document();
    if (!entity || !object || !project)
        return paths;
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* animation = entity->animation(a);
        Timeline* timeline = animation ? animation->timelineFromObjectId(object->id()) : nullptr;
        for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
            File* file = timeline->key(k) ? timeline->key(k)->fileInfo().file(false) : nullptr;
            if (!file)
                continue;
            const QString path = project->filePath() + file->fileName(false);
            if (!paths.contains(path))
                paths << path;
            if (enough > 0 && paths.size() >= enough)
                return paths;
        }
    }
    return paths;
}

bool PersistentImageSelector::hasMorePersistents()
{
    // Two distinct images already make a choice, so the search need not go further.
    return persistentPaths(2).size() >= 2;
}

bool PersistentImageSelector::hasMoreFiles()
{
    const QString folder = startFolder();
    if (folder.isEmpty())
        return false;
    const QDir directory(folder);
    // More than one, because the current image normally is an entry of the folder itself.
    // Sub-folders and other files count here too, so populateWithFiles() checks again after
    // filtering.
    return directory.exists() && directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() > 1;
}

void PersistentImageSelector::addFilesFromFolderToUniqueImages()
{
    const QString folder = startFolder();
    if (folder.isEmpty())
        return;
    const QDir directory(folder);
    for (const QString& name : directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder + name;
        if (!uniqueImages.contains(path))
            uniqueImages << path;
    }
}

void PersistentImageSelector::populateWithPersistents()
{
    clear();
    uniqueImages.clear();
    KelvaneCanvasScene* scene = canvas();
    if (!objectItem() || !scene || !scene->entityInstance(-1))
        return;
    uniqueImages = persistentPaths(0);
    // Hides the strip and unbinds the object, but filling goes on, so the columns still match
    // uniqueImages.
    if (uniqueImages.size() < 2)
        fakeDestroy();
    if (uniqueImages.isEmpty()) {
        setColumnCount(0);
        return;
    }
    std::sort(uniqueImages.begin(), uniqueImages.end());
    setColumnCount(uniqueImages.size());
    for (int i = 0; i < uniqueImages.size(); ++i)
        fillCell(i);
}

void PersistentImageSelector::populateWithFiles()
{
    if (!objectItem())
        return;
    clear();
    uniqueImages.clear();
    addFilesFromFolderToUniqueImages();
    if (uniqueImages.size() < 2)
        fakeDestroy();
    // What is no picture (sub-folders, pipes, other files) drops out on its header, unopened
    // unless it is a regular file; a picture whose thumbnail cannot be made drops out later.
    uniqueImages.erase(std::remove_if(uniqueImages.begin(), uniqueImages.end(),
                                      [](const QString& path) {
                                          return !QFileInfo(path).isFile() || !ImageLimits::acceptable(path);
                                      }),
                       uniqueImages.end());
    std::sort(uniqueImages.begin(), uniqueImages.end());
    setColumnCount(uniqueImages.size());
    // The index moves on only when the column was kept. If the second of three images is dropped,
    // the third slides to index 1 and is handled next.
    for (int i = 0; i < uniqueImages.size();) {
        if (fillCell(i))
            ++i;
    }
    if (columnCount() <= 1)
        fakeDestroy();
}

// Returns false only when the column has been removed, which tells the caller to try the same
// index again. True can also mean a cell left without an item, which setCell() ignores.
bool PersistentImageSelector::fillCell(int column)
{
    const QString entry = uniqueImages.at(column);
    QIcon icon;
    if (isFrameEntry(entry)) {
        const QPixmap frame = frameThumbnail(entry);
        if (frame.isNull())
            return true;
        icon = QIcon(frame);
    } else {
        switch (thumbnails->find(entry, &icon)) {
        case ThumbnailCache::Ready:
            break;
        case ThumbnailCache::Missing:
            // An empty cell until the thumbnail comes; it can be hovered already.
            thumbnails->request(entry);
            break;
        case ThumbnailCache::NoThumbnail:
            // populateWithPersistents() does not look at the result and always steps on, so
            // removing a column here would make it skip the next image.
            if (source == 1)
                return true;
            dropColumn(column);
            return false;
        }
    }
    setItem(0, column, new QTableWidgetItem(icon, QString()));
    setColumnWidth(column, THUMB);
    return true;
}

void PersistentImageSelector::thumbnailReady(const QString& path)
{
    // The answer can come after the strip was refilled or closed. The column is therefore found by
    // path, and a path no longer listed is ignored.
    const int column = uniqueImages.indexOf(path);
    if (column < 0 || column >= columnCount() || !objectItem())
        return;
    QIcon icon;
    switch (thumbnails->find(path, &icon)) {
    case ThumbnailCache::Ready:
        if (QTableWidgetItem* cell = QTableWidget::item(0, column))
            cell->setIcon(icon);
        else
            setItem(0, column, new QTableWidgetItem(icon, QString()));
        break;
    case ThumbnailCache::Missing:
        thumbnails->request(path);
        break;
    case ThumbnailCache::NoThumbnail:
        if (source == 1) {
            // takeItem() hands the item over to the caller, which must delete it. The empty cell
            // keeps its column but can no longer be chosen.
            delete takeItem(0, column);
            break;
        }
        dropColumn(column);
        // The strip is one cell narrower now and has to be centred again. With one picture left
        // there is nothing to choose, so it closes.
        fitAndPlace();
        if (columnCount() <= 1)
            fakeDestroy();
        break;
    }
}

void PersistentImageSelector::dropColumn(int column)
{
    uniqueImages.removeAt(column);
    removeColumn(column);
}

// Previews the entered cell on the object. The inheritance pop-up is hidden even during the fade,
// but from then on the preview stays fixed.
void PersistentImageSelector::setCell(int row, int column)
{
    setFocus(Qt::OtherFocusReason);
    ObjectGraphicsProxy* target = objectItem();
    if (!target || !QTableWidget::item(row, column))
        return;
    hideInheritancePopup();
    if (selfDestructing)
        return;
    // Hovering makes the strip more opaque, and a later fade starts from this value.
    fadeOpacity = 0.75;
    if (proxyWidget)
        proxyWidget->setOpacity(0.75);
    if (column >= uniqueImages.size())
        return;
    show(target, uniqueImages.at(column));
}

// Runs on each timer tick. The strip stays open while a button other than the left is held; with
// no button, or the left alone, it commits the preview and starts to fade.
void PersistentImageSelector::checkForMouseOut()
{
    if (!proxyWidget || !proxyWidget->isVisible())
        return;
    if (pointerInside())
        hideInheritancePopup();
    const Qt::MouseButtons buttons = InputState::mouseButtons();
    if (!selfDestructing && (buttons == Qt::NoButton || buttons == Qt::LeftButton))
        initiateSelfDestruct(true);
    if (selfDestructing) {
        // From 0.75 the opacity falls by 0.1 a tick and passes zero on the eighth, about an eighth
        // of a second at 16 ms.
        proxyWidget->setOpacity(qMax(0.0, fadeOpacity));
        fadeOpacity -= 0.1;
        if (fadeOpacity <= 0.0)
            fakeDestroy();
    } else if (fadeOpacity <= 0.0) {
        fakeDestroy();
    }
}

bool PersistentImageSelector::pointerInside() const
{
    QGraphicsScene* scene = proxyWidget ? proxyWidget->scene() : nullptr;
    if (!scene || scene->views().isEmpty())
        return false;
    QGraphicsView* view = scene->views().first();
    // Goes from screen to viewport to scene coordinates, using the scene's first view.
    const QPointF at = view->mapToScene(view->viewport()->mapFromGlobal(InputState::cursorPos()));
    return proxyWidget->sceneBoundingRect().contains(at);
}

// The strip and the inheritance pop-up never show together under the pointer.
void PersistentImageSelector::hideInheritancePopup()
{
    // Prefers the scene that holds the strip and falls back to the main canvas.
    auto* own = proxyWidget ? qobject_cast<KelvaneCanvasScene*>(proxyWidget->scene()) : nullptr;
    if (KelvaneCanvasScene* scene = own ? own : canvas())
        scene->fakeDestroyBoneInheritanceSelector();
}

void PersistentImageSelector::initiateSelfDestruct(bool commit)
{
    // Set before the checks, so the strip fades out even when there is nothing to commit.
    selfDestructing = true;
    ObjectGraphicsProxy* target = objectItem();
    KelvaneCanvasScene* scene = canvas();
    KelxData* project = document();
    if (!commit || !target || !scene || !project || target->previewFilePath == startFilePath)
        return;
    // An image that no longer resolves is not kept.
    File* file = fileForEntry(target->previewFilePath);
    QUndoStack* stack = project->undoStack();
    if (!file || !stack)
        return;
    // One macro, so a single undo takes back the whole change. The selection commands must be its
    // first and last entries.
    UndoMacroGuard step(stack, QStringLiteral("sprite '") + target->name() + QStringLiteral("' image changed"));
    stack->push(new ObjectSelectionCommand(scene, false, false, false));
    target->createUndo(false);
    // The keys made by createUndo() carry no file, so the image is changed by a separate command.
    if (TimelineKey* key = target->actualCurrentKey(true)) {
        FileInfo chosen;
        chosen.setFolderFile(file);
        stack->push(new TimeKeyFileInfoChangeCommand(*key, chosen));
    }
    target->createUndo(false);
    stack->push(new ObjectSelectionCommand(scene, true, false, false));
    step.close();
    // The key now holds what the item shows.
    startFilePath = target->previewFilePath;
}

// Hides the strip but keeps the widget for the next populate().
void PersistentImageSelector::fakeDestroy()
{
    if (proxyWidget) {
        proxyWidget->hide();
        // hide() may already have released the grab, so it is given back only if still held.
        if (proxyWidget->scene() && proxyWidget->scene()->mouseGrabberItem() == proxyWidget)
            proxyWidget->ungrabMouse();
    }
    ObjectGraphicsProxy* target = objectItem();
    // Takes back an uncommitted preview. After a commit both paths are equal and nothing changes.
    // This must happen before item is cleared, since the object is found through it.
    if (target && target->previewFilePath != startFilePath && !startFilePath.isEmpty())
        show(target, startFilePath);
    item = Address();
}

void PersistentImageSelector::mouseReleaseEvent(QMouseEvent* event)
{
    // Commits at once instead of on the next tick. The flag prevents a second commit, and the
    // timer carries out the fade.
    if (!selfDestructing)
        initiateSelfDestruct(true);
    event->accept();
}
