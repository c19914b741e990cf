// The program's decode of a picture (ImageLimits::readImage, as the picture loader asks it:
// PNGs made premultiplied as they are kept) against Qt's QImageReader decoding the same file,
// by turns in the same run, for a 16-bit and an 8-bit RGBA PNG, a 24-bit BMP and a raw PPM,
// each written here once. Counters: each side's time on the thread's CPU clock ("ours ms",
// "qt ms"), ours over Qt's on that clock and on the wall clock ("cpu ours/qt", "wall ours/qt"),
// and our decode's peak over the picture it makes ("peak/picture"; the peak from the process's
// resident size, set back before each decode). BM_SvgAgainstQt does the same for SVG drawings
// against Qt's SVG renderer.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "document/pictures/imagelimits.h"
#include "document/pictures/pngreader.h"
#include "support/peakmemory.h"
#include "support/svgkinds.h"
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

// Both decodes by turns, so that neither side always meets the other's cold caches.
template <typename Ours, typename Theirs>
void inTurns(int round, const Ours& ours, const Theirs& qt)
{
    if (round % 2 == 0) {
        ours();
        qt();
    } else {
        qt();
        ours();
    }
}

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
        inTurns(rounds++, ourDecode, qtDecode);
    }
    state.counters["ours ms"] = 1000 * ours.cpu / rounds;
    state.counters["qt ms"] = 1000 * qt.cpu / rounds;
    state.counters["cpu ours/qt"] = ours.cpu / qt.cpu;
    state.counters["wall ours/qt"] = ours.wall / qt.wall;
    state.counters["peak/picture"] = peakRatio;
}

// The SVG kinds of tests/support/svgkinds.h, form 0 one path and 1 separate elements, read by the
// program against Qt's SVG renderer parsing the same file and drawing it in one pass, on the
// process's CPU clock (text is drawn on a thread of its own): "ours s", "qt s", "cpu ours/qt",
// "refused" where ours refused it.
void BM_SvgAgainstQt(benchmark::State& state)
{
    const SvgKinds::Kind& kind = SvgKinds::drawnKinds().at(int(state.range(0)));
    const SvgKinds::Form form = state.range(1) == 0 ? SvgKinds::OnePath : SvgKinds::Elements;
    state.SetLabel(QStringLiteral("%1, %2")
                       .arg(QLatin1String(kind.name), form == SvgKinds::OnePath ? "one path" : "elements")
                       .toStdString());
    const QString path = folder().filePath(QStringLiteral("kind%1-%2.svg").arg(state.range(0)).arg(state.range(1)));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(kind.make(1, form));
    file.close();
    double ours = 0;
    double qt = 0;
    bool refused = false;
    int rounds = 0;
    for (auto _ : state) {
        const auto ourDecode = [&]() {
            const double start = ThreadCpuClock::processNow();
            refused = ImageLimits::readImage(path).isNull() || refused;
            ours += ThreadCpuClock::processNow() - start;
        };
        const auto qtDecode = [&]() {
            const double start = ThreadCpuClock::processNow();
            QSvgRenderer renderer(path);
            QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            qt += ThreadCpuClock::processNow() - start;
        };
        inTurns(rounds++, ourDecode, qtDecode);
    }
    state.counters["ours s"] = ours / rounds;
    state.counters["qt s"] = qt / rounds;
    state.counters["cpu ours/qt"] = ours / qt;
    state.counters["refused"] = refused;
}

}

BENCHMARK(BM_DecodeAgainstQt)->DenseRange(0, 3)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgAgainstQt)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(SvgKinds::drawnKinds().size()) - 1, 1), {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
