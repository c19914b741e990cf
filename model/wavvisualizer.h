#ifndef WAVVISUALIZER_H
#define WAVVISUALIZER_H

#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

// The waveform of a WAV file: the first channel's samples scaled to 0 ... 1.
// The RIFF chunks are walked to the format and data chunks; only the data
// chunk is read, never past the file's end. Mono or stereo, integer samples
// of 8, 16 or 32 bits or float samples of 32 or 64 bits, plain or in the
// extensible format; anything else stays empty. The file is streamed, so
// memory stays bounded however long the sound is.
class WavVisualizer
{
public:
    // The most values kept for one sound (8 MB).
    static const int MaxPeaks = 1 << 20;

    explicit WavVisualizer(int maxPeaks = MaxPeaks);

    // Does nothing for the stored name unless forced; otherwise rereads.
    void setFile(const QString& fileName, bool force);
    // At most count samples picked evenly from the whole list.
    QVector<double> truncatedSamples(int count) const;
    // Draws from x 0 with the painter's pen; waveRect gives top, width and height.
    void paintWav(QPainter& painter, const QRectF& visibleRect, const QRectF& waveRect) const;

    // One value per sample of the first channel; for a sound of more
    // samples than the most kept, one value per run of equally many
    // samples: the run's sample farthest from silence (0.5), the first of
    // equals.
    const QVector<double>& samples() const { return sampleValues; }
    // The samples read from the first channel, and how long they play.
    qint64 sampleCount() const { return readSamples; }
    qint64 lengthMs() const { return length; }
    QString fileName() const { return name; }

private:
    int peakLimit;
    QVector<double> sampleValues;
    qint64 readSamples = 0;
    qint64 length = 0;
    QString name;
};

#endif
