#include "document/pictures/svgheader.h"

#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Sides from this on are taken as the reader overflowing, and left to it.
const double SVG_LARGEST_SIDE = double(1 << 30);

// A length as the reader takes it: a number, then a unit it knows, lower case.
struct SvgLength
{
    bool valid = false;
    double value = 0;
    bool percent = false;
};

SvgLength svgLength(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*\\+?((?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*(px|pt|pc|mm|cm|in|%)?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    SvgLength read;
    if (!match.hasMatch())
        return read;
    read.value = match.captured(1).toDouble(&read.valid);
    const QString unit = match.captured(2);
    // Points and picas are taken as pixels.
    if (unit == QLatin1String("mm"))
        read.value *= 3.543307;
    else if (unit == QLatin1String("cm"))
        read.value *= 35.43307;
    else if (unit == QLatin1String("in"))
        read.value *= 90.0;
    read.percent = unit == QLatin1String("%");
    read.valid = read.valid && std::isfinite(read.value) && read.value < SVG_LARGEST_SIDE;
    return read;
}

// The width and height of a viewBox of four plain numbers; empty where it is not one.
QSizeF viewBoxSize(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    const QStringList parts = text.trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return QSizeF();
    QVector<double> values;
    for (const QString& part : parts) {
        if (!number.match(part).hasMatch())
            return QSizeF();
        values.append(part.toDouble());
    }
    if (!std::isfinite(values[2]) || !std::isfinite(values[3]) || values[2] >= SVG_LARGEST_SIDE
        || values[3] >= SVG_LARGEST_SIDE)
        return QSizeF();
    return QSizeF(values[2], values[3]);
}

}

QSize SvgHeader::size(const QString& widthText, const QString& heightText, const QString& viewBoxText)
{
    const bool boxGiven = !viewBoxText.isNull();
    const QSizeF box = boxGiven ? viewBoxSize(viewBoxText) : QSizeF();
    // A box side under one pixel rounds in ways not judged here.
    const bool boxValid = box.width() >= 1 && box.height() >= 1;
    const QSize boxSize = boxValid ? QSize(qRound(box.width()), qRound(box.height())) : QSize();

    const SvgLength width = svgLength(widthText);
    const SvgLength height = svgLength(heightText);
    if ((!widthText.isNull() && !width.valid) || (!heightText.isNull() && !height.valid))
        return QSize();
    // Sides between zero and one pixel round in ways not judged here.
    for (const SvgLength& side : {width, height}) {
        if (side.valid && !side.percent && side.value > 0 && side.value < 1)
            return QSize();
    }
    // The reader keeps whole numbers of pixels or percent.
    const int widthKept = width.valid ? int(width.value) : 0;
    const int heightKept = height.valid ? int(height.value) : 0;
    // Without both sides, the viewBox's size, or the drawing's.
    if (widthKept == 0 || heightKept == 0)
        return boxSize;
    if (!width.percent && !height.percent)
        return QSize(widthKept, heightKept);
    // A percentage of the viewBox, or without one, of the sides' own numbers.
    if (boxGiven && !boxValid)
        return QSize();
    const QSizeF reference = boxValid ? box : QSizeF(widthKept, heightKept);
    const int made[2] = {width.percent ? qRound(0.01 * widthKept * reference.width()) : widthKept,
                         height.percent ? qRound(0.01 * heightKept * reference.height()) : heightKept};
    if (made[0] < 1 || made[1] < 1)
        return QSize();
    return QSize(made[0], made[1]);
}

SvgHeader::Outcome SvgHeader::read(const QByteArray& text, QSize* size, bool* holdsPicture)
{
    QXmlStreamReader reader(text);
    *holdsPicture = false;
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return reader.error() == QXmlStreamReader::PrematureEndOfDocumentError ? CutShort : NoSvg;
    if (reader.name() != QLatin1String("svg"))
        return NoSvg;
    const QXmlStreamAttributes attributes = reader.attributes();
    const auto attribute = [&attributes](const char* name) {
        return attributes.hasAttribute(QLatin1String(name)) ? attributes.value(QLatin1String(name)).toString()
                                                             : QString();
    };
    *size = SvgHeader::size(attribute("width"), attribute("height"), attribute("viewBox"));
    // What follows within the text read: a picture by any prefix or namespace.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("image")) {
            *holdsPicture = true;
            break;
        }
    }
    return Found;
}
