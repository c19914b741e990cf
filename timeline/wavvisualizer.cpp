/*
 * Turns a WAV file into a bounded list of levels and draws them as a connected line. setFile reads
 * the header fields, then streams the samples in chunks and keeps, from each run of samples, the
 * one farthest from the middle. truncatedSamples thins that list to a pixel width for paintWav.
 * The former result is cleared before the file is opened, so a file that cannot be opened or has
 * an unsupported header leaves no samples.
 */
#include "timeline/wavvisualizer.h"

#include <QDataStream>
#include <QFile>
#include <QLine>
#include <QPainter>
#include <QtEndian>

#include <limits>

namespace {

// Bytes read from the file at a time.
const int CHUNK_BYTES = 1 << 16;

// The sample of the given width at data, scaled to 0 ... 1, and twice its
// distance from the middle of the sample range (exact, for comparing).
double sampleValue(const uchar* data, int bits, qint64* distance)
{
    // Samples of 8 bits are unsigned with their middle at 127.5; doubling avoids the half, so 127
    // and 128 both give 1, and 0 and 255 both give 255.
    if (bits == 8) {
        *distance = qAbs(2 * qint64(data[0]) - 255);
        return data[0] / 255.0;
    }
    // Wider samples are signed with their middle at -0.5: -32768 and 32767 both give 65535. The
    // 64-bit type keeps the doubling of 32-bit samples from overflowing.
    const qint64 sample =
        bits == 16 ? qint64(qFromLittleEndian<qint16>(data)) : qint64(qFromLittleEndian<qint32>(data));
    *distance = qAbs(2 * sample + 1);
    if (bits == 16)
        return (double(sample) + 32768.0) / 65535.0;
    return (double(sample) + 2147483648.0) / 4294967295.0;
}

}

// At least 1, because setFile divides by the limit.
WavVisualizer::WavVisualizer(int maxPeaks) : peakLimit(qMax(1, maxPeaks)) {}

void WavVisualizer::setFile(const QString& fileName, bool force)
{
    // Only the name is compared, so a file changed on disk, or one that failed to open earlier, is
    // read again only with force.
    if (!force && fileName == name)
        return;
    name = fileName;
    length = 0;
    readSamples = 0;
    sampleValues.clear();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    char tag[4] = {0, 0, 0, 0};
    qint16 channels = 0;
    qint32 sampleRate = 0;
    qint16 bits = 0;
    qint32 dataSize = 0;
    // The skips place the reads at fixed offsets: tag at 8, channels at 22, rate at 24, bits at 34
    // and data size at 40, which leaves the file at 44.
    in.skipRawData(8);
    in.readRawData(tag, 4);
    in.skipRawData(10);
    in >> channels >> sampleRate;
    in.skipRawData(6);
    in >> bits;
    in.skipRawData(4);
    // The data size is not trusted: the samples run to the end of the file.
    in >> dataSize;
    if (in.status() != QDataStream::Ok || QByteArray(tag, 4) != "WAVE")
        return;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16 && bits != 32))
        return;

    // Every frame counts whose first-channel sample is complete.
    const int sampleBytes = bits / 8;
    const int frameBytes = channels * sampleBytes;
    const qint64 dataBytes = qMax<qint64>(0, file.size() - file.pos());
    // With 16-bit stereo, a frame has 4 bytes, so 10 bytes give 3 frames: two whole ones and one
    // holding just the first channel.
    const qint64 frames = dataBytes / frameBytes + (dataBytes % frameBytes >= sampleBytes ? 1 : 0);
    // Runs of equally many samples, so that at most peakLimit values are kept.
    const qint64 run = qMax<qint64>(1, (frames + peakLimit - 1) / peakLimit);
    // For 10 frames and a limit of 4 the run is 3, which gives 4 values, the last from a single
    // sample.
    sampleValues.reserve(int(qMin<qint64>((frames + run - 1) / run, peakLimit)));

    // The size must be a multiple of the frame size, or a frame would straddle two chunks and the
    // channels would shift.
    QByteArray buffer(CHUNK_BYTES - CHUNK_BYTES % frameBytes, Qt::Uninitialized);
    qint64 inRun = 0;
    double peak = 0.5;
    qint64 peakDistance = 0;
    while (readSamples < frames) {
        // Whole frames per chunk: a short read is topped up.
        qint64 got = 0;
        while (got < buffer.size()) {
            const qint64 part = file.read(buffer.data() + got, buffer.size() - got);
            if (part <= 0)
                break;
            got += part;
        }
        if (got <= 0)
            break;
        const uchar* data = reinterpret_cast<const uchar*>(buffer.constData());
        for (qint64 offset = 0; offset + sampleBytes <= got && readSamples < frames; offset += frameBytes) {
            qint64 distance = 0;
            const double value = sampleValue(data + offset, bits, &distance);
            // The first sample of a run replaces the peak of the run before; on a tie the earlier
            // sample stays.
            if (inRun == 0 || distance > peakDistance) {
                peak = value;
                peakDistance = distance;
            }
            ++readSamples;
            if (++inRun == run) {
                sampleValues.append(peak);
                inRun = 0;
            }
        }
    }
    // The last run may be shorter than the others and still yields its peak.
    if (inRun > 0)
        sampleValues.append(peak);
    if (sampleRate > 0) {
        // Counts the samples really read: 22050 at a rate of 44100 make 500 ms.
        const double ms = double(readSamples) / sampleRate * 1000.0;
        length = ms < 9.0e18 ? qint64(ms) : std::numeric_limits<qint64>::max();
    }
}

QVector<double> WavVisualizer::truncatedSamples(int count) const
{
    const int n = sampleValues.size();
    if (count > n)
        return sampleValues;
    QVector<double> picked;
    if (count <= 0)
        return picked;
    picked.reserve(count);
    // Picking 4 of 10 values takes indexes 0, 2, 5 and 7; i / count stays below 1, which keeps the
    // index inside the list.
    for (int i = 0; i < count; ++i)
        picked.append(sampleValues.at(int(double(i) / count * n)));
    return picked;
}

void WavVisualizer::paintWav(QPainter& painter, const QRectF& visibleRect, const QRectF& waveRect) const
{
    Q_UNUSED(visibleRect);
    const int width = int(waveRect.width());
    const int height = int(waveRect.height());
    const QVector<double> shown = truncatedSamples(width);
    const int m = shown.size();
    // A segment needs two points, so a rectangle narrower than 2 pixels draws nothing.
    if (m < 2)
        return;
    const double top = waveRect.y();
    QVector<QLine> lines;
    lines.reserve(m - 1);
    for (int i = 1; i < m; ++i) {
        // Value 0 lies on the top edge and 1 on the bottom. Five values over a width of 100 stand
        // 20 pixels apart, the last at 80.
        lines.append(QLine(int(double(i - 1) / m * width), int(top + height * shown.at(i - 1)),
                           int(double(i) / m * width), int(top + height * shown.at(i))));
    }
    painter.drawLines(lines);
}
