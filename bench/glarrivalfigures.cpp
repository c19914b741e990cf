// The OpenGL canvas while ten large pictures arrive: a program of its own, run by hand in the
// Release tree under an X server with OpenGL (Mesa's software renderer):
//   xvfb-run -a -s "-screen 0 1366x768x24" ./glarrivalfigures [runs] [off]
// Each run starts the editor on a project of ten 4096 x 4096 pictures shown at about 245 px
// (made once into $KELVANE_FIGURES_CACHE, /tmp/kelvane-glarrival-figures) and prints one line:
//   longest  the longest stretch in ms the window's thread went without a turn of its loop,
//            from the canvas's first paint until every picture is drawn whole
//   over     how many stretches were over 250 ms
//   paint    the longest paint of the canvas in ms, and how many paints it made
//   upload   the longest time in ms a paint of the canvas spent uploading pictures
//   step     the longest step of an upload in ms
//   drawn    ms from the canvas's first paint until every picture is drawn whole
//   held     KB of textures the canvas's store holds at the end of the run
// then each stretch over 150 ms as length@start (ms from the first paint), "p" when the canvas
// painted in it.
// With "off" the canvas draws without OpenGL. With KELVANE_FIGURES_EVENTS set, each event that
// held the window's thread over 20 ms is listed too (see EventTimingApp).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGLWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/kelvanewindow.h"
#include "canvas/gltexturestore.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "support/editorstart.h"
#include "eventtimingapp.h"
#include "painttimes.h"
#include "tenpicturesproject.h"

namespace {

const int Side = 4096;

QString project()
{
    const QString folder = qEnvironmentVariable("KELVANE_FIGURES_CACHE");
    return tenPicturesProject(folder.isEmpty() ? QStringLiteral("/tmp/kelvane-glarrival-figures") : folder, Side);
}

EventTimingApp* timingApp = nullptr;

int run(bool openGl)
{
    const QString file = project();
    EditorStart start({file}, {{QStringLiteral("openGLEnabled"), openGl}}, false);
    KelvaneGraphicsView* canvas = start.window->canvas;
    PaintTimes paints(canvas->viewport());
    QElapsedTimer since;
    QElapsedTimer clock;
    qint64 longest = 0;
    qint64 longestPaint = 0;
    int over = 0;
    qint64 drawn = -1;
    int paintsSinceArrival = -1;
    // The longest time a paint spent on uploads (seen when paints are a tick apart).
    quint64 storePaints = 0;
    qint64 longestUpload = 0;
    qint64 longestStep = 0;
    // Stretches over 150 ms: their length, when they began, and "p" for a paint of the canvas.
    QString stretches;
    QEventLoop loop;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        if (paints.count == 0)
            return;
        if (!since.isValid()) {
            since.start();
            clock.start();
            return;
        }
        const qint64 gap = since.restart();
        longest = std::max(longest, gap);
        over += gap > 250 ? 1 : 0;
        qint64 painted = -1;
        if (paints.clock.isValid()) {
            painted = paints.clock.elapsed();
            longestPaint = std::max(longestPaint, painted);
            paints.clock.invalidate();
        }
        if (gap > 150)
            stretches += QStringLiteral(" %1@%2%3").arg(gap).arg(clock.elapsed() - gap).arg(painted >= 0 ? "p" : "");
        PictureLoader* loader = KelvaneWindow::kelx ? KelvaneWindow::kelx->pictureLoader() : nullptr;
        const GlTextureStore* store =
            openGl && KelvaneGraphicsView::glWidge && KelvaneGraphicsView::glWidge->context()
                ? GlTextureStore::existing(KelvaneGraphicsView::glWidge->context()->contextHandle())
                : nullptr;
        if (store && store->paintsDone() != storePaints) {
            storePaints = store->paintsDone();
            longestUpload = std::max(longestUpload, store->lastPaintUploadNs());
            longestStep = std::max(longestStep, store->lastPaintLongestStepNs());
        }
        // Every picture arrived, and a paint since then left nothing on its way.
        const bool arrived = !start.window->runningOpen() && loader && !loader->busy();
        if (arrived && paintsSinceArrival < 0)
            paintsSinceArrival = paints.count;
        const bool ready = arrived && paints.count > paintsSinceArrival && (!openGl || (store && !store->uploading()));
        if (ready && drawn < 0)
            drawn = clock.elapsed();
        // A while more, for the paints that follow.
        if (drawn >= 0 && clock.elapsed() > drawn + 1000)
            loop.quit();
        if (clock.isValid() && clock.elapsed() > 120000)
            loop.quit();
    });
    ticker.start(0);
    loop.exec();
    const GlTextureStore* store = openGl && KelvaneGraphicsView::glWidge && KelvaneGraphicsView::glWidge->context()
        ? GlTextureStore::existing(KelvaneGraphicsView::glWidge->context()->contextHandle())
        : nullptr;
    if (drawn < 0) {
        std::printf("not drawn at %lld ms: open %d, loading %d, uploads %d, uploading %d\n", clock.elapsed(),
                    int(start.window->runningOpen() != nullptr),
                    int(KelvaneWindow::kelx && KelvaneWindow::kelx->pictureLoader()->busy()),
                    store ? store->uploads() : -1, store ? int(store->uploading()) : -1);
    }
    if (timingApp && timingApp->timing)
        std::printf("first paint at %lld ms\n", timingApp->started.elapsed() - clock.elapsed());
    std::printf("%s  longest %5lld  over %2d  paint %5lld of %4d  upload %4lld  step %4lld  drawn %6lld  held %6lld"
                " %s\n",
                openGl ? "gl " : "off", longest, over, longestPaint, paints.count, longestUpload / 1000000,
                longestStep / 1000000, drawn, store ? store->liveBytes() >> 10 : 0, qPrintable(stretches));
    std::fflush(stdout);
    return drawn >= 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    EventTimingApp app(argc, argv);
    timingApp = &app;
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    const bool openGl = !(argc > 2 && QByteArray(argv[2]) == "off");
    int failed = 0;
    for (int i = 0; i < runs; ++i)
        failed += run(openGl);
    return failed ? 1 : 0;
}
