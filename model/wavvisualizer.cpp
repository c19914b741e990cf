#include "model/wavvisualizer.h"

#include <QFile>
#include <QLine>
#include <QPainter>
#include <QtEndian>

#include <cmath>
#include <limits>

#include "document/filereadlimits.h"

namespace {

// Bytes read from the file at a time.
const int CHUNK_BYTES = 1 << 16;

// Sample formats of the format chunk.
const quint16 FORMAT_PCM = 1;
const quint16 FORMAT_FLOAT = 3;
const quint16 FORMAT_EXTENSIBLE = 0xfffe;

// The sample of the given width at data, scaled to 0 ... 1, and how far it
// lies from the middle of the sample range (exact for integers, for comparing).
double sampleValue(const uchar* data, int bits, bool isFloat, double* distance)
{
    if (isFloat) {
        double v = bits == 64 ? qFromLittleEndian<double>(data) : double(qFromLittleEndian<float>(data));
        if (!std::isfinite(v))
            v = 0.0;
        v = qBound(-1.0, v, 1.0);
        *distance = qAbs(v);
        return (v + 1.0) / 2.0;
    }
    if (bits == 8) {
        *distance = qAbs(2 * double(data[0]) - 255);
        return data[0] / 255.0;
    }
    const qint64 sample =
        bits == 16 ? qint64(qFromLittleEndian<qint16>(data)) : qint64(qFromLittleEndian<qint32>(data));
    *distance = qAbs(2 * double(sample) + 1);
    if (bits == 16)
        return (double(sample) + 32768.0) / 65535.0;
    return (double(sample) + 2147483648.0) / 4294967295.0;
}

// What the format chunk says about the samples.
struct WavFormat
{
    bool found = false;
    bool isFloat = false;
    int channels = 0;
    qint64 sampleRate = 0;
    int bits = 0;
};

WavFormat readFormat(const QByteArray& chunk)
{
    WavFormat format;
    if (chunk.size() < 16)
        return format;
    const uchar* data = reinterpret_cast<const uchar*>(chunk.constData());
    quint16 code = qFromLittleEndian<quint16>(data);
    // The extensible form names the true format in the first two bytes of its sub-format.
    if (code == FORMAT_EXTENSIBLE) {
        if (chunk.size() < 26)
            return format;
        code = qFromLittleEndian<quint16>(data + 24);
    }
    format.found = true;
    format.isFloat = code == FORMAT_FLOAT;
    format.channels = qFromLittleEndian<qint16>(data + 2);
    format.sampleRate = qFromLittleEndian<qint32>(data + 4);
    format.bits = qFromLittleEndian<qint16>(data + 14);
    if (code != FORMAT_PCM && code != FORMAT_FLOAT)
        format.found = false;
    return format;
}

bool usableFormat(const WavFormat& format)
{
    if (!format.found || (format.channels != 1 && format.channels != 2))
        return false;
    if (format.isFloat)
        return format.bits == 32 || format.bits == 64;
    return format.bits == 8 || format.bits == 16 || format.bits == 32;
}

// The sample farthest from silence among those given, the first of equals.
class PeakOfRun
{
public:
    void add(double value, double distance)
    {
        if (empty || distance > peakDistance) {
            peak = value;
            peakDistance = distance;
        }
        empty = false;
    }
    bool isEmpty() const { return empty; }
    // The peak, and a new run begun.
    double take()
    {
        empty = true;
        return peak;
    }

private:
    bool empty = true;
    double peak = 0.5;
    double peakDistance = 0;
};

// Reads up to want bytes, topping up short reads; the bytes got.
qint64 readFully(QFile& file, char* into, qint64 want)
{
    qint64 got = 0;
    while (got < want) {
        const qint64 part = file.read(into + got, want - got);
        if (part <= 0)
            break;
        got += part;
    }
    return got;
}

}

// Where the samples lie and how they are laid out.
struct WavVisualizer::Layout
{
    // -1 until the data chunk is found.
    qint64 start = -1;
    qint64 bytes = 0;
    bool isFloat = false;
    int bits = 0;
    int sampleBytes = 0;
    int frameBytes = 0;
    // Every frame whose first-channel sample is whole.
    qint64 frames = 0;
};

WavVisualizer::WavVisualizer(int maxPeaks, qint64 maxReadBytes)
    : peakLimit(qMax(1, maxPeaks)), readBudget(qMax<qint64>(1, maxReadBytes))
{
}

void WavVisualizer::setFile(const QString& fileName, bool force)
{
    if (!force && fileName == name)
        return;
    name = fileName;
    length = 0;
    readSamples = 0;
    sampleValues.clear();

    // A pipe or a device would block the open or never end. Unbuffered: the
    // sampled reads seek, and a buffer would read far past each window.
    QFile file(fileName);
    if (!FileReadLimits::open(&file, QString(), MaxFileBytes, QIODevice::ReadOnly | QIODevice::Unbuffered).isEmpty())
        return;
    const qint64 fileSize = file.size();
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return;

    // Walk the chunks up to the data chunk; the format chunk must come first.
    // Empty chunks advance 8 bytes a step: the steps are counted.
    WavFormat format;
    Layout data;
    qint64 pos = 12;
    for (int step = 0; step < MaxChunks && pos + 8 <= fileSize; ++step) {
        if (!file.seek(pos))
            return;
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return;
        const QByteArray id = header.left(4);
        const qint64 size = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(header.constData()) + 4);
        const qint64 body = pos + 8;
        if (id == "fmt ") {
            format = readFormat(file.read(qMin<qint64>(size, 64)));
        } else if (id == "data") {
            data.start = body;
            const qint64 remaining = fileSize - body;
            // A size of 0 or past the end (a stream never finished) means up to the end.
            data.bytes = (size == 0 || size > remaining) ? remaining : size;
            break;
        }
        // Chunks are padded to an even size.
        pos = body + size + (size & 1);
    }
    if (data.start < 0 || !usableFormat(format) || !file.seek(data.start))
        return;

    data.isFloat = format.isFloat;
    data.bits = format.bits;
    data.sampleBytes = format.bits / 8;
    data.frameBytes = format.channels * data.sampleBytes;
    data.frames = data.bytes / data.frameBytes + (data.bytes % data.frameBytes >= data.sampleBytes ? 1 : 0);
    // Data shorter than one sample holds none.
    if (data.frames == 0)
        return;
    if (data.bytes <= readBudget)
        readAllSamples(file, data);
    else
        readSampledRuns(file, data);
    if (format.sampleRate > 0) {
        const double ms = double(readSamples) / double(format.sampleRate) * 1000.0;
        length = ms < 9.0e18 ? qint64(ms) : std::numeric_limits<qint64>::max();
    }
}

void WavVisualizer::readAllSamples(QFile& file, const Layout& data)
{
    // Runs of equally many samples, so that at most peakLimit values are kept.
    const qint64 run = qMax<qint64>(1, (data.frames + peakLimit - 1) / peakLimit);
    sampleValues.reserve(int(qMin<qint64>((data.frames + run - 1) / run, peakLimit)));

    QByteArray buffer(CHUNK_BYTES - CHUNK_BYTES % data.frameBytes, Qt::Uninitialized);
    qint64 left = data.bytes;
    qint64 inRun = 0;
    PeakOfRun peak;
    while (readSamples < data.frames && left > 0) {
        // Whole frames per chunk: a short read is topped up.
        const qint64 want = qMin<qint64>(buffer.size(), left);
        const qint64 got = readFully(file, buffer.data(), want);
        if (got <= 0)
            break;
        left -= got;
        const uchar* bytes = reinterpret_cast<const uchar*>(buffer.constData());
        for (qint64 offset = 0; offset + data.sampleBytes <= got && readSamples < data.frames;
             offset += data.frameBytes) {
            double distance = 0;
            const double value = sampleValue(bytes + offset, data.bits, data.isFloat, &distance);
            peak.add(value, distance);
            ++readSamples;
            if (++inRun == run) {
                sampleValues.append(peak.take());
                inRun = 0;
            }
        }
        if (got < want)
            break;
    }
    if (!peak.isEmpty())
        sampleValues.append(peak.take());
}

void WavVisualizer::readSampledRuns(QFile& file, const Layout& data)
{
    const qint64 runs = qMin<qint64>(data.frames, qMin(peakLimit, MaxSampledPeaks));
    const qint64 run = (data.frames + runs - 1) / runs;
    // The budget shared among the runs, in whole frames, at least one each.
    const qint64 window = qBound<qint64>(1, readBudget / runs / data.frameBytes, run);
    sampleValues.reserve(int((data.frames + run - 1) / run));

    QByteArray buffer(int(window * data.frameBytes), Qt::Uninitialized);
    for (qint64 first = 0; first < data.frames; first += run) {
        const qint64 at = data.start + first * data.frameBytes;
        const qint64 want = qMin<qint64>(buffer.size(), data.start + data.bytes - at);
        const qint64 got = file.seek(at) ? readFully(file, buffer.data(), want) : 0;
        const uchar* bytes = reinterpret_cast<const uchar*>(buffer.constData());
        PeakOfRun peak;
        qint64 offset = 0;
        for (; offset + data.sampleBytes <= got; offset += data.frameBytes) {
            double distance = 0;
            const double value = sampleValue(bytes + offset, data.bits, data.isFloat, &distance);
            peak.add(value, distance);
        }
        if (!peak.isEmpty())
            sampleValues.append(peak.take());
        // A file cut short since its size was taken ends the waveform there.
        if (got < want) {
            readSamples = first + offset / data.frameBytes;
            return;
        }
    }
    readSamples = data.frames;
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
    if (m < 2)
        return;
    const double top = waveRect.y();
    QVector<QLine> lines;
    lines.reserve(m - 1);
    for (int i = 1; i < m; ++i) {
        lines.append(QLine(int(double(i - 1) / m * width), int(top + height * shown.at(i - 1)),
                           int(double(i) / m * width), int(top + height * shown.at(i))));
    }
    painter.drawLines(lines);
}
