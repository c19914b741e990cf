// Image export of the example's walk: 100 frames at 256 x 256, each side timed in the same run.
// The plain loop draws what the export draws: the scene without its background, selection
// or bones.
//  - numberedPngs: the export's numbered PNG files against a plain loop of the same frames
//    (pose, QGraphicsScene::render into an image, QImage::save on a pool of as many threads
//    as the export's own writer uses, reported as "threads"). Target: ratio <= 1.25. It
//    stops with an error when the first frames of the two sides differ.
//  - gif/<limit>: the export's GIF against that loop with the frames handed to Magick++ from
//    memory and written with Magick::writeImages, both sides under the same Magick thread
//    limit (the argument; 0 leaves the library's own), reported as "magick_threads".
//    Target: ratio <= 1.5. A GIF takes no frame shorter than 20 ms: for the GIF cases the
//    walk is lengthened to hold its frames 20 ms apart (its last key tweens back to the first
//    over the added time).
//  - gifPerFrame/<frames>/<limit>/<shown>: the export's GIF of 100 and of 1000 frames, its
//    cost per frame, and at 1000 frames that cost over the median of the runs at 100
//    ("per_frame_over_100_frames"; target <= 1.3 with the window shown), beside the plain
//    loop's render alone per frame and the paints of the canvas per export
//    ("canvas_paints"). With the editor's window shown (1) at full-HD size, its docks open,
//    as the user exports: past about 4 s the export's progress shows and runs the event
//    loop at every frame. And hidden (0), which leaves the export's own cost. After the
//    run, stderr gives the growth from medians alone.
//  - pngThreads: 100 rendered frames encoded and written by the worker threads, 4 against 1.
//    Target, with 4 cores: ratio <= 0.5.
// Counters: milliseconds of each side and their ratio.
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "export/exportrun.h"
#include "export/exporttiming.h"
#include "export/pngframewriter.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "runmedians.h"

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
        // The project opens as a job of the window's loop: nothing of it is there before it ends.
        while (window->runningOpen())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        animation = scene() ? scene()->animation() : nullptr;
        if (!animation)
            return;
        ExportRun measure(ExportSettings(), animation, window);
        measure.setBoxToAnimationBoundingBox(animation, true, interval(FRAMES));
        box = measure.sourceRect;
        Magick::InitializeMagick(nullptr);
    }
    ~Example()
    {
        delete window;
        delete KelvaneWindow::kelx;
        KelvaneWindow::kelx = nullptr;
    }

    KelvaneCanvasScene* scene() const { return EditorContext::mainScene; }
    int interval(int frames) const { return std::max(1, animation->length() / frames); }
    // Whether the walk holds that many frames at its interval.
    bool holds(int frames) const { return animation->length() / interval(frames) >= frames; }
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
    bool exportAs(ExportSettings::FileType type, const QString& base, int frames = FRAMES)
    {
        ExportRun run(settings(type), animation, window);
        return run.run(base, {ExportRun::Job{animation, frames, interval(frames)}}, false);
    }
    // The plain loop: pose, render what the export renders, and hand each frame on.
    template <typename Sink> void plainLoop(Sink sink, int frames = FRAMES)
    {
        const ExportLook look(scene());
        EntityInstance* instance = scene()->entityInstance(-1);
        for (int frame = 0; frame < frames; ++frame) {
            instance->setCurrentTime(frame * interval(frames), false, false, false, false,
                                     KelvaneSettings::updateStamp());
            QImage image(SIDE, SIDE, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, KelvaneSettings::canvasSmoothSampling);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, KelvaneSettings::canvasSmoothSampling);
            scene()->render(&painter, QRectF(0, 0, SIDE, SIDE), box, Qt::IgnoreAspectRatio);
            painter.end();
            sink(frame, image);
        }
    }

    QTemporaryDir settingsDir;
    KelvaneWindow* window = nullptr;
    Animation* animation = nullptr;
    QRectF box;

private:
    // The scene as the export draws it while it lives: no background brush, selection or bones.
    class ExportLook
    {
    public:
        explicit ExportLook(KelvaneCanvasScene* drawn)
            : scene(drawn), brush(drawn->backgroundBrush()), bones(drawn->showBones)
        {
            scene->setBackgroundBrush(QBrush(Qt::NoBrush));
            scene->clearSelection();
            scene->showBones = false;
        }
        ~ExportLook()
        {
            scene->showBones = bones;
            scene->setBackgroundBrush(brush);
        }
        ExportLook(const ExportLook&) = delete;
        ExportLook& operator=(const ExportLook&) = delete;

    private:
        KelvaneCanvasScene* scene;
        QBrush brush;
        bool bones;
    };
};

Example* example = nullptr;

// The walk long enough, while it lives, for that many GIF frames of the shortest frame a GIF
// takes, at least its own length.
class GifLength
{
public:
    explicit GifLength(int frames) : before(example->animation->length())
    {
        example->animation->setLength(std::max(before, frames * int(ExportTiming::GifShortestFrame)));
    }
    ~GifLength() { example->animation->setLength(before); }
    GifLength(const GifLength&) = delete;
    GifLength& operator=(const GifLength&) = delete;

private:
    int before;
};

// How many frames the GIF holds; 0 when it cannot be read.
int gifFrames(const QString& path)
{
    return std::max(0, QImageReader(path).imageCount());
}

// Magick's thread limit held at limit (0 keeps the library's own) while it lives.
class MagickThreads
{
public:
    explicit MagickThreads(int limit) : before(Magick::ResourceLimits::thread())
    {
        if (limit > 0)
            Magick::ResourceLimits::thread(MagickCore::MagickSizeType(limit));
    }
    ~MagickThreads() { Magick::ResourceLimits::thread(before); }
    MagickThreads(const MagickThreads&) = delete;
    MagickThreads& operator=(const MagickThreads&) = delete;

    static double current() { return double(Magick::ResourceLimits::thread()); }

private:
    MagickCore::MagickSizeType before;
};

void report(benchmark::State& state, double plain, double exported, const char* plainName, const char* exportName)
{
    state.counters[plainName] = plain / state.iterations();
    state.counters[exportName] = exported / state.iterations();
    state.counters["ratio"] = exported / plain;
}

void numberedPngs(benchmark::State& state)
{
    QTemporaryDir out;
    // The export's writer takes one thread per core: the plain loop saves on as many.
    const int threads = std::max(1, QThread::idealThreadCount());
    double plain = 0, exported = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            QThreadPool savers;
            savers.setMaxThreadCount(threads);
            example->plainLoop([&](int frame, const QImage& image) {
                const QString path = out.filePath(QStringLiteral("plain_%1.png").arg(frame));
                savers.start([image, path]() { image.save(path); });
            });
            savers.waitForDone();
        }
        plain += msSince(start);
        start = Clock::now();
        if (!example->exportAs(ExportSettings::NumberedPngs, out.filePath(QStringLiteral("export"))))
            state.SkipWithError("the export failed");
        exported += msSince(start);
    }
    if (QImage(out.filePath(QStringLiteral("export_099.png"))).size() != QSize(SIDE, SIDE))
        state.SkipWithError("the export wrote no 100th frame of 256 x 256");
    else if (QImage(out.filePath(QStringLiteral("export_000.png"))).convertToFormat(QImage::Format_ARGB32)
             != QImage(out.filePath(QStringLiteral("plain_0.png"))).convertToFormat(QImage::Format_ARGB32))
        state.SkipWithError("the plain loop's first frame is not the export's");
    report(state, plain, exported, "plain_ms", "export_ms");
    state.counters["threads"] = threads;
}

void gif(benchmark::State& state)
{
    QTemporaryDir out;
    const MagickThreads limit(int(state.range(0)));
    const GifLength length(FRAMES);
    double plain = 0, exported = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::vector<Magick::Image> frames;
        example->plainLoop([&](int, const QImage& image) {
            const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
            frames.emplace_back(size_t(SIDE), size_t(SIDE), "RGBA", Magick::CharPixel, rgba.constBits());
            frames.back().animationDelay(size_t(example->interval(FRAMES) / 10));
        });
        Magick::writeImages(frames.begin(), frames.end(), out.filePath(QStringLiteral("plain.gif")).toStdString());
        plain += msSince(start);
        start = Clock::now();
        if (!example->exportAs(ExportSettings::Gif, out.filePath(QStringLiteral("export"))))
            state.SkipWithError("the export failed");
        exported += msSince(start);
    }
    if (gifFrames(out.filePath(QStringLiteral("export.gif"))) != FRAMES)
        state.SkipWithError("the export's GIF does not hold a frame for each of the plain loop's");
    report(state, plain, exported, "plain_ms", "export_ms");
    state.counters["magick_threads"] = MagickThreads::current();
}

// Milliseconds per frame of the GIF export's runs by frame count, hidden [0] and shown [1],
// for the growth figures.
runmedians::Costs gifMsPerFrame[2];

// The editor window shown at full-HD size, or hidden, while it lives. Hidden, nothing
// repaints it while an export runs the event loop (its progress dialog does once it
// appears), which leaves the export's own cost.
class WindowShown
{
public:
    explicit WindowShown(bool shown) : before(example->window->isVisible())
    {
        if (shown) {
            example->window->showNormal();
            example->window->setGeometry(0, 0, 1920, 1080);
        } else {
            example->window->hide();
        }
        // What showing it leaves to paint is done before the timing starts.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    ~WindowShown() { example->window->setVisible(before); }
    WindowShown(const WindowShown&) = delete;
    WindowShown& operator=(const WindowShown&) = delete;

private:
    bool before;
};

// Paint events of a widget while it lives.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget* widget) : watched(widget) { watched->installEventFilter(this); }
    ~PaintCount() override { watched->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget* watched;
};

void gifPerFrame(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const MagickThreads limit(int(state.range(1)));
    const GifLength length(frames);
    if (!example->holds(frames)) {
        state.SkipWithError("the walk is too short for that many frames");
        return;
    }
    QTemporaryDir out;
    const bool windowShown = state.range(2) != 0;
    const WindowShown shown(windowShown);
    const PaintCount canvasPaints(example->window->canvas->viewport());
    const QString base = out.filePath(QStringLiteral("export"));
    double exported = 0, rendered = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        example->plainLoop([](int, const QImage& image) { benchmark::DoNotOptimize(image.constBits()); }, frames);
        rendered += msSince(start);
        start = Clock::now();
        if (!example->exportAs(ExportSettings::Gif, base, frames)) {
            state.SkipWithError("the export failed");
            return;
        }
        exported += msSince(start);
    }
    Magick::Image written;
    try {
        written.ping(QString(base + QStringLiteral(".gif")).toStdString());
    } catch (const std::exception&) {
    }
    if (written.columns() != size_t(SIDE) || written.rows() != size_t(SIDE)) {
        state.SkipWithError("the export wrote no GIF of 256 x 256");
        return;
    }
    if (gifFrames(base + QStringLiteral(".gif")) != frames) {
        state.SkipWithError("the export's GIF does not hold the frames asked");
        return;
    }
    const double perFrame = exported / state.iterations() / frames;
    state.counters["per_frame_ms"] = perFrame;
    state.counters["render_per_frame_ms"] = rendered / state.iterations() / frames;
    state.counters["canvas_paints"] = double(canvasPaints.count) / state.iterations();
    state.counters["magick_threads"] = MagickThreads::current();
    runmedians::Costs& costs = gifMsPerFrame[windowShown ? 1 : 0];
    const double growth = runmedians::growth(costs, frames, FRAMES, perFrame);
    if (growth > 0)
        state.counters["per_frame_over_100_frames"] = growth;
    costs[frames].push_back({state.iterations(), perFrame});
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

// After the run: the GIF's growth per frame from the medians of the repetitions alone, on
// stderr so that a machine-readable report on stdout stays whole.
void printMedians()
{
    for (int shown : {1, 0}) {
        const double first = runmedians::medianAt(gifMsPerFrame[shown], FRAMES);
        const double last = runmedians::medianAt(gifMsPerFrame[shown], 10 * FRAMES);
        if (first > 0 && last > 0)
            std::fprintf(stderr, "GIF per frame, %d over %d frames, window %s (medians): %.2f\n", 10 * FRAMES,
                         FRAMES, shown ? "shown" : "hidden", last / first);
    }
}

}

BENCHMARK(numberedPngs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(gif)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(gifPerFrame)
    ->Args({FRAMES, 1, 1})
    ->Args({10 * FRAMES, 1, 1})
    ->Args({FRAMES, 1, 0})
    ->Args({10 * FRAMES, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(pngThreads)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvane"));
    QApplication::setOrganizationName(QStringLiteral("Ostrovane"));
    benchmark::Initialize(&argc, argv);
    Example shared;
    if (!shared.animation) {
        std::fprintf(stderr, "The example project did not open.\n");
        return 1;
    }
    example = &shared;
    benchmark::RunSpecifiedBenchmarks();
    printMedians();
    example = nullptr;
    return 0;
}
