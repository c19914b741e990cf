/*
 * Turns images into an animated GIF by letting Magick++ encode each one as a GIF of its own and
 * joining the results. addFrame checks the size, encodes, and has parseSingleFrame cut out the
 * descriptor, colour table and compressed data. write then puts the kept pieces behind one common
 * header, with a new control block before each. Frames must be added in the order of their start
 * times, since a frame lasts until the next one starts.
 */
#include "export/gifframewriter.h"

#include <Magick++.h>

#include <algorithm>
#include <limits>

#include "document/safefilewriter.h"
#include "export/exporttiming.h"

namespace {

// A GIF stores sizes and delays in 16 bits.
const qint64 GifMaxSide = 65535;

// Low byte first, as GIF stores its words: 300 is 0x012c and becomes 2c 01. Values out of range
// are clamped rather than wrapped.
void putWord(QByteArray* bytes, qint64 value)
{
    const int word = int(std::clamp<qint64>(value, 0, 65535));
    bytes->append(char(word & 0xff));
    bytes->append(char((word >> 8) & 0xff));
}

qint64 limitOf(MagickCore::MagickSizeType value)
{
    // Capped before the cast, because a huge unsigned limit would otherwise turn negative and make
    // every size fail.
    const auto most = MagickCore::MagickSizeType(std::numeric_limits<qint64>::max());
    return qint64(std::min(value, most));
}

// Reads a GIF stream with bounds checks.
struct Reader
{
    const QByteArray& bytes;
    int pos = 0;

    // Subtracting from the size keeps a large count from overflowing, as pos + count could.
    bool has(int count) const { return count >= 0 && pos <= bytes.size() - count; }
    // The uchar cast keeps bytes above 127 positive, so -1 can only mean the end of the data.
    int byte() { return has(1) ? int(uchar(bytes.at(pos++))) : -1; }
    int word()
    {
        if (!has(2))
            return -1;
        const int value = int(uchar(bytes.at(pos))) | (int(uchar(bytes.at(pos + 1))) << 8);
        pos += 2;
        return value;
    }
    // Sub-blocks up to their terminator; appended to out when given.
    bool subBlocks(QByteArray* out)
    {
        for (;;) {
            const int length = byte();
            if (length < 0 || !has(length))
                return false;
            // The zero length that ends the run is copied too, so out holds a complete data
            // stream.
            if (out) {
                out->append(char(length));
                out->append(bytes.constData() + pos, length);
            }
            pos += length;
            if (length == 0)
                return true;
        }
    }
};

}

qint64 GifFrameWriter::framePixelLimit()
{
    // The frame as given, its copy reduced to a palette and that copy's indexes.
    const qint64 bytesPerPixel = 3 * qint64(sizeof(MagickCore::PixelPacket));
    // With 8-byte pixel packets a frame needs 24 bytes per pixel, so a memory limit of 240 million
    // bytes allows 10 million pixels, unless the area limit is lower.
    return std::min(limitOf(Magick::ResourceLimits::area()), limitOf(Magick::ResourceLimits::memory()) / bytesPerPixel);
}

bool GifFrameWriter::frameFits(const QSize& size, QString* why)
{
    const qint64 side = std::min({GifMaxSide, limitOf(Magick::ResourceLimits::width()),
                                  limitOf(Magick::ResourceLimits::height())});
    const qint64 pixels = framePixelLimit();
    // The product is taken in 64 bits: 65535 x 65535 is past the range of an int.
    const bool fits = size.width() > 0 && size.height() > 0 && size.width() <= side && size.height() <= side
        && qint64(size.width()) * size.height() <= pixels;
    if (!fits && why)
        *why = QStringLiteral("A GIF frame of %1 x %2 pixels is too large to make (at most %3 pixels, %4 on a side).")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(pixels)
                   .arg(side);
    return fits;
}

// A frame is stored only after every step has succeeded, so a failure leaves the earlier frames
// and the byte count as they were.
bool GifFrameWriter::addFrame(const QImage& image, int startMs, QString* why)
{
    QString reason;
    if (!frameFits(image.size(), &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    // Four bytes per pixel leave no padding at the ends of the rows, and the import below reads
    // the pixels as one unbroken run in R, G, B, A order.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        if (why)
            *why = QStringLiteral("Not enough memory for a frame of %1 x %2 pixels.")
                       .arg(image.width())
                       .arg(image.height());
        return false;
    }
    Magick::Blob blob;
    // Magick::Warning derives from std::exception as well, so its handler has to come first.
    try {
        Magick::Image picture(size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel,
                              rgba.constBits());
        picture.quiet(true);
        picture.magick("GIF");
        picture.write(&blob);
    } catch (const Magick::Warning&) {
        // Whatever was written is checked below.
    } catch (const std::exception& error) {
        if (why)
            *why = QString::fromLocal8Bit(error.what());
        return false;
    }
    Frame frame;
    const size_t length = std::min<size_t>(blob.length(), size_t(std::numeric_limits<int>::max()));
    const QByteArray gif = length > 0 ? QByteArray(static_cast<const char*>(blob.data()), int(length)) : QByteArray();
    if (!parseSingleFrame(gif, &frame)) {
        if (why)
            *why = QStringLiteral("The image library did not encode the frame.");
        return false;
    }
    frame.start = startMs;
    held += frame.image.size() + qint64(sizeof(Frame));
    frames.append(frame);
    return true;
}

bool GifFrameWriter::parseSingleFrame(const QByteArray& gif, Frame* frame)
{
    Reader in{gif};
    if (!gif.startsWith("GIF87a") && !gif.startsWith("GIF89a"))
        return false;
    in.pos = 6;
    in.word();
    in.word();
    const int screenFlags = in.byte();
    in.byte();
    // A failed read does not move pos, so if any of these seven bytes is missing the last read
    // fails too, and this one test covers them all.
    if (in.byte() < 0)
        return false;
    QByteArray globalTable;
    int globalBits = 0;
    if (screenFlags & 0x80) {
        globalBits = screenFlags & 7;
        // Size bits of 7 give 3 << 8 = 768 bytes, which is 256 colours of three bytes.
        const int length = 3 << (globalBits + 1);
        if (!in.has(length))
            return false;
        globalTable = gif.mid(in.pos, length);
        in.pos += length;
    }
    for (;;) {
        const int block = in.byte();
        if (block == 0x21) {
            const int label = in.byte();
            if (label == 0xf9) {
                const int length = in.byte();
                if (length < 4 || !in.has(length))
                    return false;
                // The flags come first, then two bytes of delay, then the transparent index. The
                // delay is passed over because write works out its own.
                const int flags = int(uchar(gif.at(in.pos)));
                frame->transparent = flags & 1;
                frame->transparentIndex = uchar(gif.at(in.pos + 3));
                in.pos += length;
                if (!in.subBlocks(nullptr))
                    return false;
            } else if (label < 0 || !in.subBlocks(nullptr)) {
                return false;
            }
        } else if (block == 0x2c) {
            const int left = in.word(), top = in.word(), width = in.word(), height = in.word();
            const int flags = in.byte();
            // A word that could not be read is -1, so this also catches a descriptor cut short.
            if (flags < 0 || width <= 0 || height <= 0)
                return false;
            QByteArray table = globalTable;
            int bits = globalBits;
            if (flags & 0x80) {
                bits = flags & 7;
                const int length = 3 << (bits + 1);
                if (!in.has(length))
                    return false;
                table = gif.mid(in.pos, length);
                in.pos += length;
            }
            // write emits no global table, so an image without any colours of its own could not be
            // shown.
            if (table.isEmpty())
                return false;
            // Every frame carries its own colour table.
            QByteArray& out = frame->image;
            out.append(char(0x2c));
            putWord(&out, left);
            putWord(&out, top);
            putWord(&out, width);
            putWord(&out, height);
            // The interlace bit 0x40 must survive because the compressed rows are copied in their
            // stored order. A 256-colour table without interlacing gives 0x87.
            out.append(char(0x80 | (flags & 0x40) | bits));
            out.append(table);
            const int codeSize = in.byte();
            if (codeSize < 0)
                return false;
            out.append(char(codeSize));
            if (!in.subBlocks(&out))
                return false;
            // Measured from the screen's corner: an image 50 wide at left 10 needs a screen 60
            // wide.
            frame->size = QSize(left + width, top + height);
            return true;
        } else {
            return false;
        }
    }
}

bool GifFrameWriter::write(SafeFileWriter* file, int endMs) const
{
    QSize screen;
    // The screen must hold every frame: 100 x 50 and 80 x 90 give 100 x 90.
    for (const Frame& frame : frames)
        screen = screen.expandedTo(frame.size);
    QByteArray head("GIF89a");
    putWord(&head, screen.width());
    putWord(&head, screen.height());
    // No global colour table; eight bits of colour resolution.
    head.append(char(0x70));
    head.append(char(0));
    head.append(char(0));
    if (frames.size() > 1) {
        // Loops for ever.
        head.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        putWord(&head, 0);
        head.append(char(0));
    }
    if (!file->write(head))
        return false;
    for (int i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames.at(i);
        // Starts of 0, 40 and 100 with endMs 160 make the frames last 40, 60 and 60 ms.
        const int end = i + 1 < frames.size() ? frames.at(i + 1).start : endMs;
        QByteArray control("\x21\xf9\x04", 3);
        // Disposed to the background.
        control.append(char((2 << 2) | (frame.transparent ? 1 : 0)));
        putWord(&control, ExportTiming::gifDelay(frame.start, end));
        // Written for opaque frames too; the lowest flag bit tells a decoder whether to use it.
        control.append(char(frame.transparentIndex));
        control.append(char(0));
        if (!file->write(control) || !file->write(frame.image))
            return false;
    }
    return file->write(QByteArray(1, char(0x3b)));
}
