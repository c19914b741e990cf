// A picture dropped onto the OpenGL canvas: a program of its own, run by hand in the Release tree
// under an X server with OpenGL (Mesa's software renderer):
//   xvfb-run -a -s "-screen 0 1366x768x24" ./gldropfigures [runs] [gl|off] [alone|arriving] [picture] [small|example]
// Each run starts the editor on a project of ten 4096 x 4096 pictures shown at about 245 px
// (made once into $KELVANE_FIGURES_CACHE, /tmp/kelvane-gldrop-figures, with a 320 x 240
// picture pics/drop.png that the project does not use), with "small" on the same of 256 x 256
// pictures, or with "example" on the example project (both drawn at once, then left alone),
// and drags the picture (pics/drop.png unless named)
// from the Files tab onto the canvas: "alone" two seconds after every picture is
// drawn, "arriving" a third of a second after the canvas's first paint, while the pictures
// still arrive. It prints one line:
//   longest  the longest stretch in ms the window's thread went without a turn of its loop,
//            from the drop until a second after the dropped sprite is drawn
//   over     how many of those stretches were over 250 ms
//   paint    the longest paint of the canvas in ms in that time, and how many paints it made
//   drawn    ms from the drop until the sprite is drawn with its picture
//   drop     ms the drop itself held the thread
// then each stretch over 100 ms as length@start (ms from the drop), "p" when the canvas painted
// in it. With KELVANE_FIGURES_EVENTS set, each event that held the window's thread over 20 ms
// is listed too (see EventTimingApp).
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGLWidget>
#include <QTimer>

#include <cstdio>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/gltexturestore.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/paneldrop.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "eventtimingapp.h"
#include "painttimes.h"
#include "tenpicturesproject.h"

namespace {

// Into a project still arriving, the drop comes this long after the canvas's first paint.
const int ArrivingDropMs = 330;
// Into a project all drawn, the drop comes this long after it was drawn.
const int AloneDropMs = 2000;

bool example = false;
int side = 4096;

QString folder()
{
    const QString cache = qEnvironmentVariable("KELVANE_FIGURES_CACHE");
    return (cache.isEmpty() ? QStringLiteral("/tmp/kelvane-gldrop-figures") : cache) +
           (example ? QStringLiteral("/example") : side != 4096 ? QStringLiteral("/small") : QString());
}

QString project()
{
    // The picture to drop, which the project does not use.
    const QString drop = folder() + QStringLiteral("/pics/drop.png");
    if (!QFile::exists(drop)) {
        QDir(folder()).mkpath(QStringLiteral("pics"));
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 200));
        picture.save(drop);
    }
    if (!example)
        return tenPicturesProject(folder(), side);
    const QString file = folder() + QStringLiteral("/walker.kelx");
    if (QFile::exists(file))
        return file;
    const QString from = QStringLiteral(KELVANE_EXAMPLE_DIR);
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = files.next();
        QDir().mkpath(QFileInfo(folder() + name.mid(from.size())).path());
        QFile::copy(name, folder() + name.mid(from.size()));
    }
    return file;
}

const GlTextureStore* textureStore(bool openGl)
{
    return openGl && KelvaneGraphicsView::glWidge && KelvaneGraphicsView::glWidge->context()
               ? GlTextureStore::existing(KelvaneGraphicsView::glWidge->context()->contextHandle())
               : nullptr;
}

EventTimingApp* timingApp = nullptr;

int run(bool openGl, bool arriving, const QString& picture)
{
    const QString file = project();
    EditorStart start({file}, {{QStringLiteral("openGLEnabled"), openGl}}, false);
    KelvaneWindow* window = start.window;
    KelvaneGraphicsView* canvas = window->canvas;
    PaintTimes paints(canvas->viewport());
    const QString name = QStringLiteral("pics/") + picture;
    const QString path = QFileInfo(folder() + QLatin1Char('/') + name).canonicalFilePath();
    QElapsedTimer since;
    QElapsedTimer clock;
    // ms from the first paint: every picture drawn, the drop's start and end, its sprite drawn.
    qint64 allDrawn = -1;
    qint64 dropAt = -1;
    qint64 dropEnd = -1;
    qint64 spriteDrawn = -1;
    int paintsAfterArrival = -1;
    int paintsAfterSprite = -1;
    bool dropping = false;
    bool accepted = false;
    qint64 longest = 0;
    qint64 longestPaint = 0;
    int over = 0;
    QString stretches;
    QEventLoop loop;
    QTimer ticker;
    const auto drop = [&]() {
        FileView* view = window->filePaletteWidget->fileview();
        const QModelIndex row = view->model()->index(path);
        view->scrollTo(row);
        QWidget* into = canvas->viewport();
        const QPoint to(into->width() / 5, into->height() / 5);
        accepted = dropDuringDrag(view, view->visualRect(row).center(), to, into,
                                  DragPath{QPoint(), [&]() {
                                               dropAt = clock.elapsed();
                                               since.restart();
                                           }});
        dropEnd = clock.elapsed();
        if (!accepted)
            loop.quit();
    };
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        if (paints.count == 0)
            return;
        if (!since.isValid()) {
            since.start();
            clock.start();
            return;
        }
        const qint64 gap = since.restart();
        qint64 painted = -1;
        if (paints.clock.isValid()) {
            painted = paints.clock.elapsed();
            paints.clock.invalidate();
        }
        if (dropAt >= 0) {
            longest = std::max(longest, gap);
            over += gap > 250 ? 1 : 0;
            if (painted >= 0)
                longestPaint = std::max(longestPaint, painted);
            if (gap > 100)
                stretches += QStringLiteral(" %1@%2%3").arg(gap).arg(clock.elapsed() - gap - dropAt).arg(painted >= 0 ? "p" : "");
        }
        const PictureLoader* loader = KelvaneWindow::kelx ? KelvaneWindow::kelx->pictureLoader() : nullptr;
        const GlTextureStore* store = textureStore(openGl);
        const bool arrived = !window->runningOpen() && loader && !loader->busy();
        if (arrived && paintsAfterArrival < 0)
            paintsAfterArrival = paints.count;
        if (allDrawn < 0 && arrived && paints.count > paintsAfterArrival && (!openGl || (store && !store->uploading())))
            allDrawn = clock.elapsed();
        const bool listed = window->filePaletteWidget->fileview()->model()->index(path).isValid();
        if (!dropping && listed &&
            (arriving ? clock.elapsed() >= ArrivingDropMs : allDrawn >= 0 && clock.elapsed() >= allDrawn + AloneDropMs)) {
            dropping = true;
            QTimer::singleShot(0, drop);
        }
        // The sprite made by the drop, its picture arrived and painted since.
        if (dropEnd >= 0 && spriteDrawn < 0) {
            const File* dropped = KelvaneWindow::kelx ? KelvaneWindow::kelx->file(name, false) : nullptr;
            const bool ready = dropped && !dropped->picturePending() && (!openGl || (store && !store->uploading()));
            // The paint that drew it may have come before this turn: one more tells.
            if (ready && paintsAfterSprite < 0) {
                paintsAfterSprite = paints.count;
                canvas->viewport()->update();
            }
            if (ready && paints.count > paintsAfterSprite)
                spriteDrawn = clock.elapsed();
        }
        if (spriteDrawn >= 0 && clock.elapsed() > spriteDrawn + 1000)
            loop.quit();
        if (clock.isValid() && clock.elapsed() > (dropEnd >= 0 ? dropEnd + 20000 : 120000))
            loop.quit();
    });
    ticker.start(0);
    loop.exec();
    if (timingApp && timingApp->timing)
        std::printf("first paint at %lld ms, drop at %lld ms\n", timingApp->started.elapsed() - clock.elapsed(),
                    timingApp->started.elapsed() - clock.elapsed() + dropAt);
    if (!accepted || spriteDrawn < 0) {
        const File* dropped = KelvaneWindow::kelx ? KelvaneWindow::kelx->file(name, false) : nullptr;
        const GlTextureStore* store = textureStore(openGl);
        std::printf("%s %s  %s at %lld ms (drop at %lld): picture %s, uploading %d\n", openGl ? "gl " : "off",
                    arriving ? "arriving" : "alone   ", accepted ? "sprite not drawn" : "drop not taken",
                    clock.elapsed(), dropAt, !dropped ? "unknown" : dropped->picturePending() ? "pending" : "arrived",
                    store ? int(store->uploading()) : -1);
        std::fflush(stdout);
        return 1;
    }
    std::printf("%s %s  longest %5lld  over %2d  paint %5lld of %4d  drawn %5lld  drop %4lld  loading %d %s\n",
                openGl ? "gl " : "off", arriving ? "arriving" : "alone   ", longest, over, longestPaint,
                paints.count, spriteDrawn - dropAt, dropEnd - dropAt, int(allDrawn < 0 || allDrawn > dropAt),
                qPrintable(stretches));
    std::fflush(stdout);
    return 0;
}

}

int main(int argc, char** argv)
{
    EventTimingApp app(argc, argv);
    timingApp = &app;
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    const bool openGl = !(argc > 2 && QByteArray(argv[2]) == "off");
    const bool arriving = argc > 3 && QByteArray(argv[3]) == "arriving";
    const QString picture = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("drop.png");
    example = argc > 5 && QByteArray(argv[5]) == "example";
    if (argc > 5 && QByteArray(argv[5]) == "small")
        side = 256;
    int failed = 0;
    for (int i = 0; i < runs; ++i)
        failed += run(openGl, arriving, picture);
    return failed ? 1 : 0;
}
