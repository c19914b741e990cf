#ifndef EXPORTTIMING_H
#define EXPORTTIMING_H

#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// The arithmetic of an image export: frame timing, sheet tiles, GIF delays, the size a
// frame is rendered at and the names of the files written.
class ExportTiming
{
public:
    // The largest image count and interval the dialog's fields take.
    enum { MaximumField = 650000000 };

    struct Frames
    {
        int images = 1;
        int interval = 1;
        double fps = 0.0;
    };

    // The other two frame fields when one of them decides, for an animation of length ms;
    // every value is clamped as its field clamps it.
    static Frames fromInterval(int length, int interval);
    static Frames fromImages(int length, int images);
    static Frames fromFps(int length, double fps);
    // "trimming N ms" for the end of the animation that no image reaches; empty when none.
    static QString leftoverText(int length, int interval);

    // frames / tiles rounded up; 0 for no tiles.
    static int otherTiles(int tiles, int frames);

    // A GIF frame shown from startMs to endMs, in hundredths of a second: the difference of
    // the two rounded times, so that rounding never adds up over a run of frames.
    static int gifDelay(int startMs, int endMs);
    // The shortest GIF frame, in ms, that browsers and most viewers play as long as it says:
    // they play a delay under 2 hundredths as 10.
    enum { GifShortestFrame = 20 };
    // The step of a GIF's time-step walk for the interval asked: never below the shortest
    // frame (an interval that takes no frame stays as it is).
    static int gifInterval(int interval);
    // Where the output of a time-step walk ends: after its frames, or at the length when the
    // walk reaches it or only the leftover shorter than an interval is past its frames.
    static int walkedEnd(int length, int interval, int frameCount);
    // The frames of a time-step GIF and their times: every gifInterval() ms over the time the
    // walk's frames start in, kept as gifFrameTimes() keeps them with the last one ending at
    // walkedEnd().
    static int gifStepFrames(int length, int interval, int frameCount);
    static QVector<int> gifStepTimes(int length, int interval, int frameCount);
    // Of frames starting at starts (ms, rising) and the last one ending at endMs, those a GIF
    // keeps so that each lasts at least 2 hundredths from its own rounded time: a frame that
    // comes too soon after the last one kept is dropped, and the last ones that would end too
    // soon are merged into the one before.
    static QVector<int> gifFrameTimes(const QVector<int>& starts, int endMs);

    // A rectangle moved onto whole pixels for pixel-art output; both edge pixels count.
    static QRectF pixelSnapped(const QRectF& rect);
    // The image size a frame of this target comes out at (sizes truncated).
    static QSize renderedSize(const QRectF& target, bool pixelArt);
    // The image size a frame of the source box comes out at, scaled by the output
    // percentages: a sheet's cell.
    static QSize cellSize(const QRectF& box, double widthPercent, double heightPercent, bool pixelArt);

    // The largest image the export makes: the painter works in 16-bit device coordinates,
    // and an image's bytes must fit an int.
    enum { MaxImageSide = 32767 };
    static constexpr qint64 MaxImageBytes = 2147483647;
    // Whether an image of the size can be made; tells why not.
    static bool imageSizeFits(qint64 width, qint64 height, QString* why);
    // The limit as the dialog and the refusals tell it: "32767 x 32767 pixels / 2047 MB".
    static QString imageLimitText();
    // A sprite sheet is loaded again by the program's own image reader, as the atlas packer's
    // sheets are: it keeps within that reader's limit (ImageLimits), well inside the image limit.
    static bool sheetSizeFits(qint64 width, qint64 height, QString* why);
    // The reader's limit as the dialog and the refusals tell it:
    // "at most 16384 pixels a side and 256 MB".
    static QString sheetLimitText();
    // Columns and rows of a sheet of images cells within the sheet limit, as near a square
    // as may be (then the fewest blank tiles); an empty size when none fits.
    static QSize fittingSheet(int images, const QSize& cell);

    // A name from the project made safe to join into a file name: no separators, control
    // characters or "..".
    static QString safeNamePart(const QString& name);
    // base + "_" + the frame number padded to three digits + ".png".
    static QString frameFileName(const QString& base, int frame);

    // The frames the time-step walk takes: the smaller of frameCount and length / interval
    // rounded up; 0 when any of them is not positive.
    static int walkedFrames(int length, int interval, int frameCount);
    // The most bytes the compressed frames of a GIF take: at most 13 bits a pixel (12-bit
    // codes and the clear codes between them), block lengths and a colour table per frame.
    static qint64 gifBytes(qint64 frames, const QSize& frame);
    // Whether such a GIF fits budget bytes; tells why not, with the size.
    static bool gifFits(qint64 frames, const QSize& frame, qint64 budget, QString* why);

    // The output base of one animation of a batch: base_entity_animation, and _stack with
    // a character-map stack file (its name without the last suffix), all parts cleaned.
    static QString batchBaseName(const QString& base, const QString& entity, const QString& animation,
                                 const QString& stackFile);
    // Every planned name made distinct as the file system compares names: the first of
    // equal names keeps it, the others get the lowest free _2, _3 ... Each renamed entry
    // index is added to renamed.
    static QStringList distinctNames(const QStringList& names, QList<int>* renamed = nullptr,
                                     Qt::CaseSensitivity fileSystem = fileNameCase());
    // How this platform's file systems usually compare names.
    static Qt::CaseSensitivity fileNameCase();
};

#endif
