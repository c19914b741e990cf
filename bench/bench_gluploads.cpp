// The OpenGL canvas's texture store taking new pictures: the paints, one after another, until
// every picture drawn is whole. Run under an X server with OpenGL (Mesa's software renderer):
//   xvfb-run -a -s "-screen 0 1366x768x24" ./bench_gluploads
// Counters: "longest" the longest paint's upload work in ms, "paints" the paints it took,
// "ratio" the longest paint against the same run's paint of one picture alone (1 when a paint
// of many pictures holds the window's thread no longer than a paint of one).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGLContext>
#include <QGLWidget>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <memory>

#include "canvas/gltexturestore.h"

namespace {

// A picture whose colours change along both sides, so no row is like another.
QImage painted(int side, int seed)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb((x * 3 + seed * 40) & 255, (y * 5 + x) & 255, ((x ^ y) + seed * 90) & 255);
    }
    return image;
}

struct GlSurface
{
    std::unique_ptr<QGLWidget> widget{new QGLWidget};
    GlTextureStore* store = nullptr;

    GlSurface()
    {
        widget->resize(64, 64);
        widget->show();
        widget->makeCurrent();
        store = GlTextureStore::of(widget->context()->contextHandle());
    }
    // Paints until every picture is whole; the longest paint's ms.
    double paintAll(const QVector<QPixmap>& pictures, int& paints)
    {
        widget->makeCurrent();
        double longest = 0.0;
        paints = 0;
        do {
            QElapsedTimer clock;
            clock.start();
            for (const QPixmap& picture : pictures)
                store->pieces(picture, &picture, false, 245.0);
            store->paintDone();
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
            ++paints;
        } while (store->uploading() && paints < 10000);
        // Undrawn, every texture goes.
        for (int i = 0; i <= GlTextureStore::KeptPaints; ++i)
            store->paintDone();
        return longest;
    }
};

std::unique_ptr<GlSurface> made;

GlSurface& surface()
{
    if (!made)
        made.reset(new GlSurface);
    return *made;
}

QVector<QPixmap> fresh(int count, int side)
{
    static QVector<QImage> images;
    while (images.size() < count)
        images.append(painted(side, images.size()));
    QVector<QPixmap> pictures;
    for (int i = 0; i < count; ++i)
        pictures.append(QPixmap::fromImage(images.at(i)));
    return pictures;
}

// Ten 4096 x 4096 pictures shown at 245 px, as a project of ten large pictures shows them; the
// argument is how many are new in the same paint.
void newPictures(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int side = 4096;
    GlSurface& gl = surface();
    int paints = 0;
    const double alone = gl.paintAll(fresh(1, side), paints);
    double longest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<QPixmap> pictures = fresh(count, side);
        state.ResumeTiming();
        longest = std::max(longest, gl.paintAll(pictures, paints));
    }
    state.counters["longest"] = longest;
    state.counters["paints"] = paints;
    state.counters["ratio"] = alone > 0.0 ? longest / alone : 0.0;
}

}

BENCHMARK(newPictures)->Arg(1)->Arg(10)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The widget and its context go before the application.
    made.reset();
    return 0;
}
