/*
 * Shows the palette folder as a tree and keeps an entity's paletteSwaps equal to the selected
 * files. A click toggles a row, onSelectionChanged corrects the selection to the folder rules, and
 * refreshCurrentEntityToSelection rebuilds the list and applies it. The opposite way,
 * refreshSelectionToCurrentEntity selects rows from the list, with refreshingSelection set so that
 * nothing is written back. Each directory load restores the selection again, hides background
 * images and rewrites sub-folder files from their template.
 */
#include "charmaps/ui/paletteview.h"

#include <QDebug>
#include <QDir>
#include <QFileSystemModel>
#include <QImageWriter>
#include <QMouseEvent>
#include <QStandardItemModel>

#include "charmaps/ui/paletteviewiconprovider.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

namespace {

const QString BACKGROUND = QStringLiteral("_bg.png");
const QString TEMPLATE = QStringLiteral("_replacementImage.png");

// The highest colour index the picture uses; -1 for none.
int highestIndex(const QImage& image)
{
    // Each pixel is read as one byte, so the image must be 8-bit indexed, which the caller checks
    // first. Pixels 0, 3 and 2 give 3.
    int highest = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            highest = qMax(highest, int(line[x]));
    }
    return highest;
}

// Saves the picture over path, a file of the project folder; the reason when it is not saved.
QString saveImage(const QImage& image, const QString& path, const QString& projectFolder)
{
    SafeFileWriter writer;
    if (!writer.openInside(path, projectFolder))
        return writer.errorString();
    // The image format follows the file's suffix, so a rewritten file keeps its type.
    QImageWriter imageWriter(writer.device(), QFileInfo(path).suffix().toLatin1());
    if (!imageWriter.write(image)) {
        writer.cancel();
        // A failed write to the file also makes the image writer fail, so the file writer's reason
        // is preferred when it has one.
        return writer.failed() ? writer.errorString() : imageWriter.errorString();
    }
    return writer.commit() ? QString() : writer.errorString();
}

}

PaletteView::PaletteView(QWidget* parent)
    : QTreeView(parent), model(new ThumbnailFileModel(this)), icons(new PaletteViewIconProvider),
      nothing(new QStandardItemModel(this))
{
    // The id is taken once: the view stays with this entity even when another becomes current.
    if (Entity* current = KelvaneSettings::currentMainEntity())
        entityId = current->id();
    setZoom(50);
    model->setThumbnailProvider(icons);
    // Must come before the selectionModel() connection below: setting a model gives the view a new
    // selection model, and a connection made earlier would listen to the old one.
    setRoot();
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &PaletteView::onSelectionChanged);
    connect(model, &QFileSystemModel::directoryLoaded, this, &PaletteView::on_model_directoryLoaded);
    refreshSelectionToCurrentEntity();
    // Hides the size, type and date columns of the file system model, leaving the name with its
    // preview.
    for (int column = 1; column <= 3; ++column)
        hideColumn(column);
}

PaletteView::~PaletteView()
{
    // The model's loading thread asks the provider for icons until the model is gone.
    setModel(nullptr);
    // Deleted by hand although it has a parent, so that it is gone before the icon provider it
    // uses.
    delete model;
    delete icons;
}

Entity* PaletteView::entity() const
{
    KelxData* document = KelvaneSettings::mainKelx();
    return document && entityId >= 0 ? document->entityFromId(entityId) : nullptr;
}

void PaletteView::setZoom(int size)
{
    // A size of 10 becomes 16 and 500 becomes 200; -1 leaves zoom alone and only sets the icon
    // size again.
    if (size != -1)
        zoom = qBound(16, size, 200);
    setIconSize(QSize(zoom, zoom));
}

void PaletteView::setRoot()
{
    const QString folder = KelvaneSettings::filePath() + QStringLiteral("_palettes/");
    // With an empty project path the folder would be a relative "_palettes/", looked up in the
    // working directory, so that case counts as not found.
    folderFound = !KelvaneSettings::filePath().isEmpty() && QFileInfo(folder).isDir();
    if (!folderFound) {
        // Without the folder the model would list the file system's root.
        setModel(nothing);
        return;
    }
    // The call is qualified because the member named model hides the base class's function.
    if (QTreeView::model() != model)
        setModel(model);
    model->setRootPath(folder);
    setRootIndex(model->index(folder));
}

QString PaletteView::relativePath(const QString& path) const
{
    // The extra 1 drops the slash after the root. With root "/p/_palettes" (12 characters) and
    // path "/p/_palettes/warm/a.png" (23), the last 10 characters remain: "warm/a.png". The path
    // must lie below the root.
    return path.right(path.size() - model->rootPath().size() - 1);
}

void PaletteView::refreshSelectionToCurrentEntity()
{
    Entity* current = entity();
    if (!current || !folderFound)
        return;
    // Each select() below emits selectionChanged. Without the flag, the handler would overwrite
    // the entity's list with a selection that is only partly restored.
    refreshingSelection = true;
    const QStringList names = current->paletteSwaps;
    for (const QString& name : names) {
        const QModelIndex index = model->index(model->rootPath() + QLatin1Char('/') + name);
        // Select adds to what is selected already, so this can run again after every directory
        // load.
        if (index.isValid())
            selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    refreshingSelection = false;
}

void PaletteView::refreshCurrentEntityToSelection(bool currentInstanceOnly)
{
    Entity* current = entity();
    KelxData* document = KelvaneSettings::mainKelx();
    if (!current || !document || !folderFound)
        return;
    // The list is rebuilt from nothing, so a name without a selected row drops out. Names are
    // relative to the palette folder, the form refreshSelectionToCurrentEntity looks up.
    current->paletteSwaps.clear();
    for (const QModelIndex& row : selectionModel()->selectedRows(0)) {
        const QString name = relativePath(model->filePath(row));
        if (!current->paletteSwaps.contains(name))
            current->paletteSwaps.append(name);
    }
    document->applyPaletteSwaps(&current->paletteSwaps, currentInstanceOnly);
}

void PaletteView::onSelectionChanged(QItemSelection selected, QItemSelection)
{
    if (!folderFound)
        return;
    KelxData* document = KelvaneSettings::mainKelx();
    const QString root = model->rootPath();
    for (const QItemSelectionRange& range : selected) {
        for (const QModelIndex& index : range.indexes()) {
            if (model->isDir(index)) {
                // Deselecting emits selectionChanged again, so this handler runs nested with
                // nothing newly selected and writes the list. The outer call writes it once more
                // at its end, when the selection is final.
                selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
                continue;
            }
            // A selected row arrives with one index per column; the first one stands for the file.
            if (index.column() != 0)
                continue;
            const QModelIndex parent = index.parent();
            // Files directly in the root skip this step and so combine. In a sub-folder, selecting
            // "warm/b.png" deselects "warm/a.png".
            if (model->filePath(parent) != root) {
                for (int row = 0; row < model->rowCount(parent); ++row) {
                    const QModelIndex other = model->index(row, 0, parent);
                    if (other != index && selectionModel()->isSelected(other))
                        selectionModel()->select(other, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
                }
            }
            if (document)
                document->paletteChanges.addPaletteChange(relativePath(model->filePath(index)));
        }
    }
    if (!refreshingSelection)
        refreshCurrentEntityToSelection(true);
}

void PaletteView::on_model_directoryLoaded(QString)
{
    if (!folderFound)
        return;
    refreshSelectionToCurrentEntity();
    const QModelIndex root = rootIndex();
    QStringList failed;
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (!model->isDir(index)) {
            if (index.data().toString() == BACKGROUND)
                setRowHidden(row, root, true);
            continue;
        }
        // Works on the rows loaded so far. A sub-folder that is not listed yet has none, and gets
        // its turn when its own load is signalled.
        rewriteFromTemplate(index, &failed);
        for (int inner = 0; inner < model->rowCount(index); ++inner) {
            if (model->index(inner, 0, index).data().toString() == BACKGROUND)
                setRowHidden(inner, index, true);
        }
    }
    // Each file is reported once while the window is open, not at every folder load.
    QStringList fresh;
    for (const QString& line : qAsConst(failed)) {
        if (!reported.contains(line)) {
            reported.insert(line);
            fresh << line;
        }
    }
    if (!fresh.isEmpty())
        Prompts::instance()->warning(tr("Palette previews not saved"),
                                     tr("These palette files could not be rewritten:\n%1").arg(fresh.join('\n')));
}

void PaletteView::rewriteFromTemplate(const QModelIndex& folder, QStringList* failed)
{
    const QImage pattern = ImageLimits::readImage(model->filePath(folder) + QLatin1Char('/') + TEMPLATE);
    // Only an indexed template can take another file's colours.
    if (pattern.isNull() || pattern.format() != QImage::Format_Indexed8)
        return;
    const int highest = highestIndex(pattern);
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        const QString name = index.data().toString();
        if (name == TEMPLATE || name == BACKGROUND || model->isDir(index))
            continue;
        const QString path = model->filePath(index);
        const QImage entry = ImageLimits::readImage(path);
        // The colour table must reach the highest index used. If the template uses index 5, a file
        // with 5 colours is skipped and one with 6 is taken.
        if (entry.isNull() || entry.format() != QImage::Format_Indexed8 || entry.colorCount() <= highest)
            continue;
        // Setting the colour table detaches the copy, so pattern stays unchanged for the next
        // file.
        QImage copy = pattern;
        copy.setColorTable(entry.colorTable());
        // A file that already matches is left alone; otherwise every directory load would write
        // all of them again.
        if (copy == entry)
            continue;
        qDebug() << "replaceImg found" << path;
        // A linked file or sub-folder may lead out of the project: nothing is written there.
        const QString problem = saveImage(copy, path, KelvaneSettings::filePath());
        if (!problem.isEmpty()) {
            // The path is put in front only when the message does not name it already.
            const QString shown = QDir::toNativeSeparators(path);
            failed->append(problem.contains(shown) ? problem : shown + QStringLiteral(": ") + problem);
        }
    }
}

void PaletteView::mousePressEvent(QMouseEvent* event)
{
    // The event is rebuilt with Ctrl as its only modifier, since in extended selection a
    // Ctrl-click toggles a row and keeps the others. A held Shift is dropped, so it selects no
    // range.
    QMouseEvent toggling(event->type(), event->localPos(), event->windowPos(), event->screenPos(), event->button(),
                         event->buttons(), Qt::ControlModifier, event->source());
    QTreeView::mousePressEvent(&toggling);
    // Qt looks at the original event to decide whether the parent gets it, so the answer is copied
    // back.
    event->setAccepted(toggling.isAccepted());
}

// Left empty so that dragging with the button down neither selects further rows nor starts a drag.
void PaletteView::mouseMoveEvent(QMouseEvent*) {}

void PaletteView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // A usual wheel notch is 120 units, which makes 8 pixels: zoom goes from 50 to 58. setZoom
        // keeps the limits.
        setZoom(zoom + event->angleDelta().y() / 15);
        event->accept();
        return;
    }
    QTreeView::wheelEvent(event);
}

void PaletteView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Tells the model that this row is visible, as previews are made only for rows that show.
    model->rowShown(index);
    QStyleOptionViewItem copy(option);
    // Rows are drawn as in an active window and with a transparent highlight in every colour
    // group, so a selection does not tint the preview.
    copy.state |= QStyle::State_Active;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        copy.palette.setBrush(group, QPalette::Highlight, Qt::transparent);
    QTreeView::drawRow(painter, copy, index);
}
