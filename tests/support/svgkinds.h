#ifndef SVGKINDS_H
#define SVGKINDS_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// Kinds of SVG drawing whose cost Qt's renderer alone sets, each made in two forms: one path
// (or one group) holding it all, and separate elements. A count scales each kind: 1 is the size
// met in real files, where the renderer alone takes from a twentieth of a second to a few.
namespace SvgKinds {

enum Form { OnePath, Elements };

struct Kind
{
    const char* name;
    // Made at a scale, in a form.
    QByteArray (*make)(double scale, Form form);
};

inline QByteArray document(int width, int height, const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">%3</svg>")
        .arg(width)
        .arg(height)
        .arg(body)
        .toUtf8();
}

inline int scaled(int count, double scale)
{
    return qMax(1, int(count * scale));
}

// Full-width lines, one below the other over the whole drawing, stroked with attributes.
inline QByteArray fullWidthLines(int count, int side, const QString& attributes, Form form,
                                 const QString& defs = QString())
{
    QString body = defs;
    if (form == OnePath) {
        QString path;
        for (int i = 0; i < count; ++i) {
            const double y = (i + 0.5) * side / count;
            path += QStringLiteral("M0 %1 L%2 %1 ").arg(y).arg(side);
        }
        body += QStringLiteral("<path fill=\"none\" %1 d=\"%2\"/>").arg(attributes, path);
    } else {
        for (int i = 0; i < count; ++i) {
            const double y = (i + 0.5) * side / count;
            body += QStringLiteral("<line x1=\"0\" y1=\"%1\" x2=\"%2\" y2=\"%1\" %3/>").arg(y).arg(side).arg(attributes);
        }
    }
    return document(side, side, body);
}

inline QByteArray dashedHalfPixel(double scale, Form form)
{
    return fullWidthLines(scaled(2000, scale), 2048,
                          QStringLiteral("stroke=\"navy\" stroke-width=\"2\" stroke-dasharray=\"0.5 0.5\""), form);
}

inline QByteArray dashed3212(double scale, Form form)
{
    return fullWidthLines(scaled(500, scale), 2048,
                          QStringLiteral("stroke=\"navy\" stroke-width=\"8\" stroke-dasharray=\"3 2 1 2\""), form);
}

inline QByteArray dashedWide(double scale, Form form)
{
    return fullWidthLines(scaled(100, scale), 2048,
                          QStringLiteral("stroke=\"navy\" stroke-width=\"40\" stroke-dasharray=\"5 5\""), form);
}

inline QByteArray gradientDashes(double scale, Form form)
{
    const QString defs = QStringLiteral(
        "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0\" stop-color=\"red\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient></defs>");
    return fullWidthLines(scaled(400, scale), 2048,
                          QStringLiteral("stroke=\"url(#g)\" stroke-width=\"6\" stroke-dasharray=\"4 3\""), form, defs);
}

// Curves across the whole drawing with a wide pen.
inline QByteArray wideCurves(double scale, Form form)
{
    const int side = 2048;
    const int count = scaled(60, scale);
    QStringList curves;
    for (int i = 0; i < count; ++i) {
        const int y = (i * 97) % side;
        curves << QStringLiteral("M0 %1 C%2 %3 %4 %5 %6 %7")
                      .arg(y)
                      .arg(side / 3)
                      .arg(side - y)
                      .arg(2 * side / 3)
                      .arg((y + side / 2) % side)
                      .arg(side)
                      .arg((y * 7) % side);
    }
    const QString pen = QStringLiteral("fill=\"none\" stroke=\"teal\" stroke-width=\"90\"");
    QString body;
    if (form == OnePath) {
        body = QStringLiteral("<path %1 d=\"%2\"/>").arg(pen, curves.join(QLatin1Char(' ')));
    } else {
        for (const QString& curve : curves)
            body += QStringLiteral("<path %1 d=\"%2\"/>").arg(pen, curve);
    }
    return document(side, side, body);
}

// One line of wide curves across the drawing, each from where the last ended, stroked with the
// pen's further attributes (dashes, joins): one call of the drawing, however long.
inline QByteArray curvesInOneLine(double scale, const QString& attributes)
{
    const int side = 2048;
    const int count = scaled(60, scale);
    QString path = QStringLiteral("M0 0");
    for (int i = 0; i < count; ++i) {
        const int y = (i * 97) % side;
        path += QStringLiteral(" C%1 %2 %3 %4 %5 %6")
                    .arg((i * 389) % side)
                    .arg(side - y)
                    .arg((i * 701) % side)
                    .arg((y + side / 2) % side)
                    .arg(i % 2 == 0 ? side : 0)
                    .arg((y * 7) % side);
    }
    return document(side, side,
                    QStringLiteral("<path fill=\"none\" stroke=\"teal\" stroke-width=\"90\" %1 d=\"%2\"/>")
                        .arg(attributes, path));
}

// Large texts; in one group, or each at the top level.
inline QByteArray textsOf(int count, int characters, int fontSize, int side, Form form)
{
    const QString line = QStringLiteral("Kelvane draws ").repeated(characters / 14 + 1).left(characters);
    QString texts;
    for (int i = 0; i < count; ++i)
        texts += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"%3\">%4</text>")
                     .arg(-(i * 37) % side)
                     .arg(20 + qint64(i) * (side - 40) / qMax(1, count))
                     .arg(fontSize)
                     .arg(line);
    return document(side, side, form == OnePath ? QStringLiteral("<g>%1</g>").arg(texts) : texts);
}

inline QByteArray largeTexts(double scale, Form form)
{
    return textsOf(scaled(40, scale), 20, 200, 2048, form);
}

inline QByteArray manyTexts(double scale, Form form)
{
    return textsOf(scaled(400, scale), 200, 12, 2048, form);
}

// Circles filled with a radial gradient; as one path of arcs, or circles.
inline QByteArray radialCircles(double scale, Form form)
{
    const int side = 2048;
    const int count = scaled(200, scale);
    QString body = QStringLiteral(
        "<defs><radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"yellow\"/><stop offset=\"1\" "
        "stop-color=\"green\" stop-opacity=\"0.5\"/></radialGradient></defs>");
    QString path;
    for (int i = 0; i < count; ++i) {
        const int cx = (i * 131) % side;
        const int cy = (i * 257) % side;
        const int r = 300 + (i * 17) % 300;
        if (form == OnePath)
            path += QStringLiteral("M%1 %2 a%3 %3 0 1 0 %4 0 a%3 %3 0 1 0 -%4 0 ").arg(cx - r).arg(cy).arg(r).arg(2 * r);
        else
            body += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"url(#g)\"/>").arg(cx).arg(cy).arg(r);
    }
    if (form == OnePath)
        body += QStringLiteral("<path fill=\"url(#g)\" d=\"%1\"/>").arg(path);
    return document(side, side, body);
}

// Small triangles all over the drawing.
inline QByteArray smallPaths(double scale, Form form)
{
    const int side = 2048;
    const int count = scaled(99000, scale);
    QString body;
    QString path;
    for (int i = 0; i < count; ++i) {
        const int x = (i * 37) % (side - 8);
        const int y = (i * 53) % (side - 8);
        const QString d = QStringLiteral("M%1 %2 l6 0 l-3 6 z").arg(x).arg(y);
        if (form == OnePath)
            path += d + QLatin1Char(' ');
        else
            body += QStringLiteral("<path fill=\"#%1\" d=\"%2\"/>").arg(i % 0x1000, 3, 16, QLatin1Char('0')).arg(d);
    }
    if (form == OnePath)
        body = QStringLiteral("<path fill=\"maroon\" d=\"%1\"/>").arg(path);
    return document(side, side, body);
}

// The kinds Qt's renderer alone draws within two seconds of one core at scale 1.
inline const QVector<Kind>& drawnKinds()
{
    static const QVector<Kind> kinds = {
        {"lines dashed 0.5 0.5", dashedHalfPixel}, {"lines dashed 3 2 1 2", dashed3212},
        {"wide lines dashed 5 5", dashedWide},     {"gradient pen dashed", gradientDashes},
        {"wide curves", wideCurves},               {"large texts", largeTexts},
        {"radial gradients on circles", radialCircles}, {"small paths", smallPaths},
    };
    return kinds;
}

}

#endif
