#include "timeline/wavvisualizer.h"

#include <QDataStream>
#include <QFile>
#include <QLine>
#include <QPainter>

#include <limits>

namespace {

// One sample of the given width, or false at the end of the data.
bool readSample(QDataStream& in, int bits, double* value)
{
    if (bits == 8) {
        quint8 sample = 0;
        in >> sample;
        *value = sample / 255.0;
    } else if (bits == 16) {
        qint16 sample = 0;
        in >> sample;
        *value = (double(sample) + 32768.0) / 65535.0;
    } else {
        qint32 sample = 0;
        in >> sample;
        *value = (double(sample) + 2147483648.0) / 4294967295.0;
    }
    return in.status() == QDataStream::Ok;
}

}

void WavVisualizer::setFile(const QString& fileName, bool force)
{
    if (!force && fileName == name)
        return;
    name = fileName;
    length = 0;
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
    in.skipRawData(8);
    in.readRawData(tag, 4);
    in.skipRawData(10);
    in >> channels >> sampleRate;
    in.skipRawData(6);
    in >> bits;
    in.skipRawData(4);
    in >> dataSize;
    if (in.status() != QDataStream::Ok || QByteArray(tag, 4) != "WAVE")
        return;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16 && bits != 32))
        return;

    const qint64 frameBytes = qint64(channels) * (bits / 8);
    sampleValues.reserve(int(qMin<qint64>((file.size() - 44) / frameBytes + 1, std::numeric_limits<int>::max() / 16)));
    double value = 0.0;
    double ignored = 0.0;
    while (!in.atEnd()) {
        if (!readSample(in, bits, &value))
            break;
        sampleValues.append(value);
        if (channels == 2 && !readSample(in, bits, &ignored))
            break;
    }
    if (sampleRate > 0)
        length = int(double(sampleValues.size()) / sampleRate * 1000.0);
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
