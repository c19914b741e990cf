#ifndef GIFFRAMEWRITER_H
#define GIFFRAMEWRITER_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

class SafeFileWriter;

// Builds an animated GIF one frame at a time. Each frame is reduced to a palette of its own
// and compressed by the image library as it comes, so only the compressed frames are held,
// never full-colour ones, and the library works on one frame at a time. Every frame is
// disposed to the background and the animation loops.
class GifFrameWriter
{
public:
    // The largest frame, in pixels, the image library holds in its memory (a frame and
    // the copy it reduces to a palette) without spilling to disk or failing.
    static qint64 framePixelLimit();
    // Whether a frame of this size can be added; tells why not.
    static bool frameFits(const QSize& size, QString* why);

    // Adds a frame shown from startMs; false, with the reason, when it cannot be encoded.
    bool addFrame(const QImage& image, int startMs, QString* why);
    int frameCount() const { return frames.size(); }
    // Bytes held by the frames added so far.
    qint64 heldBytes() const { return held; }

    // Writes the whole GIF into file, the last frame shown until endMs. Each delay is the
    // difference of the rounded times, so that rounding never adds up over a run of frames.
    bool write(SafeFileWriter* file, int endMs) const;

private:
    struct Frame
    {
        // The image descriptor, its colour table and the compressed pixels.
        QByteArray image;
        QSize size;
        int start = 0;
        bool transparent = false;
        unsigned char transparentIndex = 0;
    };

    static bool parseSingleFrame(const QByteArray& gif, Frame* frame);

    QVector<Frame> frames;
    qint64 held = 0;
};

#endif
