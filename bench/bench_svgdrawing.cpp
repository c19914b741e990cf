// SVG pictures of 1000 x 1000, drawn as the SVG reader draws them (the bare
// baseline, SvgReaderDecode) and by SvgDrawing (SvgDrawingDraw: the cost
// judge, then the drawing in bands), and the judge alone (SvgDrawingPlan):
//  - 0: 2000 small shapes with pens, as an illustration has;
//  - 1: one path of 200 long edges between random points, drawn in bands.
// The ratio of SvgDrawingDraw to SvgReaderDecode is what the judge and the
// bands add.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>

#include "document/svgdrawing.h"

namespace {

const int SIDE = 1000;

QByteArray drawing(int kind)
{
    QRandomGenerator random(7);
    QString body;
    if (kind == 0) {
        for (int i = 0; i < 2000; ++i)
            body += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#%4\" stroke=\"black\" "
                                   "stroke-width=\"1.5\"/>")
                        .arg(random.bounded(SIDE))
                        .arg(random.bounded(SIDE))
                        .arg(2 + random.bounded(20))
                        .arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0'));
    } else {
        QString path = QStringLiteral("M0 0");
        for (int i = 0; i < 200; ++i)
            path += QStringLiteral(" L%1 %2").arg(random.bounded(SIDE + 1)).arg(random.bounded(SIDE + 1));
        body = QStringLiteral("<path fill-rule=\"evenodd\" d=\"%1 z\"/>").arg(path);
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\">%2</svg>")
        .arg(SIDE)
        .arg(body)
        .toUtf8();
}

void BM_SvgReaderDecode(benchmark::State& state)
{
    QByteArray text = drawing(int(state.range(0)));
    for (auto _ : state) {
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "svg");
        benchmark::DoNotOptimize(reader.read().constBits());
    }
}

void BM_SvgDrawingDraw(benchmark::State& state)
{
    const QByteArray text = drawing(int(state.range(0)));
    for (auto _ : state) {
        const SvgDrawing svg(text);
        QString why;
        benchmark::DoNotOptimize(svg.draw(svg.size(), &why).constBits());
    }
}

void BM_SvgDrawingPlan(benchmark::State& state)
{
    const QByteArray text = drawing(int(state.range(0)));
    const SvgDrawing svg(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(svg.plan(svg.size()).cost);
    state.counters["bands"] = double(svg.plan(svg.size()).bandEnds.size());
}

}

BENCHMARK(BM_SvgReaderDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgDrawingDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgDrawingPlan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
