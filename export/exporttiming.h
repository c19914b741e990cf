#ifndef EXPORTTIMING_H
#define EXPORTTIMING_H

#include <QRectF>
#include <QSize>
#include <QString>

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

    // A rectangle moved onto whole pixels for pixel-art output; both edge pixels count.
    static QRectF pixelSnapped(const QRectF& rect);
    // The image size a frame of this target comes out at (sizes truncated).
    static QSize renderedSize(const QRectF& target, bool pixelArt);

    // Whether an image of the size can be made; tells why not.
    static bool imageSizeFits(qint64 width, qint64 height, QString* why);

    // A name from the project made safe to join into a file name: no separators, control
    // characters or "..".
    static QString safeNamePart(const QString& name);
    // base + "_" + the frame number padded to three digits + ".png".
    static QString frameFileName(const QString& base, int frame);
};

#endif
