// Image export of the example's walk: 100 frames at 256 x 256, each side timed in the same run.
//  - numberedPngs: the export's numbered PNG files against a plain loop of the same frames
//    (pose, QGraphicsScene::render into an image, QImage::save). Target: ratio <= 1.25.
//  - gif: the export's GIF against that loop with the frames handed to Magick++ from memory
//    and written with Magick::writeImages. Target: ratio <= 1.5.
//  - pngThreads: 100 rendered frames encoded and written by the worker threads, 4 against 1.
//    Target, with 4 cores: ratio <= 0.5.
// Counters: milliseconds of each side and their ratio.
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"
#include "export/exportrun.h"
#include "export/pngframewriter.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"

namespace {

using Clock = std::chrono::steady_clock;

const int FRAMES = 100;
const int SIDE = 256;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The example open in the editor, its walk on the canvas, with the source box of the walk.
struct Example
{
    Example()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings settings;
        settings.setValue(QStringLiteral("openGLEnabled"), false);
        settings.setValue(QStringLiteral("updateCheckSettings"), 3);
        settings.setValue(QStringLiteral("showVideoHelpOnStartup"), false);
        settings.sync();
        window = new KelvaneWindow(QStringLiteral("r10"),
                                   {QStringLiteral("kelvane"), QStringLiteral(KELVANE_EXAMPLE_DIR "/walker.kelx")});
        animation = scene()->animation();
        ExportRun measure(ExportSettings(), animation, window);
        measure.setBoxToAnimationBoundingBox(animation, true, interval());
        box = measure.sourceRect;
        Magick::InitializeMagick(nullptr);
    }
    ~Example()
    {
        delete window;
        delete KelvaneWindow::kelx;
        KelvaneWindow::kelx = nullptr;
    }

    KelvaneCanvasScene* scene() const { return KelvaneSettings::mainScene; }
    int interval() const { return animation->length() / FRAMES; }
    ExportSettings settings(ExportSettings::FileType type) const
    {
        ExportSettings s;
        s.fileType = type;
        s.sourceMode = ExportSettings::CustomRect;
        s.customRect = box;
        s.widthPercent = 100.0 * SIDE / box.width();
        s.heightPercent = 100.0 * SIDE / box.height();
        return s;
    }
    bool exportAs(ExportSettings::FileType type, const QString& base)
    {
        ExportRun run(settings(type), animation, window);
        return run.run(base, {ExportRun::Job{animation, FRAMES, interval()}}, false);
    }
    // The plain loop: pose, render, and hand each frame on.
    template <typename Sink> void plainLoop(Sink sink)
    {
        EntityInstance* instance = scene()->entityInstance(-1);
        for (int frame = 0; frame < FRAMES; ++frame) {
            instance->setCurrentTime(frame * interval(), false, false, false, false, KelvaneSettings::updateStamp());
            QImage image(SIDE, SIDE, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            scene()->render(&painter, QRectF(0, 0, SIDE, SIDE), box, Qt::IgnoreAspectRatio);
            painter.end();
            sink(frame, image);
        }
    }

    QTemporaryDir settingsDir;
    KelvaneWindow* window = nullptr;
    Animation* animation = nullptr;
    QRectF box;
};

Example* example = nullptr;

void report(benchmark::State& state, double plain, double exported, const char* plainName, const char* exportName)
{
    state.counters[plainName] = plain / state.iterations();
    state.counters[exportName] = exported / state.iterations();
    state.counters["ratio"] = exported / plain;
}

void numberedPngs(benchmark::State& state)
{
    QTemporaryDir out;
    double plain = 0, exported = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        example->plainLoop([&](int frame, const QImage& image) {
            image.save(out.filePath(QStringLiteral("plain_%1.png").arg(frame)));
        });
        plain += msSince(start);
        start = Clock::now();
        if (!example->exportAs(ExportSettings::NumberedPngs, out.filePath(QStringLiteral("export"))))
            state.SkipWithError("the export failed");
        exported += msSince(start);
    }
    if (QImage(out.filePath(QStringLiteral("export_099.png"))).size() != QSize(SIDE, SIDE))
        state.SkipWithError("the export wrote no 100th frame of 256 x 256");
    report(state, plain, exported, "plain_ms", "export_ms");
}

void gif(benchmark::State& state)
{
    QTemporaryDir out;
    double plain = 0, exported = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::vector<Magick::Image> frames;
        example->plainLoop([&](int, const QImage& image) {
            const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
            frames.emplace_back(size_t(SIDE), size_t(SIDE), "RGBA", Magick::CharPixel, rgba.constBits());
            frames.back().animationDelay(1);
        });
        Magick::writeImages(frames.begin(), frames.end(), out.filePath(QStringLiteral("plain.gif")).toStdString());
        plain += msSince(start);
        start = Clock::now();
        if (!example->exportAs(ExportSettings::Gif, out.filePath(QStringLiteral("export"))))
            state.SkipWithError("the export failed");
        exported += msSince(start);
    }
    report(state, plain, exported, "plain_ms", "export_ms");
}

void pngThreads(benchmark::State& state)
{
    QTemporaryDir out;
    std::vector<QImage> frames;
    example->plainLoop([&](int, const QImage& image) { frames.push_back(image); });
    const auto writeAll = [&](int threads) {
        PngFrameWriter writer(threads);
        for (int i = 0; i < FRAMES; ++i)
            writer.write(frames[size_t(i)], out.filePath(QStringLiteral("t%1_%2.png").arg(threads).arg(i)));
        return writer.finish();
    };
    double one = 0, four = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!writeAll(1))
            state.SkipWithError("a frame failed");
        one += msSince(start);
        start = Clock::now();
        if (!writeAll(4))
            state.SkipWithError("a frame failed");
        four += msSince(start);
    }
    report(state, one, four, "one_thread_ms", "four_threads_ms");
}

}

BENCHMARK(numberedPngs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(gif)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(pngThreads)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setOrganizationName(QStringLiteral("Ostrovane"));
    benchmark::Initialize(&argc, argv);
    Example shared;
    example = &shared;
    benchmark::RunSpecifiedBenchmarks();
    example = nullptr;
    return 0;
}
