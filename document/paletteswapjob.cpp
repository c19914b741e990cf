/*
 * Applies a list of palettes to the images of a document, one file for each call of work(), and
 * keeps the former picture of each file it changes. The files are walked by folder and file index,
 * and the document's generation is compared at every slice to notice that its content was
 * replaced. When the walk ends the scene is told once; when the job is cancelled, abandon() puts
 * the kept pictures back and tells the scene as well.
 */
#include "document/paletteswapjob.h"

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/editorfeedback.h"

namespace {

bool isSheetFrame(File* file)
{
    Folder* folder = file->parentFolder();
    return (folder && !folder->spriteSheetName().isEmpty()) || file->fileName(false).contains(QLatin1Char('<'));
}

bool takesPaletteSwaps(File* file)
{
    // The null test must come first, as the later ones use the file.
    return file && file->isImage() && !isSheetFrame(file) && File::checkFileIndexed(file->fullPath());
}

}

PaletteSwapJob::PaletteSwapJob(KelxData* document, const QStringList& paletteNames)
    : LongJob(tr("Applying Palette Changes"), document), document(document), names(paletteNames)
{
    if (document) {
        generation = document->generation();
        for (int f = 0; f < document->folderCount(); ++f)
            if (Folder* folder = document->folder(f))
                total += folder->fileCount();
    }
    setProgress(0, total);
}

PaletteSwapJob::~PaletteSwapJob()
{
    // Done here because in the base destructor a call to abandon() would no longer reach this
    // class.
    cancel();
}

PaletteSwapJob* PaletteSwapJob::startOn(KelxData* document, const QStringList& paletteNames)
{
    if (!document)
        return nullptr;
    // Jobs are direct children of their document. Cancelling the earlier one first restores its
    // pictures, so the new job keeps the true originals and not half-applied ones.
    for (PaletteSwapJob* earlier : document->findChildren<PaletteSwapJob*>(QString(), Qt::FindDirectChildrenOnly))
        earlier->cancel();
    auto* job = new PaletteSwapJob(document, paletteNames);
    connect(job, &LongJob::ended, job, &QObject::deleteLater);
    job->start();
    EditorFeedback::current().showJob(job);
    return job;
}

bool PaletteSwapJob::recolour(KelxData* document, File* file, const QStringList& paletteNames)
{
    if (!document || !takesPaletteSwaps(file))
        return false;
    file->setPixmap(document->paletteChanges.applyPaletteChanges(file->fullPath(), &paletteNames));
    return true;
}

File* PaletteSwapJob::fileAt(int folder, int file) const
{
    Folder* owner = folder < document->folderCount() ? document->folder(folder) : nullptr;
    return owner && file < owner->fileCount() ? owner->file(file) : nullptr;
}

bool PaletteSwapJob::documentKept() const
{
    return document && document->generation() == generation;
}

bool PaletteSwapJob::work()
{
    // The failure leads to abandon(), which finds the document gone or changed as well and
    // restores nothing.
    if (!documentKept()) {
        failWith(tr("The project was closed while its palettes were applied."));
        return false;
    }
    // A file per slice; files are found by position, as the loop runs between slices.
    while (folderIndex < document->folderCount()) {
        // Passes over null, empty and finished folders: with 0 and 2 files in the first two, the
        // walk stops at folder 1, file 0.
        Folder* folder = document->folder(folderIndex);
        if (folder && fileIndex < folder->fileCount())
            break;
        ++folderIndex;
        fileIndex = 0;
    }
    if (folderIndex >= document->folderCount()) {
        setProgress(total, total);
        emit document->sceneChanged(true, false, true, false);
        return false;
    }
    File* file = fileAt(folderIndex, fileIndex);
    // Taken before recolour() replaces it.
    const QPixmap before = file ? file->pixmap() : QPixmap();
    if (recolour(document, file, names))
        originals.append({folderIndex, fileIndex, file, before});
    ++fileIndex;
    // The total was counted at construction, so files added since could push the count past it: a
    // fourth file of 3 still shows 3 of 3.
    setProgress(qMin(++done, total), total);
    return true;
}

void PaletteSwapJob::abandon()
{
    if (!documentKept() || originals.isEmpty())
        return;
    // A position may hold another file by now, so a picture goes back only where the same file
    // still stands. The kept owner is only compared, never followed, as it may have been deleted.
    for (const Original& original : qAsConst(originals))
        if (File* file = fileAt(original.folder, original.file); file == original.owner)
            file->setPixmap(original.pixmap);
    originals.clear();
    emit document->sceneChanged(true, false, true, false);
}
