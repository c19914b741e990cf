#include "document/pictures/svgpictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QXmlStreamReader>

#include "document/pictures/bmpreader.h"
#include "document/pictures/cpudeadline.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/jpegreader.h"
#include "document/pictures/judgedstream.h"
#include "document/pictures/pictureheader.h"
#include "document/pictures/pngreader.h"

namespace {

// The text key of a stand-in, whose value is the index of the picture it stands for.
const char* const STAND_IN_KEY = "KelvaneSvgPicture";
const char* const STAND_IN_PREFIX = "data:image/png;base64,";
const char* const NOT_READ = "a picture it holds is not a PNG, JPEG or BMP picture this program reads";

// The data: address of the stand-in of picture index: an opaque pixel, which the SVG reader keeps
// in the form it reads it, with the text that names it.
QString standIn(int index)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    pixel.setText(QLatin1String(STAND_IN_KEY), QString::number(index));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(pixel);
    return QLatin1String(STAND_IN_PREFIX) + QString::fromLatin1(buffer.data().toBase64());
}

// The bytes a data: address holds, decoded as the SVG reader decodes them (after its last
// "base64,"); false where it is no such address.
bool dataBytes(const QString& address, QByteArray* bytes)
{
    if (!address.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    const int at = address.lastIndexOf(QLatin1String("base64,"));
    if (at < 0)
        return false;
    *bytes = QByteArray::fromBase64(address.mid(at + 7).toLatin1());
    return true;
}

// Whether a name, with any prefix, is local.
bool named(const QStringRef& name, const QString& local)
{
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    return name.mid(colon + 1) == local;
}

// The addresses of every <image> of text, by any prefix, in order, read as the SVG reader reads
// them (with no namespaces); false where the text cannot be walked to its end or holds more than
// the most pictures.
bool addresses(const QByteArray& text, QStringList* found, QString* why)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    const QString image = QStringLiteral("image");
    const QString href = QStringLiteral("href");
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || !named(reader.qualifiedName(), image))
            continue;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (!named(attribute.qualifiedName(), href))
                continue;
            if (found->size() >= SvgPictures::MaxPictures) {
                *why = QStringLiteral("it holds more than %1 pictures").arg(SvgPictures::MaxPictures);
                return false;
            }
            found->append(attribute.value().toString());
        }
    }
    return !reader.hasError();
}

}

SvgPictures::SvgPictures(const QByteArray& text)
{
    QStringList found;
    if (!addresses(text, &found, &m_refusal) || found.isEmpty()) {
        // Text the reader cannot walk is the SVG reader's to refuse; none of its pictures are read.
        m_text = m_refusal.isEmpty() && found.isEmpty() ? text : QByteArray();
        if (m_text.isNull() && m_refusal.isEmpty())
            m_refusal = QStringLiteral("its text cannot be read");
        return;
    }
    qint64 pixelBytes = 0;
    // The text with the addresses found so far in place of their stand-ins, and where the rest starts.
    QByteArray rewritten;
    rewritten.reserve(text.size());
    int from = 0;
    QStringList stands;
    for (int i = 0; i < found.size(); ++i) {
        Picture picture;
        if (!dataBytes(found.at(i), &picture.bytes)) {
            m_refusal = QStringLiteral("it names a picture outside it, which is not read");
            break;
        }
        // Told by its first bytes before it is judged: a drawing within is never judged, nor drawn.
        const QByteArray& bytes = picture.bytes;
        if (!bytes.startsWith("\x89PNG") && !bytes.startsWith("\xff\xd8\xff") && !bytes.startsWith("BM")) {
            m_refusal = QString::fromLatin1(NOT_READ);
            break;
        }
        QBuffer buffer(&picture.bytes);
        buffer.open(QIODevice::ReadOnly);
        const PictureHeader header = PictureHeader::read(&buffer, QString(), PictureHeader::Whole);
        if (header.verdict == PictureHeader::Refused) {
            m_refusal = QStringLiteral("a picture it holds is refused: %1").arg(header.refusal);
            break;
        }
        buffer.seek(0);
        const bool read = header.verdict == PictureHeader::Accepted
            && (header.format == "png" || header.format == "jpeg"
                || (header.format == "bmp" && BmpReader::reads(buffer.read(BmpReader::HeadBytes))));
        if (!read) {
            m_refusal = QString::fromLatin1(NOT_READ);
            break;
        }
        picture.format = header.format;
        picture.size = header.size;
        pixelBytes = PictureHeader::sum(pixelBytes, PictureHeader::imageBytes(header.size.width(),
                                                                               header.size.height(), 32));
        m_bytes = PictureHeader::sum(m_bytes, PictureHeader::sum(header.decodeBytes(),
                                                                  header.size.width() * qint64(4)));
        if (!ImageLimits::sizeAllowed(header.size) || pixelBytes > ImageLimits::MaxBytes) {
            m_refusal = QStringLiteral("the pictures it holds are too large "
                                       "(at most %1 pixels a side, %2 MB together)")
                            .arg(ImageLimits::MaxSide)
                            .arg(ImageLimits::MaxBytes >> 20);
            break;
        }
        m_pictures.append(picture);
        // The address in the text as it is written; one written with references is not found.
        const QByteArray address = found.at(i).toUtf8();
        const int at = text.indexOf(address, from);
        if (at < 0) {
            m_refusal = QStringLiteral("a picture it holds is written in a way not read");
            break;
        }
        stands.append(standIn(i));
        rewritten.append(text.constData() + from, at - from);
        rewritten.append(stands.last().toLatin1());
        from = at + address.size();
    }
    rewritten.append(text.constData() + from, text.size() - from);
    if (!m_refusal.isEmpty()) {
        m_pictures.clear();
        m_bytes = 0;
        return;
    }
    // The SVG reader must meet the stand-ins alone, where it looks for addresses.
    QStringList now;
    QString why;
    bool same = addresses(rewritten, &now, &why) && now.size() == found.size();
    for (int i = 0; same && i < now.size(); ++i)
        same = now.at(i) == stands.at(i);
    if (!same) {
        m_refusal = QStringLiteral("a picture it holds is written in a way not read");
        m_pictures.clear();
        m_bytes = 0;
        return;
    }
    m_text = rewritten;
}

bool SvgPictures::decode(QVector<QImage>* pictures, const std::atomic<bool>* cancelled,
                         const CpuDeadline* deadline, QString* why) const
{
    pictures->clear();
    for (const Picture& picture : m_pictures) {
        if ((cancelled && cancelled->load()) || (deadline && deadline->passed()))
            return false;
        QByteArray bytes = picture.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        JudgedStream stream(&buffer, cancelled, deadline);
        if (!stream.open(QIODevice::ReadOnly))
            return false;
        QImage image;
        QString failed;
        if (picture.format == "png")
            image = PngReader::read(&stream, picture.size, QSize(), cancelled);
        else if (picture.format == "jpeg")
            image = JpegReader::read(&stream, picture.size, QSize(), cancelled, &failed, nullptr, deadline);
        else
            image = BmpReader::read(&stream, picture.size, QSize(), cancelled);
        if (cancelled && cancelled->load())
            return false;
        if (stream.late() || (deadline && deadline->passed()) || CpuDeadline::isLate(failed))
            return false;
        if (image.size() != picture.size) {
            *why = QStringLiteral("a picture it holds is damaged or cut short");
            return false;
        }
        pictures->append(image);
    }
    return true;
}

int SvgPictures::standingFor(const QImage& image)
{
    if (image.width() != 1 || image.height() != 1)
        return -1;
    const QString index = image.text(QLatin1String(STAND_IN_KEY));
    bool number = false;
    const int at = index.toInt(&number);
    return number ? at : -1;
}
