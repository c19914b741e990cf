/*
 * Lists a loaded sheet's frames under a ".." row, grouped by folder. setSpriteSheet builds the
 * rows, and each frame row keeps the frame's full name as its text. filePathFromIndex joins that
 * name to the sheet's name, and the menu, the drag and the editor use the resulting path to get
 * the File from the main document. While createCharacterMapDialog is set, right presses go to that
 * dialog instead and double clicks do nothing.
 */
#include "panels/spritesheetlistview.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStandardItemModel>

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "packing/jsonspritesheet.h"
#include "panels/imagereplacementtarget.h"

namespace {

// Set on folder rows only; the ".." row lacks it and is told apart by its text.
const int DirectoryRole = Qt::UserRole + 1;

}

SpriteSheetListView::SpriteSheetListView(QWidget* parent) : ImageListView(parent)
{
    frames = new QStandardItemModel(this);
    setModel(frames);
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

KelxData* SpriteSheetListView::shownDocument() const
{
    return kelxData();
}

bool SpriteSheetListView::isDirectory(const QModelIndex& index) const
{
    return index.data(DirectoryRole).toBool();
}

bool SpriteSheetListView::isParentRow(const QModelIndex& index) const
{
    return index.isValid() && !index.parent().isValid() && index.data(Qt::DisplayRole).toString() == QLatin1String("..");
}

// Frame "walk/1.png" of sheet "hero.json" gives "<hero.json>/walk/1.png". The row's text already
// holds the folder, so the parent row is not needed.
QString SpriteSheetListView::filePathFromIndex(const QModelIndex& index) const
{
    return QLatin1Char('<') + spriteSheetFileName + QStringLiteral(">/") + index.data(Qt::DisplayRole).toString();
}

bool SpriteSheetListView::isFolderRow(const QModelIndex& index) const
{
    return isDirectory(index) || isParentRow(index);
}

QString SpriteSheetListView::rowPath(const QModelIndex& index) const
{
    return isFolderRow(index) ? QString() : filePathFromIndex(index);
}

// Finds the top-level row for the part before the last slash: "a/b/1.png" belongs to one row
// "a/b", not to nested ones. Names without a slash go to the root, as do those whose folder has no
// row when create is false.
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
        // Set after the rows because clear() removes the header labels too.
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

void SpriteSheetListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (createCharacterMapDialog) {
        // The ".." row is no frame and is not handed on.
        if (event->button() == Qt::RightButton && index.isValid() && !isParentRow(index))
            createCharacterMapDialog->attemptToReplaceActiveImage(filePathFromIndex(index), isDirectory(index));
        // The tree view still gets the press, so rows are selected as usual in this mode.
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    KelxData* document = kelxData();
    // A right press that finds no frame or no document ends here, without a menu and without
    // reaching the tree view.
    if (!index.isValid() || isFolderRow(index) || !document)
        return;
    const QString path = filePathFromIndex(index);
    showImageMenu(path, document->file(path, true), event->globalPos());
}

// Sets *file only when the frame has a picture; otherwise the caller's pointer is left as it was
// and the returned pixmap is null.
QPixmap SpriteSheetListView::dragSource(const QModelIndex& index, File** file) const
{
    KelxData* document = kelxData();
    JsonSpriteSheet* sheet = KelvaneSettings::spriteSheetFromFileName(spriteSheetFileName, false);
    if (!index.isValid() || !sheet || !document || isFolderRow(index))
        return QPixmap();
    const QPixmap picture = sheet->pixmapFromFileName(index.data(Qt::DisplayRole).toString());
    if (!picture.isNull())
        *file = document->file(filePathFromIndex(index), true);
    return picture;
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
        // The base class emits doubleClicked, which leads to on_doubleClicked and the signal to go
        // back.
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    KelxData* document = kelxData();
    if (!document || isDirectory(index))
        return;
    const QString path = document->validatePath(filePathFromIndex(index), true);
    // Paths without one of these endings leave file null, and no editor opens.
    const bool image = path.contains(QLatin1String(".png")) || path.contains(QLatin1String(".jpg"))
                       || path.contains(QLatin1String(".jpeg"));
    File* file = image ? document->file(path, true) : nullptr;
    if (!file)
        return;
    const QPoint cursor = event->globalPos();
    // The member named window hides QWidget's method, hence the qualified call for the fallback.
    const QWidget* main = window ? window : QWidget::window();
    editFile(nullptr, file, cursor, [main, cursor](const QWidget* editor) {
        // With a main window 1000 wide and an editor 300 wide, a cursor at 800 gives 649, one at
        // 600 is kept and one at 20 gives 50.
        const int x = cursor.x() <= 49 ? 50 : qMin(cursor.x(), main->width() - editor->width() - 51);
        const int y = cursor.y() <= 49 ? 50 : qMin(cursor.y(), main->height() - editor->height() - 51);
        return QPoint(x, y);
    });
}
