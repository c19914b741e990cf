// Opens and saves a generated project of about 20 MB of XML, next to a bare
// QXmlStreamReader pass over the same file and a bare QXmlStreamWriter write
// of the same elements and attributes. The counters give the open's memory
// growth as a multiple of the file size. The JSON form of the same project is
// opened and saved next to a bare QJsonDocument parse and toJson of that file,
// and next to that parse with one walk over every key and value of the tree.
// The peak-memory benchmarks open each form in a new process of this program
// and report its peak resident growth during the open, per byte of the file.
// The both-ways benchmarks report, for each form indented and compact, the
// heap an open leaves in use in this process beside the resident growth of a
// program started for that one open, over its idle size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/file.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/peakmemory.h"

namespace {

const int ANIMATIONS = 75;
const int BONES = 10;
const int SPRITES = 30;
const int MAINLINE_KEYS = 25;

QTemporaryDir* folder = nullptr;
QString projectPath;
qint64 projectBytes = 0;
QString jsonPath;
// A one-animation project in each form, opened first by each measuring process.
QString smallPath;
QString smallJsonPath;

// One element of the file: its name, its attributes and how deep it stands.
struct Element
{
    QString name;
    QXmlStreamAttributes attributes;
    int depth = 0;
};
QVector<Element> elements;

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

qint64 residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

// Run in a process of its own (see main): opens a small file of the same
// form first, so that the code, fonts and caches any first open brings into
// memory are there already, hands the free heap back, then opens the file and
// prints the peak resident growth over that open.
int measureOpenInThisProcess(const QString& warmUpPath, const QString& path)
{
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    qint64 growth = -1;
    if (document.openFile(warmUpPath)) {
        document.clear();
        malloc_trim(0);
        // Restart the peak from the present size where the kernel allows it.
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        const qint64 before = residentBytes();
        if (document.openFile(path))
            growth = PeakMemory::peakKb() * 1024 - before;
    }
    KelvaneWindow::kelx = nullptr;
    if (growth < 0)
        return 1;
    std::printf("%lld\n", growth);
    return 0;
}

// What an open costs a program that has just started: the resident size of
// the idle process before it, after it and at its peak, all from
// /proc/self (statm for the present size, VmHWM for the peak).
struct FreshOpen
{
    qint64 before = -1;
    qint64 after = -1;
    qint64 peak = -1;
};

// Runs the event loop for a while, so that what the window does after an
// open (views built later, previews loaded) has been done.
void settle(int milliseconds = 0)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Run in a process of its own (see main): the one open of an idle program,
// with nothing opened before it, into a bare document or into the editor's
// shown window. Prints the three sizes.
int measureFreshOpenInThisProcess(const QString& path, bool inWindow)
{
    QUndoStack undo;
    KelxData plain(&undo, QStringLiteral("r10"));
    KelvaneWindow* bare = EditorContext::mainWindow;
    KelvaneWindow* window = nullptr;
    KelxData* document = &plain;
    if (inWindow) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QFileInfo(path).path() + QStringLiteral("/settings"));
        QSettings().setValue(QStringLiteral("openGLEnabled"), false);
        window = new KelvaneWindow(QStringLiteral("r10"), {QStringLiteral("bench"), QStringLiteral("--no-project")});
        window->show();
        document = KelvaneWindow::kelx;
    }
    KelvaneWindow::kelx = document;
    const int idle = window ? 3000 : 0;
    settle(idle);
    const qint64 before = residentBytes();
    bool opened = false;
    if (window) {
        window->loadOnOpen(path);
        // The open is a job of the window's loop.
        while (window->runningOpen())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        opened = !document->projectFileName.isEmpty();
    } else {
        opened = document->openFile(path);
    }
    settle(idle);
    const qint64 after = residentBytes();
    const qint64 peak = PeakMemory::peakKb() * 1024;
    opened = opened && document->entityCount() == 1;
    if (window) {
        delete window;
        delete document;
        EditorContext::mainWindow = bare;
    }
    KelvaneWindow::kelx = nullptr;
    if (!opened)
        return 1;
    std::printf("%lld %lld %lld\n", before, after, peak);
    return 0;
}

FreshOpen freshOpen(const QString& path, bool inWindow = false)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments = {QStringLiteral("--fresh-open"), path};
    if (inWindow) {
        arguments.append(QStringLiteral("--window"));
        // The window's own log and the platform's notes.
        child.setStandardErrorFile(QProcess::nullDevice());
    }
    child.start(QCoreApplication::applicationFilePath(), arguments);
    FreshOpen sizes;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return sizes;
    const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
    if (fields.size() == 3) {
        sizes.before = fields.at(0).toLongLong();
        sizes.after = fields.at(1).toLongLong();
        sizes.peak = fields.at(2).toLongLong();
    }
    return sizes;
}

// The peak growth of an open in a new process of this program, which starts
// with a heap that earlier benchmarks have not shaped; -1 when it fails.
qint64 peakOpenGrowth(const QString& path, const QString& warmUpPath)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-open"), warmUpPath, path});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const qint64 growth = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? growth : -1;
}

void buildProject(KelxData& document, int animations)
{
    // Each sprite shows an image of its own, as in a cut-out character.
    QVector<File*> parts;
    for (int i = 0; i < SPRITES; ++i) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(i * 12, 200, 200));
        const QString name = QStringLiteral("parts/part_%1.png").arg(i);
        QDir().mkpath(document.filePath() + "parts");
        image.save(document.filePath() + name);
        parts.append(document.file(name, true));
    }

    Entity* entity = new Entity(false);
    entity->setName(QStringLiteral("crowd"));
    document.appendEntity(entity, -1);
    QVector<Object*> bones;
    QVector<Object*> sprites;
    for (int i = 0; i < BONES; ++i) {
        bones.append(new Object(QStringLiteral("bone_%1").arg(i), BoneObjectType));
        entity->appendObject(bones.last(), -1, true);
    }
    for (int i = 0; i < SPRITES; ++i) {
        sprites.append(new Object(QStringLiteral("sprite_%1").arg(i), SpriteObjectType));
        entity->appendObject(sprites.last(), -1, true);
    }
    for (int a = 0; a < animations; ++a) {
        Animation* animation = new Animation(QStringLiteral("anim_%1").arg(a), false);
        animation->setLength(MAINLINE_KEYS * 40);
        entity->appendAnimation(animation);
        for (Object* object : bones + sprites)
            animation->appendObjectAsTimeline(object);
        for (int m = 0; m < MAINLINE_KEYS; ++m) {
            const int time = m * 40;
            MainlineKey* key = new MainlineKey;
            animation->appendMainlineKey(key, time, true, true, false);
            int index = 0;
            for (Object* object : bones + sprites) {
                DisplayInfo info;
                info.setX(index * 3.25 + m);
                info.setY(index * -1.5 + a * 0.125);
                info.setAngle((index * 37 + m * 11) % 360 + 0.5);
                info.setScaleX(1.0 + (m % 3) * 0.25);
                TimelineKey* timelineKey = new TimelineKey(info, time);
                if (object->isSprite())
                    timelineKey->fileInfo().setFile(parts.at(index - BONES));
                animation->timelineFromObjectId(object->id())->appendTimelineKey(timelineKey, true, true);
                ++index;
            }
            for (int b = 0; b < BONES; ++b) {
                ObjectRef* ref = key->appendRef(animation->timelineFromObjectId(bones.at(b)->id()), -1);
                if (b > 0)
                    ref->setParentId(bones.at((b - 1) / 2)->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
            }
            for (int s = 0; s < SPRITES; ++s) {
                ObjectRef* ref = key->appendRef(animation->timelineFromObjectId(sprites.at(s)->id()), -1);
                ref->setParentId(bones.at(s % BONES)->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
            }
        }
    }
}

void readElements()
{
    QFile file(projectPath);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&file);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            elements.append({reader.name().toString(), reader.attributes(), depth});
            ++depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
}

void setUp()
{
    folder = new QTemporaryDir;
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    document.setFilePath(folder->path());
    buildProject(document, ANIMATIONS);
    projectPath = folder->path() + "/crowd.kelx";
    document.saveFile(document.filePath(), projectPath, false, false);
    jsonPath = folder->path() + "/crowd.kelj";
    document.saveFile(document.filePath(), jsonPath, false, false);
    KelvaneWindow::kelx = nullptr;
    projectBytes = QFileInfo(projectPath).size();
    readElements();

    QUndoStack smallUndo;
    KelxData small(&smallUndo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &small;
    small.setFilePath(folder->path());
    buildProject(small, 1);
    smallPath = folder->path() + "/small.kelx";
    small.saveFile(small.filePath(), smallPath, false, false);
    smallJsonPath = folder->path() + "/small.kelj";
    small.saveFile(small.filePath(), smallJsonPath, false, false);
    KelvaneWindow::kelx = nullptr;
}

void BM_OpenProject(benchmark::State& state)
{
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document.clear();
        malloc_trim(0);
        const size_t before = heapInUse();
        state.ResumeTiming();
        if (!document.openFile(projectPath))
            state.SkipWithError("open failed");
        state.PauseTiming();
        growth = double(heapInUse() - before) / double(projectBytes);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(projectBytes) / 1e6;
    state.counters["memory_per_file_byte"] = growth;
    state.counters["entities"] = document.entityCount();
    KelvaneWindow::kelx = nullptr;
}

// The open the user waits for: the project read into the editor's window,
// the canvas and the docks set up for it and its first frame posed. The
// counter compares it with opening the same file into a bare document,
// timed in the same iterations.
void BM_OpenProjectInWindow(benchmark::State& state)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder->path() + "/settings");
    QSettings().setValue(QStringLiteral("openGLEnabled"), false);
    KelvaneWindow* bare = EditorContext::mainWindow;
    // An argument that names no project keeps the example from opening.
    KelvaneWindow* window =
        new KelvaneWindow(QStringLiteral("r10"), {QStringLiteral("bench"), QStringLiteral("--no-project")});
    KelxData* document = KelvaneWindow::kelx;
    QUndoStack undo;
    KelxData plain(&undo, QStringLiteral("r10"));
    qint64 windowNs = 0;
    qint64 plainNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Both opens start from an empty document.
        document->clear();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        window->loadOnOpen(projectPath);
        while (window->runningOpen())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        windowNs += clock.nsecsElapsed();
        if (document->entityCount() != 1)
            state.SkipWithError("open failed");
        state.PauseTiming();
        KelvaneWindow::kelx = &plain;
        plain.clear();
        clock.restart();
        if (!plain.openFile(projectPath))
            state.SkipWithError("open failed");
        plainNs += clock.nsecsElapsed();
        plain.clear();
        KelvaneWindow::kelx = document;
        state.ResumeTiming();
    }
    state.counters["ratio_to_bare_open"] = plainNs > 0 ? double(windowNs) / double(plainNs) : 0.0;
    delete window;
    delete document;
    KelvaneWindow::kelx = nullptr;
    EditorContext::mainWindow = bare;
}

void BM_BareRead(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(projectPath);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QXmlStreamReader reader(&file);
        qint64 attributes = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                attributes += reader.attributes().size();
        }
        benchmark::DoNotOptimize(attributes);
    }
    state.counters["elements"] = elements.size();
}

void BM_SaveProject(benchmark::State& state)
{
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    document.openFile(projectPath);
    const QString target = folder->path() + "/saved.kelx";
    for (auto _ : state) {
        if (!document.saveFile(document.filePath(), target, false, false))
            state.SkipWithError("save failed");
    }
    state.counters["saved_MB"] = double(QFileInfo(target).size()) / 1e6;
    KelvaneWindow::kelx = nullptr;
}

void BM_BareWrite(benchmark::State& state)
{
    const QString target = folder->path() + "/bare.kelx";
    for (auto _ : state) {
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        QXmlStreamWriter writer(&file);
        writer.setAutoFormatting(true);
        writer.writeStartDocument(QStringLiteral("1.0"));
        int depth = 0;
        for (const Element& element : qAsConst(elements)) {
            for (; depth > element.depth; --depth)
                writer.writeEndElement();
            writer.writeStartElement(element.name);
            for (const QXmlStreamAttribute& attribute : element.attributes)
                writer.writeAttribute(attribute.name().toString(), attribute.value().toString());
            ++depth;
        }
        writer.writeEndDocument();
    }
    state.counters["written_MB"] = double(QFileInfo(target).size()) / 1e6;
}

void BM_OpenJsonProject(benchmark::State& state)
{
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    for (auto _ : state) {
        state.PauseTiming();
        document.clear();
        state.ResumeTiming();
        if (!document.openFile(jsonPath))
            state.SkipWithError("open failed");
    }
    state.counters["file_MB"] = double(QFileInfo(jsonPath).size()) / 1e6;
    state.counters["entities"] = document.entityCount();
    KelvaneWindow::kelx = nullptr;
}

void openPeakMemory(benchmark::State& state, const QString& path, const QString& warmUpPath)
{
    const double size = double(QFileInfo(path).size());
    double worst = 0;
    for (auto _ : state) {
        const qint64 growth = peakOpenGrowth(path, warmUpPath);
        if (growth < 0) {
            state.SkipWithError("open failed");
            break;
        }
        worst = qMax(worst, double(growth) / size);
    }
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_bytes_per_file_byte"] = worst;
}

void BM_OpenPeakMemory(benchmark::State& state)
{
    openPeakMemory(state, projectPath, smallPath);
}

void BM_OpenJsonPeakMemory(benchmark::State& state)
{
    openPeakMemory(state, jsonPath, smallJsonPath);
}

// The file at path saved again in its compact form (no indentation) beside
// it, once per run: the same project in the fewest bytes.
QString compactCopy(const QString& path)
{
    static QMap<QString, QString> made;
    if (made.contains(path))
        return made.value(path);
    const QString target = path.left(path.size() - 5) + QStringLiteral("_compact") + path.right(5);
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    const bool prettyXml = KelvaneSettings::prettifyXML;
    const bool prettyJson = KelvaneSettings::prettifyJson;
    KelvaneSettings::prettifyXML = false;
    KelvaneSettings::prettifyJson = false;
    const bool saved = document.openFile(path) && document.saveFile(document.filePath(), target, false, false);
    KelvaneSettings::prettifyXML = prettyXml;
    KelvaneSettings::prettifyJson = prettyJson;
    KelvaneWindow::kelx = nullptr;
    made.insert(path, saved ? target : QString());
    return made.value(path);
}

// The peak of an open of the compact forms, per byte of their smaller files.
void BM_OpenCompactPeakMemory(benchmark::State& state)
{
    const QString compact = compactCopy(projectPath);
    if (compact.isEmpty()) {
        state.SkipWithError("compact copy failed");
        return;
    }
    openPeakMemory(state, compact, smallPath);
}

void BM_OpenCompactJsonPeakMemory(benchmark::State& state)
{
    const QString compact = compactCopy(jsonPath);
    if (compact.isEmpty()) {
        state.SkipWithError("compact copy failed");
        return;
    }
    openPeakMemory(state, compact, smallJsonPath);
}

// The heap an open of path leaves in use in this process, per byte of the file.
double inProcessGrowth(const QString& path)
{
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    malloc_trim(0);
    const size_t before = heapInUse();
    const bool opened = document.openFile(path);
    const size_t after = heapInUse();
    KelvaneWindow::kelx = nullptr;
    return opened ? double(after - before) / double(QFileInfo(path).size()) : -1.0;
}

// One form opened both ways, indented and compact: the heap the open leaves
// in use in this long-running process, and the resident growth of a program
// started for the one open, after it and at its peak; for the compact file
// also the growth of a started editor window that opens it. The limit holds
// for the resident growth of the compact file, the form that costs the most
// per byte.
void openBothWays(benchmark::State& state, const QString& indented, const char* form, double limit)
{
    const QString compact = compactCopy(indented);
    if (compact.isEmpty()) {
        state.SkipWithError("compact copy failed");
        return;
    }
    struct Figures
    {
        double inProcess = 0;
        double fresh = 0;
        double peak = 0;
    };
    Figures figures[2];
    double window = 0;
    const QString paths[2] = {compact, indented};
    for (auto _ : state) {
        const FreshOpen inWindow = freshOpen(compact, true);
        if (inWindow.before < 0) {
            state.SkipWithError("open in the window failed");
            return;
        }
        window = qMax(window, double(inWindow.after - inWindow.before) / double(QFileInfo(compact).size()));
        for (int i = 0; i < 2; ++i) {
            const double size = double(QFileInfo(paths[i]).size());
            const FreshOpen sizes = freshOpen(paths[i]);
            const double inProcess = inProcessGrowth(paths[i]);
            if (sizes.before < 0 || inProcess < 0) {
                state.SkipWithError("open failed");
                return;
            }
            // The worst of the runs.
            figures[i].inProcess = qMax(figures[i].inProcess, inProcess);
            figures[i].fresh = qMax(figures[i].fresh, double(sizes.after - sizes.before) / size);
            figures[i].peak = qMax(figures[i].peak, double(sizes.peak - sizes.before) / size);
        }
    }
    const QString prefix = QString::fromLatin1(form);
    auto counter = [&](const QString& name, double value) { state.counters[name.toStdString()] = value; };
    counter(QStringLiteral("compact_MB"), double(QFileInfo(compact).size()) / 1e6);
    counter(QStringLiteral("indented_MB"), double(QFileInfo(indented).size()) / 1e6);
    counter(QStringLiteral("fresh_%1_over_size").arg(prefix), figures[0].fresh);
    counter(QStringLiteral("fresh_%1_peak_over_size").arg(prefix), figures[0].peak);
    counter(QStringLiteral("fresh_%1_in_window_over_size").arg(prefix), window);
    counter(QStringLiteral("in_process_%1_over_size").arg(prefix), figures[0].inProcess);
    counter(QStringLiteral("fresh_%1_indented_over_size").arg(prefix), figures[1].fresh);
    counter(QStringLiteral("fresh_%1_indented_peak_over_size").arg(prefix), figures[1].peak);
    counter(QStringLiteral("in_process_%1_indented_over_size").arg(prefix), figures[1].inProcess);
    counter(QStringLiteral("fresh_limit"), limit);
    counter(QStringLiteral("fresh_within_limit"), figures[0].fresh <= limit ? 1 : 0);
    if (figures[0].fresh > limit)
        std::fprintf(stderr, "%s: a fresh open of the compact file takes %.2f times its size, over %.1f\n",
                     form, figures[0].fresh, limit);
}

void BM_OpenXmlBothWays(benchmark::State& state)
{
    openBothWays(state, projectPath, "xml", 5.0);
}

void BM_OpenJsonBothWays(benchmark::State& state)
{
    openBothWays(state, jsonPath, "json", 6.0);
}

void BM_BareJsonParse(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(jsonPath);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        const QJsonDocument parsed = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(parsed.isObject());
    }
}

// Every key and value of a parsed tree read once through Qt's own API.
qint64 walkJson(const QJsonValue& value)
{
    qint64 weight = 0;
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            weight += it.key().size() + walkJson(it.value());
        break;
    }
    case QJsonValue::Array:
        for (const QJsonValue& element : value.toArray())
            weight += walkJson(element);
        break;
    case QJsonValue::String:
        weight = value.toString().size();
        break;
    case QJsonValue::Double:
        weight = value.toDouble() != 0.0;
        break;
    default:
        weight = 1;
    }
    return weight;
}

// Qt's parse and one walk over the whole parsed tree, each member's key and
// value read once: the least any reader of Qt's parsed document pays.
void BM_BareJsonWalk(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(jsonPath);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        const QJsonDocument parsed = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(walkJson(parsed.object()));
    }
}

// The program's own JSON decoder alone: Qt's parse and the conversion of
// the whole tree to the maps the model is read from, with no model built.
void BM_JsonDecodeOnly(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(jsonPath);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        benchmark::DoNotOptimize(Json::decodeBytes(file.readAll()).size());
    }
}
// Saved compact, the form BM_BareJsonWrite writes.
void BM_SaveJsonProject(benchmark::State& state)
{
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    document.openFile(jsonPath);
    const QString target = folder->path() + "/saved.kelj";
    const bool pretty = KelvaneSettings::prettifyJson;
    KelvaneSettings::prettifyJson = false;
    for (auto _ : state) {
        if (!document.saveFile(document.filePath(), target, false, false))
            state.SkipWithError("save failed");
    }
    KelvaneSettings::prettifyJson = pretty;
    state.counters["saved_MB"] = double(QFileInfo(target).size()) / 1e6;
    KelvaneWindow::kelx = nullptr;
}

// The same document written back in the compact form the editor saves.
void BM_BareJsonWrite(benchmark::State& state)
{
    QFile source(jsonPath);
    source.open(QIODevice::ReadOnly | QIODevice::Text);
    const QJsonDocument parsed = QJsonDocument::fromJson(source.readAll());
    const QString target = folder->path() + "/bare.kelj";
    for (auto _ : state) {
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        file.write(parsed.toJson(QJsonDocument::Compact));
    }
    state.counters["written_MB"] = double(QFileInfo(target).size()) / 1e6;
    // 1 when these are the very bytes the editor saves in its compact form.
    QFile written(target);
    QFile saved(compactCopy(jsonPath));
    const bool same = written.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly)
        && written.readAll() == saved.readAll();
    state.counters["same_bytes_as_save"] = same ? 1 : 0;
}

}

BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProjectInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJsonWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJsonProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJsonPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCompactPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenCompactJsonPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenXmlBothWays)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenJsonBothWays)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareJsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJsonProject)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const bool freshChild = (argc == 3 || argc == 4) && qstrcmp(argv[1], "--fresh-open") == 0;
    const bool freshInWindow = freshChild && argc == 4 && qstrcmp(argv[3], "--window") == 0;
    const QString freshPath = freshChild ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool peakOpen = argc == 4 && qstrcmp(argv[1], "--peak-open") == 0;
    const QString warmUpPath = peakOpen ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString peakPath = peakOpen ? QString::fromLocal8Bit(argv[3]) : QString();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    KelvaneWindow window;
    EditorContext::mainWindow = &window;
    KelvaneSettings::showMessageAboutMissingImages = false;
    if (freshChild) {
        const int status = measureFreshOpenInThisProcess(freshPath, freshInWindow);
        EditorContext::mainWindow = nullptr;
        return status;
    }
    if (peakOpen) {
        const int status = measureOpenInThisProcess(warmUpPath, peakPath);
        EditorContext::mainWindow = nullptr;
        return status;
    }
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EditorContext::mainWindow = nullptr;
    delete folder;
    return 0;
}
