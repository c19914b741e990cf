// The check a file list makes of each picture (ImageLimits::acceptable: the
// file's kind and size, one open and the header reader's few small reads)
// against a bare baseline in the same run: the file opened and its first 64
// bytes read. Pictures: an ordinary 256 x 256 PNG and JPEG, written here.
//  - Baseline/<format>: the open and read alone;
//  - Check/<format>: the check alone;
//  - Ratio/<format>: both in each iteration, reporting "ratio" (check time
//    over baseline time, both as the thread's CPU time, so that a loaded
//    machine does not skew it). Either stops with an error when the check
//    does not accept the picture.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "document/pictures/imagelimits.h"
#include "threadcpuclock.h"

namespace {

const char* const FORMATS[] = {"png", "jpeg"};

QTemporaryDir* folder = nullptr;

// A 256 x 256 picture of smooth colour with some detail, as a photo or a drawing would be.
QString picture(int format)
{
    const QString path = folder->filePath(QStringLiteral("picture.") + QLatin1String(FORMATS[format]));
    if (!QFile::exists(path)) {
        QImage image(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x)
                image.setPixel(x, y, qRgb(x, y, (x * y) % 256));
        }
        image.save(path, FORMATS[format], 90);
    }
    return path;
}

bool baseline(const QString& path)
{
    QFile file(path);
    char start[64];
    return file.open(QIODevice::ReadOnly) && file.read(start, sizeof start) == sizeof start;
}

void BM_Baseline(benchmark::State& state)
{
    const QString path = picture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(baseline(path));
    state.SetLabel(FORMATS[state.range(0)]);
}

void BM_Check(benchmark::State& state)
{
    const QString path = picture(int(state.range(0)));
    for (auto _ : state) {
        if (!ImageLimits::acceptable(path)) {
            state.SkipWithError("the picture is not accepted");
            break;
        }
    }
    state.SetLabel(FORMATS[state.range(0)]);
}

void BM_Ratio(benchmark::State& state)
{
    const QString path = picture(int(state.range(0)));
    double bare = 0;
    double checked = 0;
    for (auto _ : state) {
        const double start = ThreadCpuClock::now();
        benchmark::DoNotOptimize(baseline(path));
        const double middle = ThreadCpuClock::now();
        const bool accepted = ImageLimits::acceptable(path);
        const double end = ThreadCpuClock::now();
        if (!accepted) {
            state.SkipWithError("the picture is not accepted");
            break;
        }
        bare += middle - start;
        checked += end - middle;
    }
    state.counters["ratio"] = bare > 0 ? checked / bare : 0;
    state.SetLabel(FORMATS[state.range(0)]);
}

}

BENCHMARK(BM_Baseline)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Check)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ratio)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    folder = &scratch;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    folder = nullptr;
    return 0;
}
