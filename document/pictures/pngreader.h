#ifndef PNGREADER_H
#define PNGREADER_H

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

#include <atomic>

// A PNG of any kind decoded row by row, from the file in pieces of a fixed
// size: the decode ends with the last row of the last pass, and nothing past
// it is inflated or read but the rest of the piece it was in. Chunks other
// than the header, the palette, the transparency and the image data are
// passed over unread, so no text is ever inflated. Made for pictures the
// caller has judged already (ImageLimits); sides over ImageLimits::MaxSide
// are refused all the same.
class PngReader
{
public:
    // With a valid target: the picture shrunk to target, premultiplied ARGB32,
    // each pixel the mean of those it covers, made without ever holding the
    // whole picture; an interlaced picture's seven passes add into it as they
    // come. Null when target is larger than the picture either way, or, for an
    // interlaced picture, when the sums of its cells would take over 64 MB.
    // With an invalid target: the whole picture, in the format, colour table
    // and pixel values Qt's own PNG reader gives it (16-bit RGB with a
    // transparent colour, which Qt reads wrongly, comes as RGBA64).
    // Null when the file cannot be read or ends before the last row, and as
    // soon as cancelled is set (it is polled at every row and every piece).
    // The picture is read from device's current position on; with a valid
    // judged size, a header of any other size is refused before anything is
    // set aside for the picture.
    static QImage read(QIODevice* device, const QSize& judged, const QSize& target,
                       const std::atomic<bool>* cancelled = nullptr);
    // The same from a file opened here, for pictures of our own making.
    static QImage read(const QString& path, const QSize& target, const std::atomic<bool>* cancelled = nullptr);

    // While set, whole pictures decoded on the calling thread come as the picture loader keeps
    // them, made so row by row as they are decoded: with alpha or a transparent colour as
    // ARGB32_Premultiplied, other sixteen-bit ones as RGB32 or Grayscale8, the pixels those of
    // QImage's conversion of the picture read otherwise. Palette and other grey pictures are as
    // above. Asked of the calling thread.
    static void setPremultiplied(bool premultiplied);
    static bool premultiplied();
    // The memory a whole picture is laid in: pages faulted in as the rows come, pages laid in
    // ahead of the rows a piece at a time (the default), or large pages where the system gives
    // them. Set for the benchmark that weighs them.
    enum class Pages { Plain, Prefaulted, Large };
    static Pages pages();
    static void setPages(Pages pages);
};

#endif
