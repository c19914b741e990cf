// The bin packer against a plain reference packer written here, in the same
// run: 2,000 seeded random rectangles (sides 8 to 128) into a 4096 × 4096
// bin, rotation allowed, one case per choice rule.
//  - Reference/<rule>: the reference alone, the baseline;
//  - Packer/<rule>: the program's packer;
//  - Ratio/<rule>: both in each iteration, reporting "ratio" (packer time
//    over reference time, both as the thread's CPU time so that a loaded
//    machine does not skew it; the target is 2 or less). Either stops with an
//    error when the two occupancies or placements differ (every rectangle
//    fits, so the occupancy alone would not tell two packings apart).
// Pack Images on projects of 750 and 3,000 small seeded pictures (sides 8 to 48), offscreen:
//  - Decode/<n>: the pictures decoded by a plain loop, the baseline;
//  - Dialog/<n>: the dialog opened over the project until its preview shows the pictures
//    packed at the fresh settings (sides up to 4096), reporting "preview_ms" and
//    "longest_stretch_ms", the longest the window's thread went without a turn of its loop
//    (a zero-time timer's gaps, the dialog's construction included), and
//    "longest_stretch_cpu_ms", the most CPU time the thread itself spent between two turns
//    (on a loaded core the wall-clock gap also holds the time the thread waited for it);
//  - Search/<n>: the size search alone on the pictures read, as the search job runs it (a copy
//    of the sheet searched for the fresh settings, its preview drawn), reporting "search_ms",
//    the packings made and the search's time per packing and picture;
//  - DialogRatios: each size's preview and search times over its decode time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "packing/maxrectsbinpack.h"
#include "packing/packingpictures.h"
#include "packing/pngpacker.h"
#include "threadcpuclock.h"
#include "packing/ui/imagepackingdialog.h"
#include "support/projectfolderfixture.h"

namespace {

const int BIN_SIDE = 4096;
const int RECT_COUNT = 2000;

struct Size
{
    int w;
    int h;
};

// A packing's outcome: its occupancy and a digest of the placements in order.
struct Packed
{
    double occupancy = 0;
    unsigned long long placements = 14695981039346656037ull;

    void add(int x, int y, int w, int h)
    {
        for (const int v : {x, y, w, h})
            placements = (placements ^ unsigned(v)) * 1099511628211ull;
    }
    bool operator==(const Packed& other) const
    {
        return occupancy == other.occupancy && placements == other.placements;
    }
};

std::vector<Size> randomSizes()
{
    std::mt19937 random(20161222);
    std::uniform_int_distribution<int> side(8, 128);
    std::vector<Size> sizes;
    for (int i = 0; i < RECT_COUNT; ++i) {
        const int w = side(random);
        sizes.push_back({w, side(random)});
    }
    return sizes;
}

// A standard MaxRects: every free rectangle scanned for every rectangle (both
// turns), the ones the placement overlaps split into maximal pieces, and the
// pieces that lie inside another free rectangle dropped; scores compared as
// (first, second) pairs. Rule 0 is best short side fit.
class ReferencePacker
{
public:
    struct Box
    {
        int x, y, w, h;
    };

    ReferencePacker(int w, int h) : binW(w), binH(h) { freeBoxes.push_back({0, 0, w, h}); }

    bool insert(int w, int h, int rule)
    {
        Box best{0, 0, 0, 0};
        long long best1 = LLONG_MAX;
        long long best2 = LLONG_MAX;
        for (const Box& f : freeBoxes) {
            for (int turn = 0; turn < 2; ++turn) {
                const int cw = turn ? h : w;
                const int ch = turn ? w : h;
                if (f.w < cw || f.h < ch)
                    continue;
                const long long lw = std::abs(f.w - cw);
                const long long lh = std::abs(f.h - ch);
                long long s1 = 0;
                long long s2 = 0;
                switch (rule) {
                case 0: s1 = std::min(lw, lh); s2 = std::max(lw, lh); break;
                case 1: s1 = std::max(lw, lh); s2 = std::min(lw, lh); break;
                case 2: s1 = (long long)f.w * f.h - (long long)w * h; s2 = std::min(lw, lh); break;
                case 3: s1 = f.y + ch; s2 = f.x; break;
                default: s1 = -contact(f.x, f.y, cw, ch); s2 = 0; break;
                }
                if (rule == 4 ? s1 < best1 : (s1 < best1 || (s1 == best1 && s2 < best2))) {
                    best = {f.x, f.y, cw, ch};
                    best1 = s1;
                    best2 = s2;
                }
            }
        }
        if (best.h == 0)
            return false;
        // Split every free rectangle the placement overlaps into the up to four
        // maximal rectangles around it; the ones it misses stay as they were.
        std::vector<Box> next;
        next.reserve(freeBoxes.size() + 4);
        for (const Box& f : freeBoxes) {
            if (best.x >= f.x + f.w || best.x + best.w <= f.x || best.y >= f.y + f.h || best.y + best.h <= f.y) {
                next.push_back(f);
                continue;
            }
            if (best.y > f.y)
                pieces.push_back({f.x, f.y, f.w, best.y - f.y});
            if (best.y + best.h < f.y + f.h)
                pieces.push_back({f.x, best.y + best.h, f.w, f.y + f.h - best.y - best.h});
            if (best.x > f.x)
                pieces.push_back({f.x, f.y, best.x - f.x, f.h});
            if (best.x + best.w < f.x + f.w)
                pieces.push_back({best.x + best.w, f.y, f.x + f.w - best.x - best.w, f.h});
        }
        prunePieces(next);
        freeBoxes.swap(next);
        pieces.clear();
        used.push_back(best);
        return true;
    }

    Packed packed() const
    {
        Packed result;
        long long area = 0;
        for (const Box& u : used) {
            area += (long long)u.w * u.h;
            result.add(u.x, u.y, u.w, u.h);
        }
        result.occupancy = double(area) / (double(binW) * binH);
        return result;
    }

private:
    static bool inside(const Box& a, const Box& b)
    {
        return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
    }

    // The untouched rectangles contain none of each other, and none of them can
    // lie inside a piece cut from another: only the new pieces need checking.
    // A piece goes when it lies inside an untouched rectangle or inside another
    // piece; of equal pieces, the last one stays.
    void prunePieces(std::vector<Box>& kept) const
    {
        const size_t untouched = kept.size();
        for (size_t k = 0; k < pieces.size(); ++k) {
            const Box& piece = pieces[k];
            bool covered = false;
            for (size_t o = 0; o < untouched && !covered; ++o)
                covered = inside(piece, kept[o]);
            for (size_t m = 0; m < pieces.size() && !covered; ++m)
                covered = m != k && inside(piece, pieces[m]) && (m > k || !same(piece, pieces[m]));
            if (!covered)
                kept.push_back(piece);
        }
    }

    static bool same(const Box& a, const Box& b)
    {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    }

    static int shared(int a0, int a1, int b0, int b1)
    {
        return a1 < b0 || b1 < a0 ? 0 : std::min(a1, b1) - std::max(a0, b0);
    }

    int contact(int x, int y, int w, int h) const
    {
        int score = 0;
        if (x == 0 || x + w == binW)
            score += h;
        if (y == 0 || y + h == binH)
            score += w;
        for (const Box& u : used) {
            if (u.x == x + w || u.x + u.w == x)
                score += shared(u.y, u.y + u.h, y, y + h);
            if (u.y == y + h || u.y + u.h == y)
                score += shared(u.x, u.x + u.w, x, x + w);
        }
        return score;
    }

    int binW;
    int binH;
    std::vector<Box> freeBoxes;
    std::vector<Box> used;
    std::vector<Box> pieces;
};

Packed packReference(const std::vector<Size>& sizes, int rule)
{
    ReferencePacker packer(BIN_SIDE, BIN_SIDE);
    for (const Size& size : sizes)
        packer.insert(size.w, size.h, rule);
    return packer.packed();
}

Packed packProgram(const std::vector<Size>& sizes, int rule)
{
    rbp::MaxRectsBinPack packer(BIN_SIDE, BIN_SIDE);
    for (const Size& size : sizes)
        packer.Insert(size.w, size.h, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(rule), true);
    Packed result;
    for (const rbp::Rect& used : packer.usedRectangles())
        result.add(used.x, used.y, used.width, used.height);
    result.occupancy = packer.Occupancy();
    return result;
}

const std::vector<Size>& sizes()
{
    static const std::vector<Size> all = randomSizes();
    return all;
}

void BM_Reference(benchmark::State& state)
{
    Packed packed;
    for (auto _ : state)
        benchmark::DoNotOptimize(packed = packReference(sizes(), int(state.range(0))));
    state.counters["occupancy"] = packed.occupancy;
}

void BM_Packer(benchmark::State& state)
{
    Packed packed;
    for (auto _ : state)
        benchmark::DoNotOptimize(packed = packProgram(sizes(), int(state.range(0))));
    if (!(packed == packReference(sizes(), int(state.range(0)))))
        state.SkipWithError("the packer's placements differ from the reference's");
    state.counters["occupancy"] = packed.occupancy;
}

double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
}

void BM_Ratio(benchmark::State& state)
{
    const int rule = int(state.range(0));
    double reference = 0;
    double program = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        const Packed referencePacked = packReference(sizes(), rule);
        const double middle = threadSeconds();
        const Packed programPacked = packProgram(sizes(), rule);
        const double end = threadSeconds();
        reference += middle - start;
        program += end - middle;
        if (!(referencePacked == programPacked)) {
            state.SkipWithError("the packer's placements differ from the reference's");
            break;
        }
    }
    state.counters["ratio"] = reference > 0 ? program / reference : 0;
}

// ---- Pack Images ----

const int SMALL_PROJECT = 750;
const int LARGE_PROJECT = 3000;

// The projects by their pictures' count, made before the runs.
QMap<int, ProjectFolderFixture*> projects;
// Milliseconds by figure name, kept for the ratios.
QMap<QString, double> packFigures;

ProjectFolderFixture* makeProject(int count)
{
    auto* project = new ProjectFolderFixture;
    std::mt19937 random(20261217u + unsigned(count));
    std::uniform_int_distribution<int> side(8, 48);
    std::uniform_int_distribution<int> shade(0, 255);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("p%1/i%2.png").arg(i % 10).arg(i, 5, 10, QLatin1Char('0'));
        const int w = side(random);
        const int h = side(random);
        project->writeImage(name, ProjectFolderFixture::solid(w, h, qRgba(shade(random), shade(random), 90, 255)));
        project->document.file(name, true);
    }
    return project;
}

// The longest gap between turns of the loop: on the wall clock, and in the window thread's own
// CPU time (what the thread itself spent between two turns, whatever else the core ran).
struct Stretch
{
    qint64 wall = 0;
    double cpu = 0;
};

// Runs the loop until done() answers true; the longest gaps between turns of a zero-time timer,
// counted from since and sinceCpu.
template <typename Done> Stretch longestStretchUntil(QElapsedTimer& since, double sinceCpu, Done done)
{
    Stretch longest;
    QTimer turn;
    turn.setInterval(0);
    const auto take = [&]() {
        const double cpu = ThreadCpuClock::now();
        longest.wall = qMax(longest.wall, since.nsecsElapsed());
        longest.cpu = qMax(longest.cpu, cpu - sinceCpu);
        since.restart();
        sinceCpu = cpu;
    };
    QObject::connect(&turn, &QTimer::timeout, take);
    turn.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    turn.stop();
    take();
    return longest;
}

void BM_Decode(benchmark::State& state)
{
    const int count = int(state.range(0));
    ProjectFolderFixture* project = projects.value(count);
    const QStringList names = project->document.fileNames(false, true, true);
    qint64 whole = 0;
    qint64 pixels = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const QString& name : names)
            pixels += QImage(name).width();
        whole += clock.nsecsElapsed();
    }
    benchmark::DoNotOptimize(pixels);
    const double ms = double(whole) / 1e6 / double(state.iterations());
    packFigures.insert(QStringLiteral("decode_%1").arg(count), ms);
    state.counters["decode_ms"] = ms;
}

void BM_Dialog(benchmark::State& state)
{
    const int count = int(state.range(0));
    ProjectFolderFixture* project = projects.value(count);
    KelvaneWindow::kelx = &project->document;
    qint64 whole = 0;
    Stretch longest;
    bool packed = true;
    for (auto _ : state) {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("packing width"), 4096);
        settings.setValue(QStringLiteral("packing height"), 4096);
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer since;
        since.start();
        const double sinceCpu = ThreadCpuClock::now();
        auto* dialog = new ImagePackingDialog(nullptr, &project->document);
        // The preview of the pictures packed at the settings shown.
        const auto shown = [dialog, count]() {
            return !dialog->readingJob() && dialog->packer()->packedImagesCount() == count
                   && dialog->packer()->packSettings() == dialog->currentUIPackSettings()
                   && !PNGPacker::searchRunning() && dialog->packer()->previewRect();
        };
        const Stretch stretch = longestStretchUntil(since, sinceCpu, shown);
        longest.wall = qMax(longest.wall, stretch.wall);
        longest.cpu = qMax(longest.cpu, stretch.cpu);
        whole += clock.nsecsElapsed();
        packed = packed && !dialog->doesntFit();
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
    KelvaneWindow::kelx = nullptr;
    if (!packed)
        state.SkipWithError("the pictures did not fit");
    const double ms = double(whole) / 1e6 / double(state.iterations());
    packFigures.insert(QStringLiteral("dialog_%1").arg(count), ms);
    state.counters["preview_ms"] = ms;
    state.counters["longest_stretch_ms"] = double(longest.wall) / 1e6;
    state.counters["longest_stretch_cpu_ms"] = longest.cpu * 1e3;
}

// The size search alone, as the search job runs it on its worker: a copy of the sheet over
// the pictures read, searched for the dialog's fresh settings, its preview drawn.
void BM_Search(benchmark::State& state)
{
    const int count = int(state.range(0));
    ProjectFolderFixture* project = projects.value(count);
    KelvaneWindow::kelx = &project->document;
    const QStringList names = project->document.fileNames(false, true, true);
    QGraphicsScene scene;
    PNGPacker sheet(0, 0, nullptr, nullptr);
    sheet.setPictures(PackingPictures::readNow(PackingPictures::sourcesOf(names)));
    sheet.setKelxFile(&project->document, &scene, true);
    PackSettings settings;
    settings.widthType = settings.heightType = QStringLiteral("max");
    settings.width = settings.height = 4096;
    settings.multipleSheetsMode = 0;
    qint64 whole = 0;
    int packings = 0;
    bool packed = true;
    for (auto _ : state) {
        const int before = PNGPacker::packingsMade();
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<PNGPacker> copy = sheet.searchCopy();
        copy->findSmallestFitForSettings(settings, false);
        copy->drawPreviews();
        whole += clock.nsecsElapsed();
        packings = PNGPacker::packingsMade() - before;
        packed = packed && !copy->doesntFit(true) && copy->packedImagesCount() == count;
    }
    KelvaneWindow::kelx = nullptr;
    if (!packed)
        state.SkipWithError("the pictures did not fit");
    const double ms = double(whole) / 1e6 / double(state.iterations());
    packFigures.insert(QStringLiteral("search_%1").arg(count), ms);
    state.counters["search_ms"] = ms;
    state.counters["packings"] = packings;
    // The search's time over its packings and pictures (whatever runs side by side).
    state.counters["us_per_packing_and_picture"] = packings > 0 ? ms * 1e3 / packings / count : 0;
}

void BM_DialogRatios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    for (int count : {SMALL_PROJECT, LARGE_PROJECT}) {
        const double bare = packFigures.value(QStringLiteral("decode_%1").arg(count));
        for (const char* figure : {"dialog", "search"}) {
            const double measured = packFigures.value(QStringLiteral("%1_%2").arg(QLatin1String(figure)).arg(count));
            if (bare > 0 && measured > 0)
                state.counters[QStringLiteral("%1_over_decode_%2").arg(QLatin1String(figure)).arg(count).toStdString()] =
                    measured / bare;
        }
    }
}

}

BENCHMARK(BM_Reference)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Packer)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Ratio)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(SMALL_PROJECT)->Arg(LARGE_PROJECT)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Dialog)->Arg(SMALL_PROJECT)->Arg(LARGE_PROJECT)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Search)->Arg(SMALL_PROJECT)->Arg(LARGE_PROJECT)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DialogRatios)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    benchmark::Initialize(&argc, argv);
    for (int count : {SMALL_PROJECT, LARGE_PROJECT}) {
        projects.insert(count, makeProject(count));
        // Each project lives in a window's document of its own; none is current between runs.
        KelvaneWindow::kelx = nullptr;
    }
    {
        // Qt's one-time start of a first shown window (fonts, style, the platform's window) is
        // paid before the runs, as the program's main window pays it before any dialog.
        ProjectFolderFixture empty;
        ImagePackingDialog first(nullptr, &empty.document);
        QElapsedTimer since;
        since.start();
        longestStretchUntil(since, ThreadCpuClock::now(), [&first]() { return first.packer()->previewRect(); });
        KelvaneWindow::kelx = nullptr;
    }
    benchmark::RunSpecifiedBenchmarks();
    qDeleteAll(projects);
    return 0;
}
