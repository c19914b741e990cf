// JpegReader's whole decode against the cost the marker walk prices it at, for
// ordinary pictures (written by Qt's writer: baseline and progressive, grey and
// colour; by libjpeg: colour at full sampling and CMYK, at the best quality) and for pictures of empty scans (written here: every scan walks all
// its blocks with no coded data, arithmetic or Huffman coded), each iteration
// timed on the thread's CPU clock. Counters: the walk's cost in milliseconds,
// the decode's time over it ("time/cost"), and Qt's reader over ours
// ("qt/ours") for the pictures Qt's reader decodes. A picture the walk refuses
// decodes nothing ("refused" 1): its cost is what the walk had priced when it
// stopped. Run by hand, in Release.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <functional>
#include <vector>

#include "document/pictures/filewindow.h"
#include "document/pictures/jpegmarkers.h"
#include "document/pictures/jpegreader.h"
#include "support/jpegencoder.h"
#include "threadcpuclock.h"

namespace {

QByteArray be16(int value)
{
    return QByteArray(1, char(value >> 8)) + char(value & 0xff);
}

QByteArray segment(int code, const QByteArray& body)
{
    return QByteArray(1, '\xff') + char(code) + be16(body.size() + 2) + body;
}

// A progressive picture of side x side whose scans hold no data: the DC of every component,
// then the AC of each by turns.
QByteArray emptyScans(bool arithmetic, bool runs, int side, int components, int scans)
{
    QByteArray frame = QByteArray(1, '\x08') + be16(side) + be16(side) + char(components);
    for (int i = 0; i < components; ++i)
        frame += QByteArray(1, char(i + 1)) + char(i == 0 && components > 1 ? 0x22 : 0x11) + '\0';
    QByteArray jpeg = QByteArray("\xff\xd8", 2) + segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'))
        + segment(arithmetic ? 0xca : 0xc2, frame);
    if (!arithmetic) {
        const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0');
        jpeg += segment(0xc4, QByteArray(1, '\x00') + oneCode + '\0');
        jpeg += segment(0xc4, QByteArray(1, '\x10') + oneCode + char(runs ? 0xe0 : 0x00));
    }
    QByteArray first(1, char(components));
    for (int i = 1; i <= components; ++i)
        first += QByteArray(1, char(i)) + '\0';
    jpeg += segment(0xda, first + QByteArray("\0\0\0", 3));
    for (int s = 1; s < scans; ++s)
        jpeg += segment(0xda, QByteArray(1, '\x01') + char(1 + s % components) + '\0' + '\x01' + '\x3f' + '\0');
    return jpeg + QByteArray("\xff\xd9", 2);
}

// Soft gradients with a little noise in the low bits, as a photograph compresses.
QImage photo(int side, bool grey)
{
    QImage picture(side, side, QImage::Format_RGB32);
    quint32 noise = 7;
    for (int y = 0; y < side; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 28);
            row[x] = qRgb(qBound(0, 128 + int(100 * std::sin(x / 97.0)) + n, 255),
                          qBound(0, 128 + int(100 * std::cos(y / 71.0)) + n, 255), ((x + y) / 64 + n) & 0xff);
        }
    }
    return grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
}

QByteArray written(const QImage& picture, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

struct Kind
{
    const char* name;
    std::function<QByteArray()> make;
    bool qt;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"empty scans, arithmetic, grey 8192, 100", [] { return emptyScans(true, false, 8192, 1, 100); }, false},
        {"empty scans, arithmetic, grey 8192, 30", [] { return emptyScans(true, false, 8192, 1, 30); }, false},
        {"empty scans, Huffman, grey 8192, 100", [] { return emptyScans(false, false, 8192, 1, 100); }, false},
        {"empty scans, band runs, grey 8192, 100", [] { return emptyScans(false, true, 8192, 1, 100); }, false},
        {"empty scans, arithmetic, colour 8192, 100", [] { return emptyScans(true, false, 8192, 3, 100); }, false},
        {"baseline grey 8192", [] { return written(photo(8192, true), false); }, true},
        {"baseline colour 8192", [] { return written(photo(8192, false), false); }, true},
        {"progressive colour 8192", [] { return written(photo(8192, false), true); }, true},
        {"progressive colour 4096", [] { return written(photo(4096, false), true); }, true},
        {"baseline colour 4:4:4 q100 8192", [] { return JpegEncoder::best(8192, 3); }, true},
        {"baseline CMYK q100 8192", [] { return JpegEncoder::best(8192, 4); }, true},
    };
    return all;
}

// The walk's frame of bytes, with its cost, refused or not.
JpegMarkers::Frame walked(const QByteArray& bytes, QString* why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    FileWindow window(&buffer);
    JpegMarkers::Frame frame;
    JpegMarkers::walk(window, true, &frame, why);
    return frame;
}

void BM_DecodeAgainstCost(benchmark::State& state)
{
    const Kind& kind = kinds().at(size_t(state.range(0)));
    state.SetLabel(kind.name);
    const QByteArray bytes = kind.make();
    QString why;
    const JpegMarkers::Frame frame = walked(bytes, &why);
    double ours = 0;
    double qt = 0;
    int runs = 0;
    for (auto _ : state) {
        const double start = ThreadCpuClock::now();
        const QImage image = JpegReader::read(bytes, frame.size, QSize());
        ours += ThreadCpuClock::now() - start;
        benchmark::DoNotOptimize(image.constBits());
        if (kind.qt) {
            const double qtStart = ThreadCpuClock::now();
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            const QImage theirs = QImageReader(&buffer, "jpeg").read();
            qt += ThreadCpuClock::now() - qtStart;
            benchmark::DoNotOptimize(theirs.constBits());
        }
        ++runs;
    }
    state.counters["cost ms"] = double(frame.cost);
    state.counters["refused"] = why.isEmpty() ? 0 : 1;
    state.counters["ms"] = 1000 * ours / runs;
    state.counters["time/cost"] = frame.cost > 0 ? 1000 * ours / runs / double(frame.cost) : 0;
    if (kind.qt)
        state.counters["qt/ours"] = qt / ours;
}

}

BENCHMARK(BM_DecodeAgainstCost)->DenseRange(0, 10)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
