// Feeds bytes to the SVG gate as the bytes of an .svg or .svgz file: what
// it lets through is within the size, inflated, and names no picture outside
// it (those it holds are data: addresses, judged); what
// it refuses comes with a reason. What it lets through is drawn as a small
// thumbnail is, refused only for its cost, and with the reason.

#include <QXmlStreamReader>

#include "document/pictures/svgdrawing.h"
#include "document/pictures/svgsource.h"
#include "fuzz/fuzzrun.h"

namespace {

bool namesPicture(const QByteArray& text)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement
            || reader.name() != QLatin1String("image"))
            continue;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            // Qt's SVG reader takes a picture's address from these names alone.
            const QStringRef name = attribute.qualifiedName();
            if ((name == QLatin1String("xlink:href") || name == QLatin1String("href"))
                && !attribute.value().trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzRun::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString why;
    const QByteArray text = SvgSource::fromBytes(bytes, &why);
    if (text.isNull()) {
        if (why.isEmpty())
            FuzzRun::check(QStringLiteral("refused with no reason"));
        return 0;
    }
    if (!why.isEmpty())
        FuzzRun::check(QStringLiteral("let through with a reason: ") + why);
    if (text.size() > SvgSource::MaxBytes)
        FuzzRun::check(QStringLiteral("let through %1 bytes").arg(text.size()));
    if (namesPicture(text))
        FuzzRun::check(QStringLiteral("let through a picture"));
    const SvgDrawing drawing(text);
    const QSize small = drawing.size().scaled(32, 32, Qt::KeepAspectRatio);
    if (!drawing.isValid() || small.isEmpty())
        return 0;
    const QImage image = drawing.draw(small, &why);
    if (image.isNull() && why.isEmpty())
        FuzzRun::check(QStringLiteral("not drawn, with no reason"));
    return 0;
}
