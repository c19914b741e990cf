#ifndef PALETTESWAPJOB_H
#define PALETTESWAPJOB_H

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include "document/longjob.h"

class File;
class KelxData;

// Recolours every image of a project with a list of palettes, a file per slice,
// and tells the scene once at the end. A cancel puts back the pictures the files
// had before the job, so the project never shows a mix of two palettes.
class PaletteSwapJob : public LongJob
{
    Q_OBJECT
public:
    PaletteSwapJob(KelxData* document, const QStringList& paletteNames);
    ~PaletteSwapJob() override;

    // Starts the recolouring of the document's images and shows its progress; a
    // recolouring of the same document still running is cancelled first.
    static PaletteSwapJob* startOn(KelxData* document, const QStringList& paletteNames);
    // Recolours one file; false for a file that keeps its picture (sheet frames,
    // sounds, missing and true-colour images).
    static bool recolour(KelxData* document, File* file, const QStringList& paletteNames);

protected:
    bool work() override;
    void abandon() override;

private:
    struct Original
    {
        int folder;
        int file;
        File* owner;
        QPixmap pixmap;
    };

    File* fileAt(int folder, int file) const;
    bool documentKept() const;

    QPointer<KelxData> document;
    QStringList names;
    QVector<Original> originals;
    int generation = 0;
    int folderIndex = 0;
    int fileIndex = 0;
    int done = 0;
    int total = 0;
};

#endif
