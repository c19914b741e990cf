// Growth checks: each case runs at two sizes and reports its cost per item
// ("per_item", in seconds), which should stay about flat as the size grows.
//  - FolderRead: a project whose one folder holds N files, opened;
//  - UnnamedTimelines: a project whose one animation holds N timelines
//    without a name, opened (each gets a fresh object name);
//  - CloseTimeline: a timeline holding N keys, deleted;
//  - CloseUnnamedTimelines: the UnnamedTimelines project, closed (N objects
//    and an animation of N timelines torn down).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

QTemporaryDir* folder = nullptr;

QString writeProject(const QString& name, const QByteArray& body)
{
    const QString path = folder->path() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\">\n");
    file.write(body);
    file.write("</kelvane_data>\n");
    return path;
}

// One folder of count sound files, present and empty (sounds are not
// loaded on open, and present files are not pruned).
QString folderProject(int count)
{
    QDir().mkpath(folder->path() + QStringLiteral("/sounds"));
    QByteArray body = "<folder id=\"0\" name=\"sounds\">\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "sounds/s_" + QByteArray::number(i) + ".wav";
        QFile(folder->path() + QLatin1Char('/') + QString::fromLatin1(name)).open(QIODevice::WriteOnly);
        body += "<file id=\"" + QByteArray::number(i) + "\" name=\"" + name + "\" type=\"sound\"/>\n";
    }
    body += "</folder>\n";
    return writeProject(QStringLiteral("folder_%1.kelx").arg(count), body);
}

// One animation of count timelines without a name, one key each.
QString unnamedTimelineProject(int count)
{
    QByteArray body = "<entity id=\"0\" name=\"e\">\n<animation id=\"0\" name=\"a\" length=\"1000\">\n"
                      "<mainline><key id=\"0\"/></mainline>\n";
    for (int i = 0; i < count; ++i)
        body += "<timeline id=\"" + QByteArray::number(i) + "\"><key id=\"0\"><object x=\"1\"/></key></timeline>\n";
    body += "</animation>\n</entity>\n";
    return writeProject(QStringLiteral("timelines_%1.kelx").arg(count), body);
}

void setPerItem(benchmark::State& state, int count)
{
    state.counters["per_item"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void openRepeatedly(benchmark::State& state, const QString& path)
{
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    for (auto _ : state) {
        state.PauseTiming();
        document.clear();
        state.ResumeTiming();
        if (!document.openFile(path))
            state.SkipWithError("open failed");
    }
}

void BM_FolderRead(benchmark::State& state)
{
    const int count = int(state.range(0));
    openRepeatedly(state, folderProject(count));
    setPerItem(state, count);
}

void BM_UnnamedTimelines(benchmark::State& state)
{
    const int count = int(state.range(0));
    openRepeatedly(state, unnamedTimelineProject(count));
    setPerItem(state, count);
}

void BM_CloseUnnamedTimelines(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString path = unnamedTimelineProject(count);
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    for (auto _ : state) {
        state.PauseTiming();
        if (!document.openFile(path) || document.entityCount() != 1)
            state.SkipWithError("open failed");
        state.ResumeTiming();
        document.clear();
    }
    setPerItem(state, count);
}

void BM_CloseTimeline(benchmark::State& state)
{
    const int count = int(state.range(0));
    Entity entity(false);
    Object* object = new Object(QStringLiteral("o"), SpriteObjectType);
    entity.appendObject(object, -1, true);
    Animation* animation = new Animation(QStringLiteral("a"), false);
    animation->setLength(count);
    entity.appendAnimation(animation);
    for (auto _ : state) {
        state.PauseTiming();
        Timeline* timeline = animation->appendObjectAsTimeline(object);
        for (int i = 0; i < count; ++i)
            timeline->appendTimelineKey(new TimelineKey(DisplayInfo(), i), false, false);
        state.ResumeTiming();
        delete timeline;
    }
    setPerItem(state, count);
}

}

BENCHMARK(BM_FolderRead)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnnamedTimelines)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CloseUnnamedTimelines)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CloseTimeline)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    KelvaneSettings::showMessageAboutMissingImages = false;
    folder = new QTemporaryDir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete folder;
    return 0;
}
