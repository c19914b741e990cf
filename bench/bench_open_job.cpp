// Opens a generated project of 10,000 sprites with 40 keys each (400,000 keys, about 36 MB
// of XML) in the whole window, as File > Open does: the open is a job of the window's loop.
// Counters: the whole open, and the longest stretch the window's thread went without
// taking an event meanwhile (read from a zero-time timer), next to the same read run
// straight through on the window's thread (the open before it was a job) and to the
// refresh of every picture the window asks for once the project is in.
// KELVANE_OPEN_SPRITES and KELVANE_OPEN_KEYS change the project's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/kelxdata.h"
#include "support/largeproject.h"

namespace {

LargeProject* project = nullptr;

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

KelvaneWindow* makeWindow()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, project->dir.path() + "/settings");
    QSettings().setValue(QStringLiteral("openGLEnabled"), false);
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

void BM_OpenAsJob(benchmark::State& state)
{
    KelvaneWindow* bare = EditorContext::mainWindow;
    KelvaneWindow* window = makeWindow();
    qint64 longest = 0;
    qint64 whole = 0;
    bool opened = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window->loadOnOpen(project->path());
        longest = qMax(longest, longestStretchUntil([window]() { return !window->runningOpen(); }));
        whole += clock.nsecsElapsed();
        opened = opened && KelvaneWindow::kelx->entityCount() == 1;
    }
    dropWindow(window, bare);
    if (!opened)
        state.SkipWithError("open failed");
    state.counters["whole_open_ms"] = double(whole) / 1e6 / double(state.iterations());
    state.counters["longest_stretch_ms"] = double(longest) / 1e6;
}
BENCHMARK(BM_OpenAsJob)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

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

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    project = new LargeProject(fromEnvironment("KELVANE_OPEN_SPRITES", 10000), fromEnvironment("KELVANE_OPEN_KEYS", 40));
    std::printf("project: %.1f MB\n", double(QFileInfo(project->path()).size()) / 1e6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete project;
    return 0;
}
