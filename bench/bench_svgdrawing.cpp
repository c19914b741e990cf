// SVG pictures drawn as the SVG reader draws them (the bare baseline,
// SvgReaderDecode) and by SvgDrawing (SvgDrawingDraw: the cost judge, then
// the drawing), and the judge alone (SvgDrawingPlan). Of 1000 x 1000:
//  - 0: 2000 small shapes with pens, as an illustration has;
//  - 1: one path of 200 long edges between random points, drawn in bands;
//  - 2: one path of 10 such edges with a pen 1.5 wide dashed every tenth of
//    a pixel, stroked dash by dash;
//  - 3: 100 rectangles over the whole drawing filled with a radial gradient;
//  - 4: 25 lines of text of 200 characters;
// of 2048 x 2048:
//  - 5: 256 straight lines 5000 pixels wide;
//  - 6: 900 texts of 200 characters above the drawing, laid out, not drawn;
//  - 7: 500 lines 8 pixels wide dashed 3 2 1 2;
//  - 8: 2000 lines 2 pixels wide dashed 0.5 0.5;
//  - 9: 3000 lines 3 pixels wide dashed 3 3.
// The ratio of SvgDrawingDraw to SvgReaderDecode is what the judge and the
// bands add; ns_per_step is the time of SvgDrawingDraw for each step it was
// judged to cost, which the judge keeps near 25 ns for every kind.
// SvgDrawingOverReader times both in turns, in the process's CPU time, and
// gives their ratio (over_reader): 6, whose text is laid out at every walk,
// is drawn in the walk that prices it, near 1 where two walks made it 2.
// SvgDrawingCancel raises a cancel a tenth of a second into drawing each of
// the kinds and measures how long the drawing goes on after it: 6 is drawn
// from pieces of its text, a cancel seen between them.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <thread>

#include "document/pictures/svgdrawing.h"
#include "threadcpuclock.h"

namespace {

const int SIDE = 1000;
const int LARGE = 2048;

// Lines between random points of the large drawing, each stroked with attributes.
QString lines(int count, const QString& attributes)
{
    QRandomGenerator random(7);
    QString body;
    for (int i = 0; i < count; ++i)
        body += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"navy\" %5/>")
                    .arg(random.bounded(LARGE))
                    .arg(random.bounded(LARGE))
                    .arg(random.bounded(LARGE))
                    .arg(random.bounded(LARGE))
                    .arg(attributes);
    return body;
}

QByteArray drawing(int kind)
{
    QRandomGenerator random(7);
    QString body;
    int side = SIDE;
    if (kind >= 5) {
        side = LARGE;
        if (kind == 5) {
            body = lines(256, QStringLiteral("stroke-width=\"5000\""));
        } else if (kind == 6) {
            const QString line = QStringLiteral("Kelvane draws ").repeated(15).left(200);
            for (int i = 0; i < 900; ++i)
                body += QStringLiteral("<text x=\"10\" y=\"%1\" font-size=\"12\">%2</text>").arg(-5000 + i * 4).arg(line);
        } else if (kind == 7) {
            body = lines(500, QStringLiteral("stroke-width=\"8\" stroke-dasharray=\"3 2 1 2\""));
        } else if (kind == 8) {
            body = lines(2000, QStringLiteral("stroke-width=\"2\" stroke-dasharray=\"0.5 0.5\""));
        } else {
            body = lines(3000, QStringLiteral("stroke-width=\"3\" stroke-dasharray=\"3 3\""));
        }
    } else if (kind == 0) {
        for (int i = 0; i < 2000; ++i)
            body += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#%4\" stroke=\"black\" "
                                   "stroke-width=\"1.5\"/>")
                        .arg(random.bounded(SIDE))
                        .arg(random.bounded(SIDE))
                        .arg(2 + random.bounded(20))
                        .arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0'));
    } else if (kind == 1 || kind == 2) {
        QString path = QStringLiteral("M0 0");
        for (int i = 0; i < (kind == 1 ? 200 : 10); ++i)
            path += QStringLiteral(" L%1 %2").arg(random.bounded(SIDE + 1)).arg(random.bounded(SIDE + 1));
        body = kind == 1 ? QStringLiteral("<path fill-rule=\"evenodd\" d=\"%1 z\"/>").arg(path)
                         : QStringLiteral("<path fill=\"none\" stroke=\"black\" stroke-width=\"1.5\" "
                                          "stroke-dasharray=\"0.1 0.1\" d=\"%1\"/>")
                               .arg(path);
    } else if (kind == 3) {
        body = QStringLiteral("<defs><radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                              "<stop offset=\"1\" stop-color=\"blue\"/></radialGradient></defs>");
        for (int i = 0; i < 100; ++i)
            body += QStringLiteral("<rect width=\"%1\" height=\"%1\" fill=\"url(#g)\"/>").arg(SIDE);
    } else {
        const QString line = QStringLiteral("Kelvane draws ").repeated(15).left(200);
        for (int i = 0; i < 25; ++i)
            body += QStringLiteral("<text x=\"10\" y=\"%1\" font-size=\"12\">%2</text>").arg(20 + i * 38).arg(line);
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\">%2</svg>")
        .arg(side)
        .arg(body)
        .toUtf8();
}

QImage readerDecode(QByteArray& text)
{
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    return reader.read();
}

void BM_SvgReaderDecode(benchmark::State& state)
{
    QByteArray text = drawing(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readerDecode(text).constBits());
}

void BM_SvgDrawingOverReader(benchmark::State& state)
{
    QByteArray text = drawing(int(state.range(0)));
    double reader = 0;
    double drawn = 0;
    for (auto _ : state) {
        double start = ThreadCpuClock::processNow();
        benchmark::DoNotOptimize(readerDecode(text).constBits());
        reader += ThreadCpuClock::processNow() - start;
        start = ThreadCpuClock::processNow();
        const SvgDrawing svg(text);
        QString why;
        benchmark::DoNotOptimize(svg.draw(svg.size(), &why).constBits());
        const double spent = ThreadCpuClock::processNow() - start;
        drawn += spent;
        state.SetIterationTime(spent);
    }
    state.counters["over_reader"] = reader > 0 ? drawn / reader : 0;
}

void BM_SvgDrawingDraw(benchmark::State& state)
{
    const QByteArray text = drawing(int(state.range(0)));
    for (auto _ : state) {
        const SvgDrawing svg(text);
        QString why;
        benchmark::DoNotOptimize(svg.draw(svg.size(), &why).constBits());
    }
    const SvgDrawing svg(text);
    state.counters["ns_per_step"] = benchmark::Counter(double(svg.plan(svg.size()).cost) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}

void BM_SvgDrawingPlan(benchmark::State& state)
{
    const QByteArray text = drawing(int(state.range(0)));
    const SvgDrawing svg(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(svg.plan(svg.size()).cost);
    const SvgDrawing::Plan plan = svg.plan(svg.size());
    state.counters["bands"] = double(plan.bandEnds.size());
    state.counters["cost"] = double(plan.cost);
    state.counters["pass_cost"] = double(plan.passCost);
}

void BM_SvgDrawingCancel(benchmark::State& state)
{
    const QByteArray text = drawing(int(state.range(0)));
    const SvgDrawing svg(text);
    double most = 0;
    for (auto _ : state) {
        std::atomic<bool> cancelled(false);
        std::chrono::steady_clock::time_point raised;
        std::thread canceller([&]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            raised = std::chrono::steady_clock::now();
            cancelled = true;
        });
        QString why;
        benchmark::DoNotOptimize(svg.draw(svg.size(), &why, &cancelled).constBits());
        const auto done = std::chrono::steady_clock::now();
        canceller.join();
        const double after = std::chrono::duration<double>(done - raised).count();
        most = std::max(most, after);
        state.SetIterationTime(std::max(0.0, after));
    }
    state.counters["most_s"] = most;
}

}

BENCHMARK(BM_SvgReaderDecode)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgDrawingDraw)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgDrawingOverReader)->DenseRange(0, 9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgDrawingPlan)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgDrawingCancel)->DenseRange(0, 9)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
