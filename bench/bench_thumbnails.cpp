// Thumbnails of 128 x 128 from pictures of 2048 x 2048:
//  - ShrinkRows: a picture decoded whole (an indexed BMP, a grey PGM, an
//    RGB one) shrunk a row at a time by RowShrinker, on one thread and on
//    four at once, as the file list's workers shrink them;
//  - PngReaderThumbnail: PngReader's thumbnail straight from a PNG's rows, plain
//    and interlaced.
// Counter: seconds per source pixel ("per_pixel").
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "document/pictures/pngreader.h"
#include "document/pictures/rowshrinker.h"
#include "support/pngencoder.h"

namespace {

const int SIDE = 2048;
const QSize THUMBNAIL(128, 128);
QTemporaryDir* folder = nullptr;

const QImage::Format FORMATS[] = {QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_RGB888};

QImage picture(QImage::Format format)
{
    QImage image(SIDE, SIDE, format);
    if (format == QImage::Format_Indexed8) {
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << qRgba(i, 255 - i, i / 2, 255);
        image.setColorTable(table);
    }
    for (int y = 0; y < SIDE; ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < image.bytesPerLine(); ++i)
            line[i] = uchar(i * 7 + y * 3);
    }
    return image;
}

void setPerPixel(benchmark::State& state)
{
    state.counters["per_pixel"] = benchmark::Counter(double(SIDE) * SIDE, benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
}

void BM_ShrinkRows(benchmark::State& state)
{
    const QImage image = picture(FORMATS[state.range(0)]);
    for (auto _ : state) {
        RowShrinker shrinker(image.size(), THUMBNAIL);
        for (int y = 0; y < image.height(); ++y)
            shrinker.addRow(image, y);
        benchmark::DoNotOptimize(shrinker.result().constBits());
    }
    setPerPixel(state);
}

void BM_PngReaderThumbnail(benchmark::State& state)
{
    PngEncoder::Picture p;
    p.width = SIDE;
    p.height = SIDE;
    p.colourType = 6;
    p.interlaced = state.range(0) != 0;
    p.sample = [](int x, int y, int c) { return quint16((x * 7 + y * 3 + c * 50) & 0xff); };
    const QString path = folder->filePath(QStringLiteral("p%1.png").arg(state.range(0)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(PngEncoder::encode(p)) < 0)
        state.SkipWithError("not written");
    file.close();
    for (auto _ : state) {
        if (PngReader::read(path, THUMBNAIL).size() != THUMBNAIL)
            state.SkipWithError("no thumbnail");
    }
    setPerPixel(state);
}

}

// Indexed8, Grayscale8, RGB888.
BENCHMARK(BM_ShrinkRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShrinkRows)->Arg(0)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
// Plain, interlaced.
BENCHMARK(BM_PngReaderThumbnail)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    folder = new QTemporaryDir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete folder;
    return 0;
}
