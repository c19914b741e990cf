// Pictures judged by what their decode costs: each kind beside its floor, in the process's CPU
// time, measured in turns in the same run (the least of three rounds each).
//  - SvgKind/k/f: the SVG kinds of tests/support/svgkinds.h at their real sizes, f 0 one path,
//    1 separate elements; floor_s is Qt's SVG renderer alone (parse and one pass), drawn_s
//    SvgDrawing (parse, walk, bands); over_floor their ratio. What the floor draws within two
//    seconds must be drawn within 1.5 times it, or the floor and half a second.
//  - SvgStopped/k: drawings past the deadline (0 to 2 texts, 3 one long dashed zigzag, 4 a
//    polygon of many crossings); spent_s is the time the draw took before it was stopped, past_s
//    what it spent past the deadline (at most CpuDeadline::CheckSeconds).
//  - SvgCancelled/k: drawings of dear single calls (dearCallKind), cancelled at three points of
//    their drawing: most_s, the longest a drawing went on once cancelled (stopped or drawn to its
//    end), must stay under CpuDeadline::CheckSeconds.
//  - SvgHeld/k: drawings holding their pictures as data: addresses (heldKind), floor_s Qt's
//    renderer alone, which decodes them itself, drawn_s SvgDrawing, which judges them and decodes
//    them by our own readers; the same rule as SvgKind.
//  - Jpeg/k: photographs of 8192 x 8192 written by libjpeg: 0 colour at 4:2:0 and quality 90,
//    1 colour at 4:4:4 and quality 100, 2 CMYK at quality 100, 3 and 4 arithmetic-coded
//    progressive colour of 8192 x 8192 and 7000 x 7000, 5 progressive colour of 8192 x 8192 in the
//    most scans allowed, 6 the same with its luma at two samples across for one down, 7 an
//    arithmetic-coded progressive one of one grey in the most scans (a few kB); floor_s is libjpeg
//    alone decoding every row, drawn_s JpegReader; a decode past the deadline shows stopped 1 and
//    past_s. All times are the process's CPU time, user and system.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "document/pictures/cpudeadline.h"
#include "document/pictures/jpegmarkers.h"
#include "document/pictures/jpegreader.h"
#include "document/pictures/svgdrawing.h"
#include "support/jpegencoder.h"
#include "support/picturebytes.h"
#include "support/svgkinds.h"
#include "threadcpuclock.h"

namespace {

// The process's CPU time of work: a drawing of text is drawn on a thread of its own.
double seconds(const std::function<void()>& work)
{
    const double start = ThreadCpuClock::processNow();
    work();
    return ThreadCpuClock::processNow() - start;
}

QImage readerDecode(QByteArray text)
{
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    return reader.read();
}

// The least of three rounds of each of two kinds of work, in turns.
void inTurns(const std::function<void()>& floor, const std::function<void()>& drawn, double* floorSeconds,
             double* drawnSeconds)
{
    for (int round = 0; round < 3; ++round) {
        const double a = seconds(floor);
        const double b = seconds(drawn);
        *floorSeconds = round == 0 ? a : std::min(*floorSeconds, a);
        *drawnSeconds = round == 0 ? b : std::min(*drawnSeconds, b);
    }
}

// Qt's renderer alone (floor_s) beside SvgDrawing (drawn_s) on content, in turns.
void drawnBesideTheFloor(benchmark::State& state, const QByteArray& content)
{
    double floor = 0;
    double drawn = 0;
    bool refused = false;
    for (auto _ : state) {
        inTurns([&]() { benchmark::DoNotOptimize(readerDecode(content)); },
                [&]() {
                    const SvgDrawing drawing(content);
                    QString why;
                    refused = drawing.draw(drawing.size(), &why).isNull() || refused;
                },
                &floor, &drawn);
    }
    state.counters["floor_s"] = floor;
    state.counters["drawn_s"] = drawn;
    state.counters["over_floor"] = drawn / floor;
    state.counters["refused"] = refused;
}

void SvgKind(benchmark::State& state)
{
    const SvgKinds::Kind& kind = SvgKinds::drawnKinds().at(int(state.range(0)));
    drawnBesideTheFloor(state, kind.make(1, state.range(1) == 0 ? SvgKinds::OnePath : SvgKinds::Elements));
    state.SetLabel(kind.name);
}
BENCHMARK(SvgKind)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(SvgKinds::drawnKinds().size()) - 1, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

QByteArray stoppedKind(int kind)
{
    switch (kind) {
    case 0:
        return SvgKinds::manyTexts(1, SvgKinds::Elements);
    case 1:
        return SvgKinds::manyTexts(1, SvgKinds::OnePath);
    case 2:
        return SvgKinds::manyTexts(2, SvgKinds::Elements);
    case 3: {
        // One dashed polyline across the drawing and back 2,000 times.
        QString points;
        for (int i = 0; i < 2000; ++i)
            points += QStringLiteral("%1,%2 ").arg(i % 2 == 0 ? 40 : 3960).arg(i * 2);
        return SvgKinds::document(4000, 4000,
                                  QStringLiteral("<polyline fill=\"none\" stroke=\"black\" stroke-width=\"2\" "
                                                 "stroke-dasharray=\"2 2\" points=\"%1\"/>")
                                      .arg(points));
    }
    default: {
        QString path = QStringLiteral("M0 0");
        for (int i = 0; i < 1000; ++i)
            path += QStringLiteral(" L%1 %2").arg((i * 7919) % 2001).arg((i * 104729) % 2001);
        return SvgKinds::document(2000, 2000, QStringLiteral("<path fill-rule=\"evenodd\" d=\"%1 z\"/>").arg(path));
    }
    }
}

void SvgStopped(benchmark::State& state)
{
    const QByteArray content = stoppedKind(int(state.range(0)));
    double spent = 0;
    bool stopped = false;
    for (auto _ : state) {
        spent = seconds([&]() {
            const SvgDrawing drawing(content);
            QString why;
            stopped = drawing.draw(drawing.size(), &why).isNull() && why.startsWith(QLatin1String("it took over"));
        });
    }
    state.counters["spent_s"] = spent;
    state.counters["past_s"] = spent - CpuDeadline::limit();
    state.counters["stopped"] = stopped;
}
BENCHMARK(SvgStopped)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kSecond);

// Drawings whose single calls are dear: a kind of drawnKinds() in one path (0 to 7), a path of
// 20,000 long lines (8), a wide gradient pen along curves (9), captions over a wide path (10), one
// line of wide curves plain (11), dashed (12), with round joins (13).
QByteArray dearCallKind(int kind)
{
    const int count = int(SvgKinds::drawnKinds().size());
    if (kind == count + 3)
        return SvgKinds::curvesInOneLine(1, QString());
    if (kind == count + 4)
        return SvgKinds::curvesInOneLine(1, QStringLiteral("stroke-dasharray=\"120 40\""));
    if (kind == count + 5)
        return SvgKinds::curvesInOneLine(1, QStringLiteral("stroke-linejoin=\"round\""));
    if (kind < count)
        return SvgKinds::drawnKinds().at(kind).make(1, SvgKinds::OnePath);
    const int side = 2048;
    if (kind == count) {
        QString path = QStringLiteral("M0 0");
        for (int i = 0; i < 20000; ++i)
            path += QStringLiteral(" L%1 %2").arg((i * 7919) % (side + 1)).arg((i * 104729) % (side + 1));
        return SvgKinds::document(side, side,
                                  QStringLiteral("<path fill=\"none\" stroke=\"black\" stroke-width=\"1.5\" d=\"%1\"/>")
                                      .arg(path));
    }
    const QString gradient = QStringLiteral(
        "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" "
        "stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient></defs>");
    QString curves;
    for (int i = 0; i < 40; ++i)
        curves += QStringLiteral("M0 %1 C%2 0 %3 %2 %2 %4 ").arg((i * 97) % side).arg(side).arg(side / 2).arg((i * 53) % side);
    const QString wide = QStringLiteral("<path fill=\"none\" stroke=\"url(#g)\" stroke-width=\"400\" d=\"%1\"/>").arg(curves);
    if (kind == count + 1)
        return SvgKinds::document(side, side, gradient + wide);
    QString captions;
    for (int i = 0; i < 300; ++i)
        captions += QStringLiteral("<text x=\"10\" y=\"%1\" font-size=\"12\">Kelvane draws cut-out figures</text>")
                        .arg(-4000 + i * 13);
    return SvgKinds::document(side, side, captions + gradient + wide);
}

// How long a drawing goes on once cancelled, the cancel raised at a tenth, a third and two thirds
// of its whole drawing's time (most_s, the longest; whole_s, the drawing uncancelled; bands, and
// band_s the longest of them, the first counting from the draw's start).
void SvgCancelled(benchmark::State& state)
{
    const QByteArray content = dearCallKind(int(state.range(0)));
    const SvgDrawing drawing(content);
    double whole = 0;
    double most = 0;
    double longestBand = 0;
    int bands = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QString why;
        bands = 0;
        auto last = start;
        drawing.draw(drawing.size(), &why, nullptr, [&](int) {
            ++bands;
            const auto now = std::chrono::steady_clock::now();
            longestBand = std::max(longestBand, std::chrono::duration<double>(now - last).count());
            last = now;
        });
        whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const double share : {0.1, 0.33, 0.67}) {
            std::atomic<bool> cancelled(false);
            std::chrono::steady_clock::time_point raised;
            std::thread canceller([&]() {
                std::this_thread::sleep_for(std::chrono::duration<double>(whole * share));
                raised = std::chrono::steady_clock::now();
                cancelled = true;
            });
            drawing.draw(drawing.size(), &why, &cancelled);
            const auto done = std::chrono::steady_clock::now();
            canceller.join();
            // A drawing that went on to its end once cancelled counts too.
            if (raised <= done)
                most = std::max(most, std::chrono::duration<double>(done - raised).count());
        }
    }
    state.counters["whole_s"] = whole;
    state.counters["most_s"] = most;
    state.counters["bands"] = bands;
    state.counters["band_s"] = longestBand;
}
BENCHMARK(SvgCancelled)->DenseRange(0, 13)->Iterations(1)->Unit(benchmark::kSecond);

// Drawings that hold their pictures as data: addresses: 0 a thousand small PNGs of 48 x 48 over
// a 2048 x 2048 drawing, 1 a photograph (a JPEG of 3000 x 3000 at quality 90) under a few shapes,
// as a design tool exports it.
QByteArray heldKind(int kind)
{
    const auto address = [](const QImage& picture) {
        return QStringLiteral("data:image/png;base64,")
            + QString::fromLatin1(PictureBytes::saved(picture, "png").toBase64());
    };
    const auto image = [](const QString& href, int x, int y, int width, int height) {
        return QStringLiteral("<image xlink:href=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"/>")
            .arg(href)
            .arg(x)
            .arg(y)
            .arg(width)
            .arg(height);
    };
    QString body;
    if (kind == 0) {
        for (int i = 0; i < 1000; ++i) {
            QImage icon(48, 48, QImage::Format_ARGB32);
            icon.fill(QColor::fromHsv((i * 37) % 360, 200, 220, 200));
            for (int y = 0; y < 48; y += 6)
                for (int x = 0; x < 48; ++x)
                    icon.setPixel(x, y, qRgba(i % 256, x * 5, y * 5, 255));
            body += image(address(icon), (i * 37) % 2000, (i * 53) % 2000, 48, 48);
        }
        return SvgKinds::document(2048, 2048, body);
    }
    const QByteArray jpeg = JpegEncoder::written(3000, 3, 90, false);
    const QString href = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
    body = image(href, 0, 0, 2000, 2000)
        + QStringLiteral("<rect x=\"100\" y=\"1700\" width=\"1800\" height=\"200\" rx=\"40\" fill=\"#fff\" "
                         "fill-opacity=\"0.8\"/><circle cx=\"1000\" cy=\"800\" r=\"300\" fill=\"none\" "
                         "stroke=\"#e33\" stroke-width=\"12\"/>");
    return SvgKinds::document(2000, 2000, body);
}

// Drawings holding pictures (heldKind), beside Qt's renderer alone, which decodes them itself.
void SvgHeld(benchmark::State& state)
{
    const QByteArray content = heldKind(int(state.range(0)));
    drawnBesideTheFloor(state, content);
    state.counters["MB"] = double(content.size()) / (1 << 20);
}
BENCHMARK(SvgHeld)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond);

// The JPEG kinds: photographs of fine detail everywhere, and a flat one of next to nothing.
struct JpegKind
{
    int side;
    int components;
    int quality;
    JpegEncoder::Coding coding;
};

JpegKind jpegKind(int kind)
{
    JpegEncoder::Coding coding;
    switch (kind) {
    case 0:
        return {8192, 3, 90, coding};
    case 1:
        coding.fullSampling = true;
        return {8192, 3, 100, coding};
    case 2:
        coding.fullSampling = true;
        return {8192, 4, 100, coding};
    default:
        break;
    }
    coding.progressive = true;
    coding.arithmetic = kind == 3 || kind == 4 || kind == 7;
    coding.scans = kind >= 5 ? JpegMarkers::MaxScans : 0;
    coding.lumaWide = kind == 6;
    coding.flat = kind == 7;
    return {kind == 4 ? 7000 : 8192, 3, 90, coding};
}

// libjpeg alone: every row decoded into a picture, in the colours JpegReader asks for (CMYK kept
// as it comes, four bytes a pixel).
void libjpegDecode(const QByteArray& bytes)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.num_components == 4 ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // Into a whole picture, as any reader that gives one: its memory is part of the floor.
    QImage picture(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW pointer = picture.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

void Jpeg(benchmark::State& state)
{
    const JpegKind kind = jpegKind(int(state.range(0)));
    const QByteArray bytes = JpegEncoder::written(kind.side, kind.components, kind.quality, kind.coding);
    const int side = kind.side;
    double floor = 0;
    double drawn = 0;
    bool stopped = false;
    for (auto _ : state) {
        inTurns([&]() { libjpegDecode(bytes); },
                [&]() {
                    QString why;
                    stopped = JpegReader::read(bytes, QSize(side, side), QSize(), nullptr, &why).isNull()
                        && why.startsWith(QLatin1String("it took over"));
                },
                &floor, &drawn);
    }
    state.counters["floor_s"] = floor;
    state.counters["drawn_s"] = drawn;
    state.counters["over_floor"] = drawn / floor;
    state.counters["stopped"] = stopped;
    if (stopped)
        state.counters["past_s"] = drawn - CpuDeadline::limit();
    state.counters["MB"] = double(bytes.size()) / (1 << 20);
}
BENCHMARK(Jpeg)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kSecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
