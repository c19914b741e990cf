// Opens a generated project of 10,000 sprites with 40 keys each (400,000 keys, about 36 MB
// of XML) in the whole window, as File > Open does: the open is a job of the window's loop.
// Counters: the whole open, and the longest stretch the window's thread went without
// taking an event meanwhile (read from a zero-time timer), next to the same read run
// straight through on the window's thread (the open before it was a job) and to the
// refresh of every picture the window asks for once the project is in; and the open until the
// canvas has painted the project, OpenGL off and on, with the canvas's own paints timed and,
// OpenGL on, the slices its pictures went up to the OpenGL side in before that paint.
// KELVANE_OPEN_SPRITES and KELVANE_OPEN_KEYS change the project's size.
// The scaling figures open projects of 2,500 and 10,000 sprites (a quarter and the whole of
// KELVANE_OPEN_SPRITES), in the XML and the JSON form, as a read into a document and in the
// window, each beside a bare walk of the same file in the same run (a QXmlStreamReader pass
// over every token, a QJsonDocument parse; each in fresh processes, their first walk and
// the median of five); the fresh figures read or open the file in a fresh process of their
// own, as the program's first open does, with the peak resident memory over the file's size.
// BM_Ratios gives each fresh open over the fresh first walk, each open in this process over
// the walks' median, and each open's time per sprite at the larger size over that at the
// smaller.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QVector>
#include <QXmlStreamReader>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/heapsettings.h"
#include "document/kelxdata.h"
#include "runmedians.h"
#include "support/largeproject.h"
#include "support/peakmemory.h"

namespace {

LargeProject* project = nullptr;
// The scaling figures' projects by sprites, with the path of each one's JSON form.
QMap<int, LargeProject*> scaled;
QMap<int, QString> scaledJson;
// Milliseconds by figure name, kept for BM_Ratios.
QMap<QString, double> figures;

int fromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Runs the loop until done() answers true; the longest gap between turns of a zero-time timer.
template <typename Done> qint64 longestStretchUntil(Done done)
{
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longest = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&]() {
        longest = qMax(longest, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
    });
    turn.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    turn.stop();
    return qMax(longest, sinceTurn.nsecsElapsed());
}

KelvaneWindow* makeWindow(bool openGl = false, const QString& settings = QString())
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       settings.isEmpty() ? project->dir.path() + "/settings" : settings);
    QSettings().setValue(QStringLiteral("openGLEnabled"), openGl);
    // A window before this one was not closed: no crash question.
    QSettings().setValue(QStringLiteral("crashDetected"), false);
    QSettings().setValue(QStringLiteral("updateCheckSettings"), 3);
    QSettings().setValue(QStringLiteral("showVideoHelpOnStartup"), false);
    auto* window = new KelvaneWindow(QStringLiteral("r10"), {QStringLiteral("bench"), QStringLiteral("none")});
    window->show();
    return window;
}

void dropWindow(KelvaneWindow* window, KelvaneWindow* bare)
{
    delete window;
    delete KelvaneWindow::kelx;
    KelvaneWindow::kelx = nullptr;
    EditorContext::mainWindow = bare;
}

// Opens the file in a window of its own once per iteration; the whole time and the longest stretch.
struct WindowOpens
{
    qint64 whole = 0;
    qint64 longest = 0;
    qint64 total = 0;
};

WindowOpens openInWindow(benchmark::State& state, const QString& path)
{
    KelvaneWindow* bare = EditorContext::mainWindow;
    KelvaneWindow* window = makeWindow();
    WindowOpens opens;
    bool opened = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window->loadOnOpen(path);
        opens.longest = qMax(opens.longest, longestStretchUntil([window]() { return !window->runningOpen(); }));
        opens.whole += clock.nsecsElapsed();
        opened = opened && KelvaneWindow::kelx->entityCount() == 1;
    }
    dropWindow(window, bare);
    if (!opened)
        state.SkipWithError("open failed");
    return opens;
}

void BM_OpenAsJob(benchmark::State& state)
{
    const WindowOpens opens = openInWindow(state, project->path());
    state.counters["whole_open_ms"] = double(opens.whole) / 1e6 / double(state.iterations());
    state.counters["longest_stretch_ms"] = double(opens.longest) / 1e6;
}
BENCHMARK(BM_OpenAsJob)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Times the canvas's paints that draw the scene: each paint event is sent on from here, so its
// end is seen (the rest of the window paints after it in the same turn of the loop).
struct CanvasPaints : QObject
{
    explicit CanvasPaints(KelvaneGraphicsView* canvas) : view(canvas) { view->viewport()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || passing || !view->drawsScene())
            return false;
        passing = true;
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendEvent(watched, event);
        last = clock.nsecsElapsed();
        longest = qMax(longest, last);
        total += last;
        passing = false;
        ++count;
        return true;
    }
    KelvaneGraphicsView* view;
    bool passing = false;
    int count = 0;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 total = 0;
};

// The open until the canvas has painted the opened project once (argument 1: OpenGL on, run
// under xvfb-run): the whole time, the longest stretch over all of it, the window's first paint
// after the open included, the canvas's own part of that paint, and the canvas's longest paint
// and all its paints together from the start of the open to that first paint.
void BM_OpenUntilCanvasPainted(benchmark::State& state)
{
    KelvaneWindow* bare = EditorContext::mainWindow;
    KelvaneWindow* window = makeWindow(state.range(0) != 0);
    qint64 whole = 0;
    qint64 longest = 0;
    qint64 firstPaint = 0;
    qint64 longestPaint = 0;
    qint64 paintTotal = 0;
    int slices = 0;
    int largestSlice = 0;
    bool opened = true;
    for (auto _ : state) {
        CanvasPaints paints(window->canvas);
        QElapsedTimer clock;
        clock.start();
        window->loadOnOpen(project->path());
        int paintsAtEnd = -1;
        longest = qMax(longest, longestStretchUntil([&]() {
            if (paintsAtEnd >= 0 && paints.count > paintsAtEnd)
                return true;
            if (paintsAtEnd < 0 && !window->runningOpen()) {
                paintsAtEnd = paints.count;
                window->canvas->viewport()->update();
            }
            return false;
        }));
        whole += clock.nsecsElapsed();
        firstPaint = qMax(firstPaint, paints.last);
        longestPaint = qMax(longestPaint, paints.longest);
        paintTotal += paints.total;
        slices = qMax(slices, window->canvas->preparedSlices());
        largestSlice = qMax(largestSlice, window->canvas->largestPreparedSlice());
        opened = opened && KelvaneWindow::kelx->entityCount() == 1;
    }
    dropWindow(window, bare);
    if (!opened)
        state.SkipWithError("open failed");
    state.counters["prepared_slices"] = slices;
    state.counters["largest_prepared_slice"] = largestSlice;
    state.counters["whole_ms"] = double(whole) / 1e6 / double(state.iterations());
    state.counters["longest_stretch_ms"] = double(longest) / 1e6;
    state.counters["canvas_first_paint_ms"] = double(firstPaint) / 1e6;
    state.counters["canvas_longest_paint_ms"] = double(longestPaint) / 1e6;
    state.counters["canvas_paints_ms"] = double(paintTotal) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_OpenUntilCanvasPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The read straight through, on the window's thread, into the window's own document.
void BM_ReadStraightThrough(benchmark::State& state)
{
    KelvaneWindow* bare = EditorContext::mainWindow;
    KelvaneWindow* window = makeWindow();
    bool opened = true;
    for (auto _ : state) {
        KelvaneWindow::kelx->clear();
        opened = opened && KelvaneWindow::kelx->openFile(project->path());
    }
    dropWindow(window, bare);
    if (!opened)
        state.SkipWithError("open failed");
}
BENCHMARK(BM_ReadStraightThrough)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Every picture asked for again, as the window does once a project is in.
void BM_RefreshAllPixmaps(benchmark::State& state)
{
    KelvaneWindow* bare = EditorContext::mainWindow;
    KelvaneWindow* window = makeWindow();
    window->loadOnOpen(project->path());
    longestStretchUntil([window]() { return !window->runningOpen(); });
    for (auto _ : state) {
        KelvaneWindow::kelx->refreshAllPixmaps();
    }
    dropWindow(window, bare);
}
BENCHMARK(BM_RefreshAllPixmaps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

QString scaledPath(int sprites, bool json)
{
    return json ? scaledJson.value(sprites) : scaled.value(sprites)->path();
}

QString figureName(const char* what, int sprites, bool json)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(what)).arg(sprites).arg(json ? "json" : "xml");
}

void keepFigure(benchmark::State& state, const QString& name, qint64 nanoseconds)
{
    const double ms = double(nanoseconds) / 1e6 / double(qMax<qint64>(1, state.iterations()));
    figures.insert(name, ms);
    state.counters["ms"] = ms;
}

// Every token of the XML form, or the JSON form parsed whole, from the file's bytes;
// milliseconds of the first walk, which meets memory the process never touched before as
// the program's first open does, and the median of the walks.
struct BareWalks
{
    double firstMs = -1;
    double medianMs = -1;
};
BareWalks bareWalks(const QString& path, bool json, int walks)
{
    QVector<qint64> times;
    qint64 tokens = 0;
    for (int walk = 0; walk < walks; ++walk) {
        QElapsedTimer clock;
        clock.start();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        if (json) {
            const QJsonDocument parsed = QJsonDocument::fromJson(bytes);
            tokens += parsed.isObject() ? 1 : 0;
        } else {
            QXmlStreamReader reader(bytes);
            while (!reader.atEnd()) {
                reader.readNext();
                ++tokens;
            }
        }
        times.append(clock.nsecsElapsed());
    }
    benchmark::DoNotOptimize(tokens);
    BareWalks result;
    result.firstMs = double(times.constFirst()) / 1e6;
    std::sort(times.begin(), times.end());
    result.medianMs = double(times.at(times.size() / 2)) / 1e6;
    return result;
}

// The walk in fresh processes of their own (on the same cores), the median of three: "ms" is
// each process's first walk, the bare parse as a fresh open meets it, to which the fresh
// opens compare; "warm_ms" the median of each process's walks, most of them on memory
// the walks before had touched, to which the opens in this process compare. The walk in
// this process is kept beside them.
void BM_BareWalk(benchmark::State& state)
{
    const int sprites = int(state.range(0));
    const bool json = state.range(1) != 0;
    std::vector<double> first;
    std::vector<double> warm;
    for (auto _ : state) {
        for (int process = 0; process < 3; ++process) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--bare-walk"), scaledPath(sprites, json), json ? QStringLiteral("1") : QStringLiteral("0")});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
                state.SkipWithError("the walk's process failed");
                return;
            }
            const QList<QByteArray> printed = child.readAllStandardOutput().trimmed().split(' ');
            const double firstMs = printed.value(0).toDouble();
            const double medianMs = printed.value(1).toDouble();
            if (printed.size() != 2 || firstMs <= 0 || medianMs <= 0) {
                state.SkipWithError("the walk's process printed no time");
                return;
            }
            first.push_back(firstMs);
            warm.push_back(medianMs);
        }
    }
    figures.insert(figureName("bare", sprites, json), runmedians::median(first));
    figures.insert(figureName("warm_bare", sprites, json), runmedians::median(warm));
    state.counters["ms"] = runmedians::median(first);
    state.counters["warm_ms"] = runmedians::median(warm);
    state.counters["in_this_process_ms"] = bareWalks(scaledPath(sprites, json), json, 3).medianMs;
}

// The project read into a document of its own, the pictures waited for.
void BM_ReadScaled(benchmark::State& state)
{
    const int sprites = int(state.range(0));
    const bool json = state.range(1) != 0;
    qint64 whole = 0;
    bool opened = true;
    for (auto _ : state) {
        QUndoStack undo;
        auto* document = new KelxData(&undo, QStringLiteral("r10"));
        KelvaneWindow::kelx = document;
        QElapsedTimer clock;
        clock.start();
        opened = opened && document->openFile(scaledPath(sprites, json));
        whole += clock.nsecsElapsed();
        state.PauseTiming();
        KelvaneWindow::kelx = nullptr;
        delete document;
        state.ResumeTiming();
    }
    if (!opened)
        state.SkipWithError("open failed");
    keepFigure(state, figureName("read", sprites, json), whole);
}

// The project opened in the window, as File > Open does, until it is shown.
void BM_OpenScaledInWindow(benchmark::State& state)
{
    const int sprites = int(state.range(0));
    const bool json = state.range(1) != 0;
    const WindowOpens opens = openInWindow(state, scaledPath(sprites, json));
    keepFigure(state, figureName("window", sprites, json), opens.whole);
    state.counters["longest_stretch_ms"] = double(opens.longest) / 1e6;
}

// The child's side of a fresh open: --fresh-open <read|window> <file>. Prints the open's
// milliseconds, its longest stretch of the window's thread and the peak resident bytes.
int openInThisFreshProcess(const QString& what, const QString& path)
{
    QTemporaryDir settings;
    qint64 whole = 0;
    qint64 longest = 0;
    bool opened = false;
    if (what == QLatin1String("read")) {
        QUndoStack undo;
        auto* document = new KelxData(&undo, QStringLiteral("r10"));
        KelvaneWindow::kelx = document;
        QElapsedTimer clock;
        clock.start();
        opened = document->openFile(path);
        whole = clock.nsecsElapsed();
        KelvaneWindow::kelx = nullptr;
    } else {
        KelvaneWindow* window = makeWindow(false, settings.filePath(QStringLiteral("settings")));
        QElapsedTimer clock;
        clock.start();
        window->loadOnOpen(path);
        longest = longestStretchUntil([window]() { return !window->runningOpen(); });
        whole = clock.nsecsElapsed();
        opened = KelvaneWindow::kelx->entityCount() == 1;
    }
    std::printf("%.3f %.3f %lld\n", double(whole) / 1e6, double(longest) / 1e6, PeakMemory::peakKb() * 1024);
    std::fflush(stdout);
    // What the open made is left to the process's end.
    std::_Exit(opened ? 0 : 1);
}

// The read, or the open in the window, in a fresh process of its own, as a program's first
// open of a project: none of the memory it takes was freed before by this benchmark's work.
void freshOpen(benchmark::State& state, const char* what)
{
    const int sprites = int(state.range(0));
    const bool json = state.range(1) != 0;
    const QString path = scaledPath(sprites, json);
    double ms = 0, longest = 0, peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fresh-open"), QLatin1String(what), path});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the open's process failed");
            return;
        }
        const QList<QByteArray> printed = child.readAllStandardOutput().trimmed().split(' ');
        if (printed.size() != 3) {
            state.SkipWithError("the open's process printed no figures");
            return;
        }
        ms += printed.at(0).toDouble();
        longest = qMax(longest, printed.at(1).toDouble());
        peak = qMax(peak, printed.at(2).toDouble());
    }
    const double count = double(qMax<qint64>(1, state.iterations()));
    figures.insert(figureName(what == QLatin1String("read") ? "fresh_read" : "fresh_window", sprites, json), ms / count);
    state.counters["ms"] = ms / count;
    state.counters["peak_mb"] = peak / 1e6;
    state.counters["peak_over_file"] = peak / double(QFileInfo(path).size());
    if (what != QLatin1String("read"))
        state.counters["longest_stretch_ms"] = longest;
}

void BM_FreshRead(benchmark::State& state)
{
    freshOpen(state, "read");
}

void BM_FreshOpenInWindow(benchmark::State& state)
{
    freshOpen(state, "window");
}

void scaledArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int json = 0; json < 2; ++json) {
        for (int sprites : scaled.keys())
            benchmark->Args({sprites, json});
    }
}

// Each open over its bare walk, and its time per sprite at the larger size over that at the smaller.
void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const int small = scaled.firstKey();
    const int large = scaled.lastKey();
    for (int json = 0; json < 2; ++json) {
        const char* form = json ? "json" : "xml";
        for (const char* what : {"read", "window", "fresh_read", "fresh_window"}) {
            // Fresh opens over the fresh walk; opens in this process over the walk on warm memory.
            const bool fresh = qstrncmp(what, "fresh", 5) == 0;
            for (int sprites : {small, large}) {
                const double bareMs = figures.value(figureName(fresh ? "bare" : "warm_bare", sprites, json));
                const double openMs = figures.value(figureName(what, sprites, json));
                if (bareMs > 0 && openMs > 0)
                    state.counters[QStringLiteral("%1_%2_%3_over_bare").arg(what).arg(form).arg(sprites).toStdString()] =
                        openMs / bareMs;
            }
            const double smallMs = figures.value(figureName(what, small, json));
            const double largeMs = figures.value(figureName(what, large, json));
            if (smallMs > 0 && largeMs > 0)
                state.counters[QStringLiteral("%1_%2_per_sprite_growth").arg(what).arg(form).toStdString()] =
                    (largeMs / large) / (smallMs / small);
        }
    }
}

// Registered once the projects are made, as their sizes are known then.
void registerScaled()
{
    benchmark::RegisterBenchmark("BM_BareWalk", BM_BareWalk)
        ->Apply(scaledArguments)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("BM_ReadScaled", BM_ReadScaled)
        ->Apply(scaledArguments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    benchmark::RegisterBenchmark("BM_OpenScaledInWindow", BM_OpenScaledInWindow)
        ->Apply(scaledArguments)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("BM_FreshRead", BM_FreshRead)
        ->Apply(scaledArguments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    benchmark::RegisterBenchmark("BM_FreshOpenInWindow", BM_FreshOpenInWindow)
        ->Apply(scaledArguments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Ratios", BM_Ratios)->Iterations(1);
}

}

int main(int argc, char** argv)
{
    // The bare walk's own process: --bare-walk <file> <0 for XML, 1 for JSON>.
    if (argc == 4 && qstrcmp(argv[1], "--bare-walk") == 0) {
        const BareWalks walks = bareWalks(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "1") == 0, 5);
        std::printf("%.3f %.3f\n", walks.firstMs, walks.medianMs);
        return walks.firstMs > 0 ? 0 : 1;
    }
    // A fresh open's process sets its heap as the program does.
    const bool freshOpen = argc == 4 && qstrcmp(argv[1], "--fresh-open") == 0;
    if (freshOpen) {
        HeapSettings::restartWithLargePages(argv);
        HeapSettings::apply();
    }
    QApplication application(argc, argv);
    if (freshOpen)
        return openInThisFreshProcess(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    project = new LargeProject(fromEnvironment("KELVANE_OPEN_SPRITES", 10000), fromEnvironment("KELVANE_OPEN_KEYS", 40));
    std::printf("project: %.1f MB\n", double(QFileInfo(project->path()).size()) / 1e6);
    const int keys = fromEnvironment("KELVANE_OPEN_KEYS", 40);
    const int whole = fromEnvironment("KELVANE_OPEN_SPRITES", 10000);
    for (int sprites : {qMax(1, whole / 4), whole}) {
        LargeProject* made = sprites == whole ? project : new LargeProject(sprites, keys);
        scaled.insert(sprites, made);
        // The JSON form, written by the program from the XML one.
        QUndoStack undo;
        KelxData document(&undo, QStringLiteral("r10"));
        KelvaneWindow::kelx = &document;
        const QString json = made->dir.filePath(QStringLiteral("large.kelj"));
        if (document.openFile(made->path()) && document.saveFile(document.filePath(), json, false, false))
            scaledJson.insert(sprites, json);
        KelvaneWindow::kelx = nullptr;
        std::printf("%d sprites: %.1f MB of XML, %.1f MB of JSON\n", sprites,
                    double(QFileInfo(made->path()).size()) / 1e6, double(QFileInfo(json).size()) / 1e6);
    }
    registerScaled();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    scaled.remove(scaled.lastKey());
    qDeleteAll(scaled);
    delete project;
    return 0;
}
