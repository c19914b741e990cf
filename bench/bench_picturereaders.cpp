// The program's decode of a picture (ImageLimits::readImage, as the picture loader asks it:
// PNGs made premultiplied as they are kept) against Qt's QImageReader decoding the same file,
// by turns in the same run, for a 16-bit and an 8-bit RGBA PNG, a 24-bit BMP and a raw PPM,
// each written here once. Counters: each side's time on the thread's CPU clock ("ours ms",
// "qt ms"), ours over Qt's on that clock and on the wall clock ("cpu ours/qt", "wall ours/qt"),
// and our decode's peak over the picture it makes ("peak/picture"; the peak from the process's
// resident size, set back before each decode).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "document/pictures/imagelimits.h"
#include "document/pictures/pngreader.h"
#include "support/peakmemory.h"
#include "threadcpuclock.h"

namespace {

struct Kind
{
    const char* name;
    const char* file;
    const char* format;
    QImage::Format pixels;
    int side;
};

const Kind KINDS[] = {
    {"PNG RGBA 16-bit 4096", "wide.png", "png", QImage::Format_RGBA64, 4096},
    {"PNG RGBA 8-bit 4096", "narrow.png", "png", QImage::Format_ARGB32, 4096},
    {"BMP 24-bit 8192", "large.bmp", "bmp", QImage::Format_RGB888, 8192},
    {"PPM raw 4096", "raw.ppm", "ppm", QImage::Format_RGB888, 4096},
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Gradients under noise, translucent where the format has alpha, written once.
QString written(const Kind& kind)
{
    const QString path = folder().filePath(QString::fromLatin1(kind.file));
    if (QFile::exists(path))
        return path;
    QImage image(kind.side, kind.side, QImage::Format_ARGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < kind.side; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kind.side; ++x) {
            const int jitter = int(noise() % 16);
            row[x] = qRgba((x / 16 + jitter) & 0xff, (y / 16 + jitter) & 0xff, ((x + y) / 32) & 0xff,
                           64 + ((x ^ y) & 0x7f) + jitter);
        }
    }
    QImageWriter writer(path, kind.format);
    writer.write(image.convertToFormat(kind.pixels));
    return path;
}

struct Figures
{
    double cpu = 0;
    double wall = 0;
};

template <typename Decode>
Figures timed(Decode decode, qint64* peakKb = nullptr, qint64* pictureBytes = nullptr)
{
    const PeakMemory peak;
    QElapsedTimer wall;
    wall.start();
    const double start = ThreadCpuClock::now();
    const QImage image = decode();
    Figures figures{ThreadCpuClock::now() - start, double(wall.nsecsElapsed()) * 1e-9};
    if (peakKb)
        *peakKb = peak.growthKb();
    if (pictureBytes)
        *pictureBytes = image.sizeInBytes();
    if (image.isNull())
        std::fprintf(stderr, "no picture decoded\n");
    return figures;
}

void BM_DecodeAgainstQt(benchmark::State& state)
{
    const Kind& kind = KINDS[state.range(0)];
    state.SetLabel(kind.name);
    const QString path = written(kind);
    Figures ours;
    Figures qt;
    double peakRatio = 0;
    int rounds = 0;
    for (auto _ : state) {
        const auto ourDecode = [&]() {
            qint64 peakKb = 0;
            qint64 picture = 0;
            PngReader::setPremultiplied(true);
            const Figures f = timed([&]() { return ImageLimits::readImage(path); }, &peakKb, &picture);
            PngReader::setPremultiplied(false);
            ours.cpu += f.cpu;
            ours.wall += f.wall;
            if (picture > 0)
                peakRatio = std::max(peakRatio, double(peakKb) * 1024 / double(picture));
        };
        const auto qtDecode = [&]() {
            const Figures f = timed([&]() {
                QImageReader reader(path, kind.format);
                return reader.read();
            });
            qt.cpu += f.cpu;
            qt.wall += f.wall;
        };
        // By turns, so that neither side always meets the other's cold caches.
        if (rounds % 2 == 0) {
            ourDecode();
            qtDecode();
        } else {
            qtDecode();
            ourDecode();
        }
        ++rounds;
    }
    state.counters["ours ms"] = 1000 * ours.cpu / rounds;
    state.counters["qt ms"] = 1000 * qt.cpu / rounds;
    state.counters["cpu ours/qt"] = ours.cpu / qt.cpu;
    state.counters["wall ours/qt"] = ours.wall / qt.wall;
    state.counters["peak/picture"] = peakRatio;
}

}

BENCHMARK(BM_DecodeAgainstQt)->DenseRange(0, 3)->Iterations(6)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
