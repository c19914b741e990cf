// A soak of the real program while five large pictures arrive, with OpenGL on: a program of its
// own, run by hand under an X server (Mesa's software renderer), best with the sanitizer tree's
// program so that an overrun anywhere is caught:
//   xvfb-run -a -s "-screen 0 1366x768x24" ./soakfivepictures <program> [runs] [folder]
// The project (an 8192 x 8192 JPEG, BMP and PNG, a 6000 x 6000 PNG and an 8192 x 8192 SVG, each
// shown at about 245 px and overlapping) is made once into folder, by default
// /tmp/kelvane-soak-five-pictures. Each run starts the program on it in a fresh settings store
// with OpenGL on, lets it take its pictures and play for a while after its open, and lets it
// quit by itself. One line a run: its exit, its time, and what it said on stderr of a sanitizer,
// a stack smash or an abort (leaks at exit are left to the test suite). Exits 1 when any run did
// not end cleanly.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

#include "app/programenvironment.h"

namespace {

const int SIDE = 8192;

// Smooth colour with noise, as a photograph is.
QImage photograph(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int noise = int(random.bounded(24u)) - 12;
            line[x] = qRgb(qBound(0, x * 255 / side + noise, 255), qBound(0, y * 255 / side + noise, 255),
                           qBound(0, (x + y) * 127 / side + noise, 255));
        }
    }
    return image;
}

bool written(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    if (QFile::exists(path))
        return true;
    QImageWriter writer(path + QStringLiteral(".part"), format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image) && QFile::rename(path + QStringLiteral(".part"), path);
}

QByteArray drawing()
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8192\" height=\"8192\">\n"
                     "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#2a6\"/>"
                     "<stop offset=\"1\" stop-color=\"#fc3\"/></linearGradient>\n"
                     "<radialGradient id=\"r\"><stop offset=\"0\" stop-color=\"#fff\"/>"
                     "<stop offset=\"1\" stop-color=\"#36c\"/></radialGradient></defs>\n"
                     "<rect width=\"8192\" height=\"8192\" fill=\"url(#g)\"/>\n";
    for (int i = 0; i < 40; ++i)
        svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"url(#r)\" opacity=\"0.6\"/>\n")
                   .arg(200 * i)
                   .arg(8192 - 190 * i)
                   .arg(300 + 20 * i)
                   .toUtf8();
    return svg + "</svg>\n";
}

// The project: each picture at about 245 px, the five overlapping by about 80 %.
QByteArray project()
{
    const char* names[] = {"pics/photo8k.jpg", "pics/photo8k.bmp", "pics/photo6000.png", "pics/photo8k.png",
                           "pics/drawing8k.svg"};
    const int sides[] = {SIDE, SIDE, 6000, SIDE, SIDE};
    QByteArray files, refs, timelines;
    for (int i = 0; i < 5; ++i) {
        files += QStringLiteral("<file id=\"%1\" name=\"%2\" width=\"%3\" height=\"%3\" pivot_x=\"0.5\" pivot_y=\"0.5\"/>\n")
                     .arg(i)
                     .arg(QLatin1String(names[i]))
                     .arg(sides[i])
                     .toUtf8();
        refs += QStringLiteral("<object_ref id=\"%1\" timeline=\"%1\" key=\"0\" z_index=\"%1\"/>\n").arg(i).toUtf8();
        const double scale = 245.0 / sides[i];
        timelines += QStringLiteral("<timeline id=\"%1\" name=\"pic%1\"><key id=\"0\" spin=\"0\">"
                                    "<object folder=\"0\" file=\"%1\" x=\"%2\" y=\"%3\" angle=\"0\" scale_x=\"%4\" scale_y=\"%4\"/>"
                                    "</key></timeline>\n")
                         .arg(i)
                         .arg(-100 + 50 * i)
                         .arg(100 - 50 * i)
                         .arg(scale)
                         .toUtf8();
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\">\n<folder id=\"0\" name=\"pics\">\n"
        + files + "</folder>\n<entity id=\"0\" name=\"pictures\">\n<animation id=\"0\" name=\"show\" length=\"1000\" interval=\"100\">\n"
        + "<mainline><key id=\"0\">\n" + refs + "</key></mainline>\n" + timelines + "</animation>\n</entity>\n</kelvane_data>\n";
}

bool makeProject(const QDir& folder)
{
    if (!folder.mkpath(QStringLiteral("pics")))
        return false;
    const QImage photo = photograph(SIDE);
    if (!written(photo, folder.filePath(QStringLiteral("pics/photo8k.jpg")), "jpeg", 90)
        || !written(photo, folder.filePath(QStringLiteral("pics/photo8k.bmp")), "bmp")
        || !written(photo, folder.filePath(QStringLiteral("pics/photo8k.png")), "png")
        || !written(photograph(6000), folder.filePath(QStringLiteral("pics/photo6000.png")), "png"))
        return false;
    QFile svg(folder.filePath(QStringLiteral("pics/drawing8k.svg")));
    QFile kelx(folder.filePath(QStringLiteral("five-pictures.kelx")));
    return svg.open(QIODevice::WriteOnly) && svg.write(drawing()) > 0 && kelx.open(QIODevice::WriteOnly)
        && kelx.write(project()) > 0;
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <program> [runs] [folder]\n", argv[0]);
        return 2;
    }
    const QString program = args.at(1);
    const int runs = args.size() > 2 ? args.at(2).toInt() : 50;
    const QDir folder(args.size() > 3 ? args.at(3) : QStringLiteral("/tmp/kelvane-soak-five-pictures"));
    if (!makeProject(folder)) {
        std::fprintf(stderr, "the project could not be made in %s\n", qPrintable(folder.path()));
        return 2;
    }
    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        QTemporaryDir home;
        // The tests' fresh settings store and screenshot mode, with OpenGL on and a longer run.
        // The program plays for a while after its open, while its pictures arrive, saves a
        // picture of itself and quits.
        QProcessEnvironment env = programEnvironment(home, home.filePath(QStringLiteral("shot.png")));
        QSettings(home.filePath(QStringLiteral("config/Ostrovane/Kelvane.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("openGLEnabled"), true);
        env.insert(QStringLiteral("KELVANE_RUN_MS"), QStringLiteral("10000"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Overruns are what is looked for: the leaks at exit of the GL driver and the X libraries
        // are the test suite's to judge, and the X keyboard library reads past a string's end.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:strict_string_checks=0"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        QElapsedTimer time;
        time.start();
        process.start(program, {folder.filePath(QStringLiteral("five-pictures.kelx"))});
        const bool ended = process.waitForStarted() && process.waitForFinished(300000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QStringList said;
        for (const char* sign : {"Sanitizer", "runtime error", "stack smashing", "Aborted", "terminated"})
            if (errors.contains(QLatin1String(sign)))
                said << QLatin1String(sign);
        const bool clean = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
            && said.isEmpty();
        failed += clean ? 0 : 1;
        std::printf("run %2d  %s  exit %d  %.1f s  %s\n", run, clean ? "clean" : "FAILED", process.exitCode(),
                    time.elapsed() / 1000.0, qPrintable(said.join(QStringLiteral(", "))));
        std::fflush(stdout);
        if (!clean)
            std::fprintf(stderr, "%s\n", qPrintable(errors.right(6000)));
    }
    std::printf("%d of %d runs clean\n", runs - failed, runs);
    return failed ? 1 : 0;
}
