#ifndef SVGHEADER_H
#define SVGHEADER_H

#include <QByteArray>
#include <QSize>
#include <QString>

// The root element of an SVG read from the start of its text, without the
// rest: whether it is an SVG, the size the SVG reader gives it from its
// width, height and viewBox, and whether the text read holds a picture.
class SvgHeader
{
public:
    enum Outcome {
        NoSvg,
        // The text read ends before the root element does.
        CutShort,
        Found
    };

    // From text, the start of a document. size stays invalid where the
    // reader takes the size of the drawing, or makes none of what is given.
    static Outcome read(const QByteArray& text, QSize* size, bool* holdsPicture);

    // The size the SVG reader gives a root element with these attributes
    // (null where absent); invalid where it would take the drawing's or
    // where the attributes are of a form that is not judged here.
    static QSize size(const QString& width, const QString& height, const QString& viewBox);
};

#endif
