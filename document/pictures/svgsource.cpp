/*
 * Turns a file or a block of bytes into SVG text that has passed limits on its size, its element
 * count and the pictures it holds. A file's bytes go through the same path as bytes given
 * directly: inflated if gzipped, walked once to count elements, then judged by SvgPictures. The
 * first step to refuse ends the work with a null result and its reason in why, which must point to
 * a string.
 */
#include "document/pictures/svgsource.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zlib.h>

#include "document/filereadlimits.h"
#include "document/pictures/svgpictures.h"

namespace {

bool compressed(const QByteArray& bytes)
{
    return bytes.size() >= 2 && quint8(bytes.at(0)) == 0x1f && quint8(bytes.at(1)) == 0x8b;
}

// A gzip stream inflated piece by piece, given up once it passes the most an SVG may be.
QByteArray inflated(const QByteArray& packed, QString* why)
{
    z_stream stream = {};
    // 16 above the window size: a gzip header, not a zlib one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        *why = QStringLiteral("it cannot be inflated");
        return QByteArray();
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray text;
    char piece[64 * 1024];
    int result = Z_OK;
    // A stream cut short ends the loop too: with no input left, inflate answers Z_BUF_ERROR, which
    // the test after the loop refuses. Bytes after the first gzip stream's end are ignored.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        result = inflate(&stream, Z_NO_FLUSH);
        const qint64 made = qint64(sizeof piece) - stream.avail_out;
        // Tested before the append, so text never grows past the limit: exactly 16777216 bytes
        // pass, one more is refused.
        if (text.size() + made > SvgSource::MaxBytes) {
            inflateEnd(&stream);
            *why = QStringLiteral("it inflates to more than %1 MB").arg(SvgSource::MaxBytes >> 20);
            return QByteArray();
        }
        text.append(piece, int(made));
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        *why = QStringLiteral("it cannot be inflated");
        return QByteArray();
    }
    return text;
}

// Why the document is refused: more elements than the reader should walk, or a picture it holds
// (SvgPictures). Empty when it is not.
QString svgRefusal(const QByteArray& text)
{
    QXmlStreamReader reader(text);
    int elements = 0;
    // Malformed XML also ends this walk, since atEnd() is true after an error; the count then
    // covers only what came before it.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (++elements > SvgSource::MaxElements)
            return QStringLiteral("it has more than %1 elements").arg(SvgSource::MaxElements);
    }
    return SvgPictures(text).refusal();
}

}

QByteArray SvgSource::fromBytes(const QByteArray& bytes, QString* why)
{
    const QByteArray text = compressed(bytes) ? inflated(bytes, why) : bytes;
    if (text.isEmpty()) {
        // A failed inflation has already given its reason, which is kept; why must therefore come
        // in empty for an empty text to be reported as such.
        if (why->isEmpty())
            *why = QStringLiteral("it is empty");
        return QByteArray();
    }
    const QString refused = svgRefusal(text);
    if (!refused.isEmpty()) {
        *why = refused;
        return QByteArray();
    }
    return text;
}

QByteArray SvgSource::read(const QString& path, QString* why)
{
    QFile file(path);
    const QString refused = FileReadLimits::open(&file, QStringLiteral("an SVG picture"), MaxBytes);
    if (!refused.isEmpty()) {
        *why = refused;
        return QByteArray();
    }
    const QByteArray bytes = FileReadLimits::readAll(&file, MaxBytes);
    // Judged by the bytes that were read, whatever size the file had when it was opened.
    if (bytes.size() > MaxBytes) {
        *why = FileReadLimits::reason(FileReadLimits::TooLarge, QStringLiteral("an SVG picture"), MaxBytes);
        return QByteArray();
    }
    return fromBytes(bytes, why);
}
