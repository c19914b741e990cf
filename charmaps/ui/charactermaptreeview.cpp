/*
 * Shows a document's folders and files as a tree and edits a copy of a character map through it:
 * the first column lists the originals, the second what each is replaced by. Filling builds the
 * rows from the document and the copied map; the hide, ignore and replace actions then change the
 * selected rows and that copy together. Cells carry folder and file ids in their data roles,
 * through which a row finds its file again. Pictures still being loaded are remembered by cell and
 * drawn when the document's loader reports arrivals.
 */
#include "charmaps/ui/charactermaptreeview.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QWheelEvent>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureloader.h"
#include "document/sharedfunctions.h"

namespace {

QString projectRelativeName(File* file, const QString& projectDirectory)
{
    QString name = file->fileName(false);
    if (!projectDirectory.isEmpty())
        name.remove(projectDirectory);
    return name;
}

// Both cells of a file row get the same ids, so either of them leads back to the original file. A
// folder row carries -1 as its file id.
void setIds(QStandardItem* item, int kind, int folderId, int fileId)
{
    item->setData(kind, CharacterMapTreeView::KindRole);
    item->setData(folderId, CharacterMapTreeView::FolderIdRole);
    item->setData(fileId, CharacterMapTreeView::FileIdRole);
    item->setEditable(false);
}

// The icon is cleared as well, since the cell may have shown a replacement or the hidden sign
// before.
void showIgnored(QStandardItem* cell)
{
    cell->setText(QObject::tr("ignored"));
    cell->setIcon(QIcon());
}

// The original column shows a file's own icon, the replacement column its picture.
void showFile(QStandardItem* cell, File* file)
{
    cell->setIcon(cell->column() == 0 ? file->icon() : QIcon(file->pixmap()));
}

void showHidden(QStandardItem* cell)
{
    cell->setText(QObject::tr("hidden"));
    cell->setIcon(CharacterMapTreeView::hiddenIcon());
}

}

// Copies the map but makes no rows; those come with populateWithFolders. The resize signal is
// connected after the first setZoom, so setting the starting width does not call back into it.
CharacterMapTreeView::CharacterMapTreeView(QWidget* parent, KelxData* document, CharacterMap* map)
    : QTreeView(parent), document(document), items(new QStandardItemModel(this))
{
    if (map) {
        editedMap = *map;
        editedMapName = map->name;
    }
    setModel(items);
    setZoom(50);
    connect(header(), &QHeaderView::sectionResized, this, &CharacterMapTreeView::columnResized);
}

CharacterMapTreeView::~CharacterMapTreeView() = default;

QStandardItemModel* CharacterMapTreeView::model() const
{
    return items;
}

// Painted at the first call and kept, since a pixmap can be made only once the application object
// exists. The painter ends with the block, before the picture is handed to an icon.
QIcon CharacterMapTreeView::hiddenIcon()
{
    static QPixmap picture;
    if (picture.isNull()) {
        picture = QPixmap(32, 32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(200, 40, 40), 4));
        painter.drawEllipse(QRectF(4, 4, 24, 24));
        painter.drawLine(QPointF(8.5, 23.5), QPointF(23.5, 8.5));
    }
    return QIcon(picture);
}

QIcon CharacterMapTreeView::folderIcon()
{
    return QIcon(QStringLiteral(":/images/folder.png"));
}

void CharacterMapTreeView::populateWithFolders(KelxData* newDocument)
{
    // Null keeps the document already held, so this also serves to rebuild the rows.
    if (newDocument)
        document = newDocument;
    editedMapName.clear();
    fill(false);
}

void CharacterMapTreeView::populateWithFolders(KelxData* newDocument, CharacterMap* map)
{
    // Without a map the call changes nothing, not even the document.
    if (!map)
        return;
    editedMapName = map->name;
    document = newDocument;
    editedMap = *map;
    fill(true);
}

// Rebuilds the whole tree. Without a map every replacement cell stays at "ignored"; with one, a
// cell shows its replacement, the hidden sign for an instruction without a file, or "ignored"
// where there is no instruction.
void CharacterMapTreeView::fill(bool withMap)
{
    if (!document)
        return;
    items->clear();
    // The remembered cells went with the old rows, so the list and its connection start afresh;
    // showPicture connects again when needed.
    waiting.clear();
    disconnect(arrivals);
    items->setColumnCount(2);
    items->setHorizontalHeaderLabels({tr("Original File"), tr("Replacement File")});
    const QString projectDirectory = document->filePath();
    for (int f = 0; f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        if (!folder)
            continue;
        QStandardItem* folderRow = new QStandardItem(folderIcon(), folder->name(false));
        setIds(folderRow, FolderRow, folder->id(), -1);
        items->appendRow(folderRow);
        for (int i = 0; i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (!file)
                continue;
            QStandardItem* original = new QStandardItem(projectRelativeName(file, projectDirectory));
            QStandardItem* replacement = new QStandardItem;
            setIds(original, FileRow, folder->id(), file->id());
            setIds(replacement, FileRow, folder->id(), file->id());
            showIgnored(replacement);
            // The cells must be in the model before showPicture, which remembers a pending one by
            // its model index.
            folderRow->appendRow({original, replacement});
            showPicture(original, file);
            if (withMap) {
                if (MapInstruction* instruction = editedMap.mapFromOriginal(file->id())) {
                    if (File* target = instruction->replacement->file(false)) {
                        showPicture(replacement, target);
                        replacement->setText(target->fileName(false));
                    } else {
                        showHidden(replacement);
                    }
                }
            }
        }
    }
}

// Gives the original file of a row, whichever column the index is in. Folder rows and invalid
// indexes give null.
File* CharacterMapTreeView::fileFromIndex(QModelIndex index) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || !document)
        return nullptr;
    if (index.data(KindRole).toInt() != FileRow)
        return nullptr;
    return document->fileFromIds(index.data(FolderIdRole).toInt(), index.data(FileIdRole).toInt());
}

QStandardItem* CharacterMapTreeView::replacementCell(const QModelIndex& index) const
{
    return items->itemFromIndex(index.sibling(index.row(), 1));
}

// Ignoring removes the instruction, so the original is drawn as usual; hiding keeps an instruction
// whose replacement is an empty address.
void CharacterMapTreeView::attemptToHideActiveImages(bool ignore)
{
    for (const QModelIndex& index : selectedIndexes()) {
        // A selected row can appear once for each column; taking column 0 handles it once and
        // leaves the replacement cell to replacementCell.
        if (index.column() != 0 || index.data(KindRole).toInt() != FileRow)
            continue;
        File* original = fileFromIndex(index);
        QStandardItem* cell = replacementCell(index);
        if (!original || !cell)
            continue;
        if (ignore) {
            showIgnored(cell);
            editedMap.removeMap(original->address());
        } else {
            showHidden(cell);
            editedMap.addMap(original->address(), Address());
        }
    }
}

// A file name goes to every selected file row. A folder name works on selected folder rows
// instead, giving each file the image of the same name in that directory.
void CharacterMapTreeView::attemptToReplaceActiveImage(QString name, bool isFolder)
{
    if (!document || name.isEmpty())
        return;
    const QString projectDirectory = document->filePath();
    if (!isFolder) {
        // Images and sheet frames only: a sound or an atlas description is no replacement.
        const bool frame = !extractNameFromBrackets(name).isEmpty();
        if (!frame && !ImageLimits::readable(projectDirectory + name))
            return;
        // The document is asked for the replacement only when at least one file row would take it.
        bool anySelected = false;
        for (const QModelIndex& index : selectedIndexes())
            anySelected |= index.column() == 0 && index.data(KindRole).toInt() == FileRow;
        if (!anySelected)
            return;
        File* replacement = document->file(name, true);
        if (!replacement || !replacement->isImage())
            return;
        for (const QModelIndex& index : selectedIndexes()) {
            if (index.column() != 0 || index.data(KindRole).toInt() != FileRow)
                continue;
            File* original = fileFromIndex(index);
            QStandardItem* cell = replacementCell(index);
            if (!original || !cell)
                continue;
            cell->setText(name);
            showPicture(cell, replacement);
            editedMap.addMap(original->address(), replacement->address());
        }
        return;
    }

    QString directory = name;
    // Cleans the path in place; one that is refused or comes out empty ends the call before the
    // disk is read.
    if (!KelxData::cleanRelativePath(&directory) || directory.isEmpty())
        return;
    const QStringList entries = directoryEntries(directory);
    if (entries.isEmpty())
        return;
    for (const QModelIndex& index : selectedIndexes()) {
        if (index.column() != 0 || index.data(KindRole).toInt() != FolderRow)
            continue;
        Folder* folder = document->folder(index.data(Qt::DisplayRole).toString());
        if (!folder)
            continue;
        // Names are compared without the folder: in folder "body", the file "body/arm.png" becomes
        // "arm.png" and, for directory "alt", is matched with "alt/arm.png". Files without a
        // counterpart keep the replacement they had.
        const QString prefix = folder->name(false) + QLatin1Char('/');
        for (const QString& entry : entries) {
            for (int j = 0; j < folder->fileCount(); ++j) {
                File* file = folder->file(j);
                if (!file)
                    continue;
                QString own = file->fileName(false);
                if (own.startsWith(prefix))
                    own = own.mid(prefix.size());
                if (own != entry)
                    continue;
                const QString path = directory + QLatin1Char('/') + entry;
                // Read from the header of regular files only: a pipe named like the image is never opened.
                if (!ImageLimits::readable(projectDirectory + path))
                    continue;
                File* replacement = document->file(path, true);
                QStandardItem* cell = items->itemFromIndex(items->index(j, 1, index));
                // Cell and instruction are changed only after all three checks, so a failed lookup
                // leaves both as they were.
                if (!replacement || !replacement->isImage() || !cell)
                    continue;
                cell->setText(entry);
                showPicture(cell, replacement);
                editedMap.addMap(file->address(), replacement->address());
            }
        }
    }
}

// Shows what the file has now and, if its picture is still loading, notes the cell for later. The
// persistent index follows the cell when rows move and turns invalid when it is removed. However
// many cells wait, one connection serves them all.
void CharacterMapTreeView::showPicture(QStandardItem* cell, File* file)
{
    showFile(cell, file);
    if (!file->picturePending())
        return;
    const QPersistentModelIndex index(cell->index());
    if (!waiting.contains(index))
        waiting.append(index);
    KelxData* owner = file->model();
    if (owner && !arrivals)
        arrivals = connect(owner->pictureLoader(), &PictureLoader::picturesArrived, this,
                           &CharacterMapTreeView::showArrivedPictures);
}

// Answers what a cell should show at this moment, by the edited map and not by what was asked for
// when the cell began to wait. Null means hidden, ignored or gone.
File* CharacterMapTreeView::pictured(const QModelIndex& cell)
{
    File* original = fileFromIndex(cell);
    if (!original || cell.column() == 0)
        return original;
    MapInstruction* instruction = editedMap.mapFromOriginal(original->id());
    return instruction ? instruction->replacement->file(false) : nullptr;
}

void CharacterMapTreeView::showArrivedPictures()
{
    // The index advances only past cells still pending, because removal moves the next one into
    // the same place. Of three with the second arrived, i goes from 0 to 1, the second is removed,
    // and the third is then looked at as 1.
    for (int i = 0; i < waiting.size();) {
        QStandardItem* cell = items->itemFromIndex(waiting.at(i));
        File* file = cell ? pictured(waiting.at(i)) : nullptr;
        if (file && file->picturePending()) {
            ++i;
            continue;
        }
        // Arrived, or the cell shows something else now (hidden, ignored, gone).
        if (file)
            showFile(cell, file);
        waiting.removeAt(i);
    }
    // With nothing left to wait for, later arrivals need no call; the ended connection tests as
    // false, so showPicture can make a new one.
    if (waiting.isEmpty())
        disconnect(arrivals);
}

// Prefers the rows of the file browser's model when one is set. That model lists folders in the
// background, so fetchMore may add nothing before the rows are read; an empty answer falls back to
// the directory itself.
QStringList CharacterMapTreeView::directoryEntries(const QString& relativeDirectory) const
{
    const QString absolute = QDir::cleanPath(document->filePath() + relativeDirectory);
    QStringList entries;
    if (fileModel) {
        const QModelIndex parent = fileModel->index(absolute);
        if (parent.isValid()) {
            if (fileModel->canFetchMore(parent))
                fileModel->fetchMore(parent);
            for (int row = 0; row < fileModel->rowCount(parent); ++row)
                entries << fileModel->index(row, 0, parent).data(Qt::DisplayRole).toString();
        }
    }
    // The browser may not have listed the folder yet: the disk answers then.
    if (entries.isEmpty())
        entries = QDir(absolute).entryList(QDir::Files, QDir::Name);
    return entries;
}

// Sets the icon size, kept within 16 to 200, and fits the first column to it; -1 keeps the current
// size.
void CharacterMapTreeView::setZoom(int size)
{
    const int width = columnWidth(0);
    // Taken before zoom changes, to tell whether the column still has the width the old zoom gave
    // it. With an indentation of 20, zoom 50 gives 90: a column at 90 follows to 74 for zoom 34,
    // while one widened to 300 stays at 300.
    const int followed = zoom + 2 * indentation();
    if (size != -1)
        zoom = qBound(16, size, 200);
    const int target = zoom + 2 * indentation();
    if (width == followed)
        setColumnWidth(0, target);
    else
        setColumnWidth(0, qMax(target, columnWidth(0)));
    setIconSize(QSize(zoom, zoom));
}

// Applying the same zoom again keeps the first column from getting narrower than its icons need.
// Widening it back sends this signal once more, but the width then equals the target, so the calls
// end there.
void CharacterMapTreeView::columnResized(int, int, int)
{
    setZoom(zoom);
}

void CharacterMapTreeView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // A usual wheel notch of 120 changes the size by 8.
        setZoom(zoom + event->angleDelta().y() / 15);
        event->accept();
        return;
    }
    QTreeView::wheelEvent(event);
}

// Rows are drawn as active even when the view has no focus, and the highlight is transparent in
// all colour groups, so a selected row gets no fill from it. The option is const, hence the copy.
void CharacterMapTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem copy(option);
    copy.state |= QStyle::State_Active;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        copy.palette.setBrush(group, QPalette::Highlight, Qt::transparent);
    QTreeView::drawRow(painter, copy, index);
}
