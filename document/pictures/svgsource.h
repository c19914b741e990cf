#ifndef SVGSOURCE_H
#define SVGSOURCE_H

#include <QByteArray>
#include <QString>

// The text of an SVG picture, made safe to hand to the SVG reader: read
// from a regular file within a size, inflated (an .svgz) only up to the
// same size, walked to at most MaxElements elements, and refused where a
// picture it holds is (SvgPictures: the SVG reader would load every <image>
// it meets, from a file or a data: address, with no limits of any kind). It
// is then drawn by SvgDrawing, which stops a drawing that takes longer than
// its deadline, and draws the rest in bands it can stop between.
class SvgSource
{
public:
    static constexpr qint64 MaxBytes = qint64(16) << 20;
    // The SVG reader parses and draws this many small shapes in about two seconds; what a
    // document of more elements costs is more than its text's size lets the budget count.
    static constexpr int MaxElements = 250000;

    // The document's text, inflated; null, with the reason in why, when it
    // is refused or cannot be read.
    static QByteArray read(const QString& path, QString* why);
    // The same for text already read: inflated when it is compressed.
    static QByteArray fromBytes(const QByteArray& bytes, QString* why);
};

#endif
