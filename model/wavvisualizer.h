#ifndef WAVVISUALIZER_H
#define WAVVISUALIZER_H

#include <QRectF>
#include <QString>
#include <QVector>

class QFile;
class QPainter;

// The waveform of a WAV file: the first channel's samples scaled to 0 ... 1.
// The RIFF chunks are walked to the format and data chunks; only the data
// chunk is read, never past the file's end. Mono or stereo, integer samples
// of 8, 16 or 32 bits or float samples of 32 or 64 bits, plain or in the
// extensible format; anything else stays empty. Only a regular file within
// MaxFileBytes is opened; the walk gives up after MaxChunks chunks, and no
// more than the read budget of sample data is read: a longer data chunk is
// sampled. Memory and time stay bounded however long the sound is.
class WavVisualizer
{
public:
    // The most values kept for one sound (8 MB).
    static const int MaxPeaks = 1 << 20;
    // The most values kept for a sampled data chunk.
    static constexpr int MaxSampledPeaks = 1 << 15;
    // The largest sound file read: a RIFF size cannot say more.
    static constexpr qint64 MaxFileBytes = qint64(4) << 30;
    // The most chunk headers read looking for the format and the data.
    static constexpr int MaxChunks = 4096;
    // The most sample data read for one waveform.
    static constexpr qint64 MaxReadBytes = qint64(32) << 20;

    explicit WavVisualizer(int maxPeaks = MaxPeaks, qint64 maxReadBytes = MaxReadBytes);

    // Does nothing for the stored name unless forced; otherwise rereads.
    void setFile(const QString& fileName, bool force);
    // At most count samples picked evenly from the whole list.
    QVector<double> truncatedSamples(int count) const;
    // Draws from x 0 with the painter's pen; waveRect gives top, width and height.
    void paintWav(QPainter& painter, const QRectF& visibleRect, const QRectF& waveRect) const;

    // One value per sample of the first channel; for a sound of more
    // samples than the most kept, one value per run of equally many
    // samples: the run's sample farthest from silence (0.5), the first of
    // equals. A data chunk over the read budget keeps at most
    // MaxSampledPeaks runs, each judged by the samples at its start, as many
    // as the budget shared among the runs allows (at least one).
    const QVector<double>& samples() const { return sampleValues; }
    // The samples of the first channel in the data, and how long they play.
    qint64 sampleCount() const { return readSamples; }
    qint64 lengthMs() const { return length; }
    QString fileName() const { return name; }

private:
    struct Layout;
    // The data read whole, from the file's position: for data within the read budget.
    void readAllSamples(QFile& file, const Layout& data);
    // A window read at the start of each run: for data over the budget.
    void readSampledRuns(QFile& file, const Layout& data);

    int peakLimit;
    qint64 readBudget;
    QVector<double> sampleValues;
    qint64 readSamples = 0;
    qint64 length = 0;
    QString name;
};

#endif
