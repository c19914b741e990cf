#ifndef WAVVISUALIZER_H
#define WAVVISUALIZER_H

#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

// The waveform of a WAV file: the first channel's samples scaled to 0 ... 1.
// Only the plain 44-byte header layout is read; anything else stays empty.
class WavVisualizer
{
public:
    WavVisualizer() = default;

    // Does nothing for the stored name unless forced; otherwise rereads.
    void setFile(const QString& fileName, bool force);
    // At most count samples picked evenly from the whole list.
    QVector<double> truncatedSamples(int count) const;
    // Draws from x 0 with the painter's pen; waveRect gives top, width and height.
    void paintWav(QPainter& painter, const QRectF& visibleRect, const QRectF& waveRect) const;

    const QVector<double>& samples() const { return sampleValues; }
    int lengthMs() const { return length; }
    QString fileName() const { return name; }

private:
    QVector<double> sampleValues;
    int length = 0;
    QString name;
};

#endif
