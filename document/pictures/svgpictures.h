#ifndef SVGPICTURES_H
#define SVGPICTURES_H

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

#include <atomic>

class CpuDeadline;

// The pictures an SVG's text holds in its <image> elements, judged as pictures: each must be a
// data: address of its own bytes (a file or a network address is never read), a PNG, JPEG or
// plainly stored BMP that the project's own header reader accepts (PictureHeader), all of them
// within the image limits together. The SVG reader is given the text with each address in place
// of a stand-in of one pixel that names the picture, so that it decodes none of them; the
// pictures are decoded by our own readers, within the drawing's deadline, and drawn where the
// reader draws their stand-ins.
class SvgPictures
{
public:
    static constexpr int MaxPictures = 4096;

    explicit SvgPictures(const QByteArray& text);

    // Why the text's pictures are refused; empty when they are not.
    QString refusal() const { return m_refusal; }
    // The text for the SVG reader, every picture's address in place of its stand-in; the text
    // as it was where it holds none, null where it is refused.
    QByteArray text() const { return m_text; }
    int count() const { return m_pictures.size(); }
    // What the decoded pictures and their decoders hold.
    qint64 bytes() const { return m_bytes; }

    // Every picture decoded at its judged size; false, with why, where one cannot be or the
    // deadline passed meanwhile, false with why left empty once cancelled.
    bool decode(QVector<QImage>* pictures, const std::atomic<bool>* cancelled, const CpuDeadline* deadline,
                QString* why) const;
    // The picture that image, drawn by the SVG reader, stands in for; -1 where it stands for none.
    static int standingFor(const QImage& image);

private:
    struct Picture
    {
        QByteArray bytes;
        QByteArray format;
        QSize size;
    };

    QString m_refusal;
    QByteArray m_text;
    QVector<Picture> m_pictures;
    qint64 m_bytes = 0;
};

#endif
