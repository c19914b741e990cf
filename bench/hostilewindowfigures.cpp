// The whole window over hostile pictures of their real sizes, one case a fresh
// process (not a Google Benchmark program, and not run by CI). Run it in the
// Release tree under an X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./hostilewindowfigures [case ...]
// The pictures are made once into $KELVANE_FIGURES_CACHE (/tmp/kelvane-hostile-figures),
// each beside a copy of the example project: the texts, the tail and the large
// files take a minute or two the first time. Each case starts the editor on its
// project as the program does, raises the Files tab, and prints one line:
//   open     ms from the start of the window to its first paint
//   answer   ms a queued event posted at the first paint waited
//   pause    the longest gap in ms of a 50 ms timer over the 5 s after the first paint (in
//            the cases "-minute", over the first 60 s)
//   close    ms to close and destroy the window (in the cases "closed-while-read", as
//            soon as a thumbnail is being made)
//   peak     the process's peak resident size (VmHWM) in MB
//   thumbs   thumbnails made; missing: pictures of the project that were not shown
//   drawn    ms from the start of the window until every picture of the project arrived
// The cases "-bare" list the same folder in a plain tree view over Qt's file model: the floor
// Qt itself sets.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

#include "app/kelvanewindow.h"
#include "document/pictures/pictureloader.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "panels/thumbnailiconprovider.h"
#include "support/editorstart.h"
#include "support/hostilefiles.h"
#include "support/peakmemory.h"
#include "support/scriptedprompts.h"

namespace {

const int SAMPLE_MS = 5000;
const int CASE_TIMEOUT_MS = 10 * 60 * 1000;

QString cacheFolder()
{
    const QString set = qEnvironmentVariable("KELVANE_FIGURES_CACHE");
    return set.isEmpty() ? QStringLiteral("/tmp/kelvane-hostile-figures") : set;
}

void say(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Writes the file in pieces from make(piece) until it returns an empty piece.
bool writePieces(const QString& path, const std::function<QByteArray(int)>& make)
{
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int piece = 0;; ++piece) {
        const QByteArray bytes = make(piece);
        if (bytes.isEmpty())
            break;
        if (file.write(bytes) != bytes.size())
            return false;
    }
    file.close();
    QFile::remove(path);
    return file.rename(path);
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    return writePieces(path, [&bytes](int piece) { return piece == 0 ? bytes : QByteArray(); });
}

// 300 MB of a PNG: 25 M empty chunks before its image data.
bool writeChunkFlood(const QString& path)
{
    const QByteArray plain = HostileFiles::chunkFlood(0);
    const int afterHeader = 8 + 25;
    const QByteArray block = HostileFiles::chunk("pRiV", QByteArray()).repeated(250000);
    return writePieces(path, [&](int piece) {
        if (piece == 0)
            return plain.left(afterHeader);
        if (piece <= 100)
            return block;
        return piece == 101 ? plain.mid(afterHeader) : QByteArray();
    });
}

QImage painted(int side, int seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb((x * 3 + seed * 40) & 255, (y * 5 + x) & 255, ((x ^ y) + seed * 90) & 255);
    }
    return image;
}

QByteArray jpeg(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// A picture made once into the cache; its path.
QString made(const QString& name, const std::function<bool(const QString&)>& write)
{
    const QString path = cacheFolder() + QStringLiteral("/pictures/") + name;
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    QElapsedTimer clock;
    clock.start();
    say(QStringLiteral("making %1").arg(name));
    if (!write(path))
        qFatal("could not write %s", qPrintable(path));
    say(QStringLiteral("  %1 MB in %2 s").arg(QFileInfo(path).size() / 1e6, 0, 'f', 1).arg(clock.elapsed() / 1000.0));
    return path;
}

QString ztxt()
{
    return made(QStringLiteral("ztxt.png"), [](const QString& path) {
        return writeWhole(path, HostileFiles::textBombs("zTXt", 200, 7900000));
    });
}

// 8192 x 8192 grey with 20 GB of zeros deflated past its rows: 21 MB.
QString tail()
{
    return made(QStringLiteral("tail.png"), [](const QString& path) {
        return writeWhole(path, HostileFiles::pngWithTail(8192, 8192, qint64(20) << 30));
    });
}

QString plainPicture()
{
    return made(QStringLiteral("plain256.png"), [](const QString& path) { return painted(256, 1).save(path); });
}

// A case: its project folder, made once beside a copy of the example, where the files
// named are linked (unused ones beside the project file, used ones as the sprites' files).
struct Case
{
    QString name;
    std::function<void(const QString& folder)> fill;
    // Closed as soon as a thumbnail is being made, not after the sampling.
    bool closeWhileRead = false;
    // Qt's floor: a bare file list of the project's folder in place of the window.
    bool bare = false;
    // How long the events run after the first paint, within the first minute.
    int sampleMs = SAMPLE_MS;
};

// Set in a case's process from its environment.
int sampleMs = SAMPLE_MS;

bool linkInto(const QString& picture, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    if (::link(QFile::encodeName(picture).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // A file system's cap on one file's links: a copy then.
    return errno == EMLINK && QFile::copy(picture, to);
}

// The example's sprites' files named from by the pictures to.
void useInProject(const QString& folder, const QStringList& from, const QStringList& to)
{
    QFile kelx(folder + QStringLiteral("/walker.kelx"));
    if (!kelx.open(QIODevice::ReadOnly))
        qFatal("no project in %s", qPrintable(folder));
    QByteArray text = kelx.readAll();
    kelx.close();
    for (int i = 0; i < from.size(); ++i)
        text.replace("name=\"images/" + from.at(i).toUtf8() + "\"", "name=\"images/" + to.at(i).toUtf8() + "\"");
    writeWhole(kelx.fileName(), text);
}

void linkUsed(const QString& folder, const QString& picture, const QString& asName, const QString& replacing)
{
    if (!linkInto(picture, folder + QStringLiteral("/images/") + asName))
        qFatal("could not link %s", qPrintable(picture));
    useInProject(folder, {replacing}, {asName});
}

void linkUnused(const QString& folder, const QString& picture, const QString& asName)
{
    if (!linkInto(picture, folder + QLatin1Char('/') + asName))
        qFatal("could not link %s", qPrintable(picture));
}

// Large pictures of the project's own, replacing each of the example's and added
// beside them, count in all: the same picture under each name.
void useLarge(const QString& folder, const QString& picture, int count)
{
    const QStringList sprites{"torso.png", "head.png", "arm.png", "leg.png", "tail.png"};
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("large%1.png").arg(i);
        if (!linkInto(picture, folder + QStringLiteral("/images/") + name))
            qFatal("could not link %s", qPrintable(picture));
        names << name;
    }
    QFile kelx(folder + QStringLiteral("/walker.kelx"));
    if (!kelx.open(QIODevice::ReadOnly))
        qFatal("no project in %s", qPrintable(folder));
    QByteArray text = kelx.readAll();
    kelx.close();
    QByteArray extra;
    for (int i = 0; i < count; ++i) {
        if (i < sprites.size())
            text.replace("name=\"images/" + sprites.at(i).toUtf8() + "\"", "name=\"images/" + names.at(i).toUtf8() + "\"");
        else
            extra += QStringLiteral("<file id=\"%1\" name=\"images/%2\"/>\n").arg(i).arg(names.at(i)).toUtf8();
    }
    const QByteArray last = "name=\"images/" + (count >= sprites.size() ? names.at(4) : names.last()).toUtf8() + "\"";
    const int after = text.indexOf("/>", text.indexOf(last)) + 2;
    text.insert(after, "\n" + extra);
    writeWhole(kelx.fileName(), text);
}

// Painted, with noise in the low bits of each colour: it compresses about as a photograph does.
QImage paintedTranslucent(int side, int seed)
{
    QImage image = painted(side, seed).convertToFormat(QImage::Format_ARGB32);
    QRandomGenerator noise{quint32(seed)};
    for (int y = 0; y < side; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = ((line[x] ^ (noise.generate() & 0x1f1f1f)) & 0xffffff) | (uint((x + y) & 255) << 24);
    }
    return image;
}

QList<Case> cases()
{
    QList<Case> all;
    all << Case{"example", [](const QString&) {}};
    all << Case{"ztxt-unused", [](const QString& f) { linkUnused(f, ztxt(), "bomb.png"); }};
    all << Case{"ztxt-used", [](const QString& f) { linkUsed(f, ztxt(), "bomb.png", "torso.png"); }};
    all << Case{"ico-65535", [](const QString& f) {
                    linkUnused(f, made("many.ico", [](const QString& path) {
                                   return writeWhole(
                                       path, PictureBytes::icon(HostileFiles::chunkFlood(10000), 65535, 16));
                               }),
                               "many.ico");
                }};
    all << Case{"flood-300MB", [](const QString& f) {
                    linkUnused(f, made("flood.png", writeChunkFlood), "flood.png");
                }};
    all << Case{"tail-20GB", [](const QString& f) {
                    linkUnused(f, tail(), "tail.png");
                }};
    all << Case{"tail-20GB-closed-while-read", [](const QString& f) {
                    linkUnused(f, tail(), "tail.png");
                },
                true};
    // Within the limits and slow to decode: 8192 x 8192 of noise, 200 MB.
    all << Case{"noise-8192-closed-while-read", [](const QString& f) {
                    linkUnused(f, made("noise.png", [](const QString& path) {
                                   QImage noise(8192, 8192, QImage::Format_RGB888);
                                   quint32 state = 1;
                                   for (int y = 0; y < noise.height(); ++y) {
                                       uchar* line = noise.scanLine(y);
                                       for (int i = 0; i < noise.bytesPerLine(); ++i) {
                                           state = state * 1664525u + 1013904223u;
                                           line[i] = uchar(state >> 24);
                                       }
                                   }
                                   QImageWriter writer(path, "png");
                                   writer.setCompression(0);
                                   return writer.write(noise);
                               }),
                               "noise.png");
                },
                true};
    const auto screen = []() {
        return made("screen.gif", [](const QString& path) { return writeWhole(path, HostileFiles::gifScreen(16000)); });
    };
    all << Case{"gif-16000-shown", [screen](const QString& f) { linkUnused(f, screen(), "screen.gif"); }};
    all << Case{"gif-16000-used", [screen](const QString& f) { linkUsed(f, screen(), "screen.gif", "torso.png"); }};
    all << Case{"jpeg-progressive-8192-x3-used", [](const QString& f) {
                    const QStringList sprites{"torso.png", "head.png", "arm.png"};
                    QStringList names;
                    for (int i = 0; i < 3; ++i) {
                        const QString name = QStringLiteral("progressive%1.jpg").arg(i);
                        const QString picture = made(name, [i](const QString& path) {
                            return writeWhole(path, jpeg(painted(8192, i), true));
                        });
                        if (!linkInto(picture, f + QStringLiteral("/images/") + name))
                            qFatal("could not link %s", qPrintable(picture));
                        names << name;
                    }
                    useInProject(f, sprites, names);
                }};
    // Ten 4096 x 4096 RGBA pictures of 44 MB each, 640 MB decoded.
    all << Case{"rgba-4096-x10-used", [](const QString& f) {
                    useLarge(f, made("rgba4096-noisy.png", [](const QString& path) {
                             return paintedTranslucent(4096, 2).save(path);
                         }),
                             10);
                }};
    // One 8192 x 8192 8-bit grey picture, 64 MB decoded.
    all << Case{"grey-8192-used", [](const QString& f) {
                    linkUsed(f, made("grey8192.png", [](const QString& path) {
                                 return painted(8192, 4).convertToFormat(QImage::Format_Grayscale8).save(path);
                             }),
                             "grey8192.png", "torso.png");
                }};
    for (int count : {5000, 50000}) {
        const auto fill = [count](const QString& f) {
            const QString picture = plainPicture();
            for (int i = 0; i < count; ++i)
                linkUnused(f, picture, QStringLiteral("p%1.png").arg(i, 5, 10, QLatin1Char('0')));
        };
        all << Case{QStringLiteral("pictures-%1").arg(count), fill};
        all << Case{QStringLiteral("pictures-%1-bare").arg(count), fill, false, true};
        // The largest folder over the whole first minute, while it is listed, checked and sorted.
        if (count == 50000) {
            all << Case{QStringLiteral("pictures-%1-minute").arg(count), fill, false, false, 60000};
            all << Case{QStringLiteral("pictures-%1-bare-minute").arg(count), fill, false, true, 60000};
        }
    }
    return all;
}

QString projectOf(const Case& c)
{
    const QString folder = cacheFolder() + QStringLiteral("/projects/") + c.name;
    const QString done = folder + QStringLiteral("/.made");
    if (QFileInfo::exists(done))
        return folder + QStringLiteral("/walker.kelx");
    QDir(folder).removeRecursively();
    const QString example = QStringLiteral(KELVANE_EXAMPLE_DIR);
    QDirIterator files(example, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString to = folder + file.mid(example.size());
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(file, to);
    }
    c.fill(folder);
    writeWhole(done, QByteArray());
    return folder + QStringLiteral("/walker.kelx");
}

// The first paint of any widget of the window.
class FirstPaint : public QObject
{
public:
    std::function<void()> onFirst;
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen = true;
            if (onFirst)
                onFirst();
        }
        return false;
    }
};

// From its making: the first paint of any widget, how long an event posted then waited,
// and the longest gap of a 50 ms timer from then on.
struct Responsiveness
{
    Responsiveness()
    {
        paints.onFirst = [this]() {
            firstPaint = clock.elapsed();
            QTimer::singleShot(0, [this]() { answer = clock.elapsed() - firstPaint; });
            sinceTick.start();
            ticker.start(50);
        };
        QObject::connect(&ticker, &QTimer::timeout, [this]() { longestGap = qMax(longestGap, sinceTick.restart()); });
        qApp->installEventFilter(&paints);
        clock.start();
    }
    // Runs the events for a while after the first paint (a minute when nothing paints), or
    // until stop() says so.
    void sample(const std::function<bool()>& stop = {})
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if ((stop && stop()) || (firstPaint >= 0 && clock.elapsed() - firstPaint >= sampleMs)
                || clock.elapsed() > 60000)
                loop.quit();
        });
        poll.start(20);
        loop.exec();
        ticker.stop();
        longestGap = qMax(longestGap, sinceTick.isValid() ? sinceTick.elapsed() : 0);
        qApp->removeEventFilter(&paints);
    }
    void print(const QString& name, qint64 closed, int made, int missing, qint64 drawn = -1) const
    {
        std::printf(
            "%-32s open %6lld  answer %6lld  pause %6lld  close %6lld  peak %5lld  thumbs %5d  missing %d  drawn %lld\n",
            qPrintable(name), firstPaint, answer, longestGap, closed, PeakMemory::peakKb() / 1024, made, missing,
            drawn);
        std::fflush(stdout);
    }

    QElapsedTimer clock;
    qint64 firstPaint = -1;
    qint64 answer = -1;
    qint64 longestGap = 0;
    QTimer ticker;
    QElapsedTimer sinceTick;
    FirstPaint paints;
};

// Qt's floor: the same folder listed by a plain tree view over Qt's file model.
int runBareCase(const QString& name)
{
    const QString folder = cacheFolder() + QStringLiteral("/projects/") + name;
    Responsiveness sampled;
    auto model = std::make_unique<QFileSystemModel>();
    auto view = std::make_unique<QTreeView>();
    view->setModel(model.get());
    view->setRootIndex(model->setRootPath(folder));
    view->resize(400, 600);
    view->show();
    sampled.sample();

    QElapsedTimer closing;
    closing.start();
    view.reset();
    model.reset();
    sampled.print(name, closing.elapsed(), 0, 0);
    return 0;
}

int runCase(const QString& name, bool closeWhileRead)
{
    const QString project = cacheFolder() + QStringLiteral("/projects/") + name + QStringLiteral("/walker.kelx");
    ScriptedPrompts prompts;
    Responsiveness sampled;
    auto start = std::make_unique<EditorStart>(QStringList{project});
    KelvaneWindow* window = start->window;
    PaletteDockWidget* palette = window->filePaletteWidget;
    palette->ui.tabWidget->setCurrentWidget(palette->ui.tab);
    window->bringDockIntoView(palette);
    ThumbnailCache* thumbnails = palette->fileview()->model()->thumbnailProvider()->cache();
    // When the last of the project's pictures arrived.
    qint64 drawn = -1;
    QTimer arrivals;
    QObject::connect(&arrivals, &QTimer::timeout, [&]() {
        if (drawn < 0 && !KelvaneWindow::kelx->pictureLoader()->busy())
            drawn = sampled.clock.elapsed();
    });
    arrivals.start(5);
    sampled.sample([&]() { return closeWhileRead && !thumbnails->idle(); });
    arrivals.stop();
    const int made = thumbnails->made();

    QElapsedTimer closing;
    closing.start();
    window->close();
    start.reset();
    const qint64 closed = closing.elapsed();
    const int missing = prompts.missingImageReports.isEmpty()
        ? 0
        : prompts.missingImageReports.first().split(QLatin1Char(',')).size();
    sampled.print(name, closed, made, missing, drawn);
    return 0;
}

}

int main(int argc, char* argv[])
{
    if (argc >= 3 && QByteArray(argv[1]) == "--case") {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Kelvane");
        QApplication::setApplicationVersion("r10");
        QApplication::setOrganizationDomain("ostrovane.com");
        QApplication::setOrganizationName("Ostrovane");
        sampleMs = qEnvironmentVariableIntValue("KELVANE_FIGURES_SAMPLE_MS");
        const QString option = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
        if (option == QLatin1String("--bare"))
            return runBareCase(QString::fromLocal8Bit(argv[2]));
        return runCase(QString::fromLocal8Bit(argv[2]), option == QLatin1String("--close-while-read"));
    }
    QCoreApplication app(argc, argv);
    const QStringList asked = app.arguments().mid(1);
    QTemporaryDir home;
    std::printf("%-32s %-12s %-14s %-13s %-13s %-11s %-13s %s\n", "case", "open (ms)", "answer (ms)", "pause (ms)",
                "close (ms)", "peak (MB)", "thumbnails", "missing");
    for (const Case& c : cases()) {
        if (!asked.isEmpty() && !asked.contains(c.name))
            continue;
        projectOf(c);
        // A fresh process with a settings store of its own for each case.
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(c.name + QStringLiteral("/config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(c.name + QStringLiteral("/data")));
        environment.insert(QStringLiteral("KELVANE_FIGURES_SAMPLE_MS"), QString::number(c.sampleMs));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--case"), c.name};
        if (c.closeWhileRead)
            arguments << QStringLiteral("--close-while-read");
        if (c.bare)
            arguments << QStringLiteral("--bare");
        run.start(QCoreApplication::applicationFilePath(), arguments);
        if (!run.waitForFinished(CASE_TIMEOUT_MS)) {
            run.kill();
            run.waitForFinished();
            std::printf("%-32s did not finish in %d s\n", qPrintable(c.name), CASE_TIMEOUT_MS / 1000);
        } else if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            std::printf("%-32s %s", qPrintable(c.name), run.readAllStandardOutput().constData());
            std::printf("%-32s crashed or failed (exit %d)\n", qPrintable(c.name), run.exitCode());
        } else {
            std::printf("%s", run.readAllStandardOutput().constData());
        }
        std::fflush(stdout);
    }
    return 0;
}
