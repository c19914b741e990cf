#include <QtTest>
#include <QElapsedTimer>

#include <memory>

#include "app/kelvanewindow.h"
#include "document/pictures/cpudeadline.h"
#include "document/pictures/pictureloader.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "panels/thumbnailiconprovider.h"
#include "support/editorstart.h"
#include "support/hostilefiles.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Ceilings that a decode of a GB or a wait on one cannot stay under, with room for the
// sanitizers, on a machine that opens the plain project in PLAIN_OPEN_MS: the peak grows by
// the start of the window, the pictures within the limits and what the address sanitizer
// keeps of freed memory (up to 256 MB); the window may pause for a layout or a paint, a close
// for its own teardown. The times scale with how much slower this run opens the plain
// project, measured at the start.
const qint64 GROWTH_CEILING_KB = 600 * 1024;
const qint64 PLAIN_OPEN_MS = 1500;
const qint64 OPEN_CEILING_MS = 20000;
const qint64 PAUSE_CEILING_MS = 4000;
const qint64 CLOSE_CEILING_MS = 8000;

// Refused: listed greyed with the reason, and no thumbnail is made for it.
enum Listed { Hidden, Refused, NoThumbnail, Thumbnail };

// The example project copied with the picture twice: as the file of the torso's sprite and
// lying unused beside the project file.
struct HostileProject : FolderCopy
{
    HostileProject(const QString& name, const QByteArray& content)
        : FolderCopy(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"))
    {
        QVERIFY(HostileFiles::write(used(name), content));
        QVERIFY(HostileFiles::write(unused(name), content));
        QFile kelx(project());
        QVERIFY(kelx.open(QIODevice::ReadOnly));
        QByteArray text = kelx.readAll();
        kelx.close();
        const QByteArray torso = "name=\"images/torso.png\"";
        QVERIFY(text.contains(torso));
        text.replace(torso, "name=\"images/" + name.toUtf8() + "\"");
        QVERIFY(HostileFiles::write(project(), text));
    }
    QString project() const { return dir.filePath(QStringLiteral("walker.kelx")); }
    QString used(const QString& name) const { return dir.filePath(QStringLiteral("images/") + name); }
    QString unused(const QString& name) const { return dir.filePath(name); }
};

// The longest time between two turns of the event loop while it lives, sampled every 50 ms.
class LoopPauses : public QObject
{
public:
    LoopPauses()
    {
        ticker.setInterval(50);
        connect(&ticker, &QTimer::timeout, this, [this]() { longest = qMax(longest, since.restart()); });
        since.start();
        ticker.start();
    }
    qint64 longestMs() const { return qMax(longest, since.elapsed()); }

private:
    QTimer ticker;
    QElapsedTimer since;
    qint64 longest = 0;
};

}

Q_DECLARE_METATYPE(Listed)

// Hostile pictures met by the whole window: each is the file of a sprite of the project the
// window opens, and lies unused in the project's folder while the Files tab lists it and asks
// for its thumbnail; then the window closes while that thumbnail is being made again. Each
// is refused or read within the image limits: the window opens and keeps answering, closing
// does not wait on a decode, and no inflated text or tail reaches memory.

class TestHostilePicturesWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        PictureBytes::loadImagePlugins();
        // The program's own limit, not the sanitizer build's longer one: a drawing too costly
        // for it is stopped here as in the program.
        CpuDeadline::setLimit(CpuDeadline::LimitSeconds);
        // The plain project opened twice: the first pays for the first window of the run,
        // the second is how fast this run opens a window.
        qint64 plainOpen = 0;
        for (int i = 0; i < 2; ++i) {
            const HostileProject files(QStringLiteral("plain.png"), PictureBytes::pngWith(64, 64, QByteArray()));
            QElapsedTimer clock;
            clock.start();
            auto start = std::make_unique<EditorStart>(QStringList{files.project()});
            plainOpen = clock.elapsed();
            QVERIFY(QTest::qWaitForWindowExposed(start->window));
            QTRY_VERIFY_WITH_TIMEOUT(!KelvaneWindow::kelx->pictureLoader()->busy(), 60000);
            start->window->close();
        }
        slowdown = qMax(1.0, double(plainOpen) / PLAIN_OPEN_MS);
        qInfo("the plain project opened in %lld ms: times allowed %.1f times as long", plainOpen, slowdown);
    }

    void picture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // Whether the project shows it; one refused is named with why, once the pictures are in.
        QTest::addColumn<bool>("shown");
        // What the Files tab makes of it.
        QTest::addColumn<Listed>("listed");

        // Each text just under the PNG library's own limit for one chunk.
        const qint64 text = 7900000;
        QTest::newRow("zTXt bombs") << "bomb.png" << HostileFiles::textBombs("zTXt", 200, text) << true << Thumbnail;
        QTest::newRow("iTXt bombs") << "bomb.png" << HostileFiles::textBombs("iTXt", 200, text) << true << Thumbnail;
        QTest::newRow("large tEXt") << "text.png" << HostileFiles::largeText(40 << 20) << false << Refused;
        // Its header alone is read to list it.
        QTest::newRow("chunk flood") << "flood.png" << HostileFiles::chunkFlood(100000) << false << NoThumbnail;
        QTest::newRow("icon of every entry at one PNG of many chunks")
            << "many.ico" << PictureBytes::icon(HostileFiles::chunkFlood(10000), 65535, 16) << false << Refused;
        QTest::newRow("icon of 256 entries at one PNG of many chunks")
            << "some.ico" << PictureBytes::icon(HostileFiles::chunkFlood(60000), 256, 16) << true << Thumbnail;
        // 4 MB that inflate to 4 GB, about the most that 4 MB of rows let pass: tens of seconds.
        QTest::newRow("compressed tail past the last row")
            << "tail.png" << HostileFiles::pngWithTail(2048, 2048, qint64(4) << 30) << true << Thumbnail;
        QTest::newRow("GIF screen of 16000 x 16000")
            << "screen.gif" << HostileFiles::gifScreen(16000) << false << Refused;
        QTest::newRow("GIF of a broken signature")
            << "broken.gif" << HostileFiles::gifScreen(16000, "GIF\x01\xfe\x7f") << false << Hidden;
        // The icon's PNG goes to our own reader, which stops at its last row.
        QTest::newRow("icon of one PNG with a compressed tail")
            << "tail.ico" << BlankPictures::ico(HostileFiles::pngWithTail(2048, 2048, qint64(4) << 30), 0, 0) << true
            << Thumbnail;
        // Each code draws 4091 pixels: a decoder would go on drawing far past the frame. The list's
        // quick check reads no codes, so the row is listed and its thumbnail refused.
        QTest::newRow("GIF whose codes draw past its frame")
            << "codes.gif"
            << PictureBytes::gif(64, 64,
                                 PictureBytes::gifFrame(0, 0, 64, 64, -1,
                                                        PictureBytes::gifCodes(2, PictureBytes::gifGrowingCodes(40000))))
            << false << NoThumbnail;
        QTest::newRow("XPM of one pixel and a colour line of 64 MB")
            << "line.xpm"
            << "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #" + QByteArray(64 << 20, 'f') + "\",\n\"a\"};\n"
            << false << Refused;
        // Too costly to draw whole; its thumbnail is drawn at its small size.
        QTest::newRow("SVG of a thousand long crossing edges")
            << "edges.svg" << PictureBytes::randomEdges(1000, 2000) << false << Thumbnail;
        QTest::newRow("progressive JPEG just over the limits")
            << "wide.jpg" << PictureBytes::jpegFrame(8200, 8200, true, {0x11, 0x11, 0x11}) << false << Refused;
    }
    void picture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, shown);
        QFETCH(Listed, listed);
        const HostileProject files(name, content);
        ScriptedPrompts prompts;
        const PeakMemory peak;

        QElapsedTimer clock;
        clock.start();
        auto start = std::make_unique<EditorStart>(QStringList{files.project()});
        const qint64 opened = clock.elapsed();
        const LoopPauses pauses;
        KelvaneWindow* window = start->window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(opened < OPEN_CEILING_MS * slowdown, qPrintable(QStringLiteral("opened in %1 ms").arg(opened)));
        QCOMPARE(KelvaneWindow::kelx->projectFileName, files.project());
        QTRY_VERIFY_WITH_TIMEOUT(!KelvaneWindow::kelx->pictureLoader()->busy(), 60000);
        QCOMPARE(prompts.missingImageReports, QStringList());
        if (shown) {
            QCOMPARE(prompts.warnings, QStringList());
        } else {
            QTRY_COMPARE(prompts.warnings.size(), 1);
            QVERIFY2(prompts.warnings.first().contains(files.used(name) + ": "), qPrintable(prompts.warnings.first()));
        }

        // The Files tab lists what it would take and makes thumbnails of the rows brought into view.
        PaletteDockWidget* palette = window->filePaletteWidget;
        palette->ui.tabWidget->setCurrentWidget(palette->ui.tab);
        window->bringDockIntoView(palette);
        FileView* view = palette->fileview();
        KelvaneFileModel* model = view->model();
        ThumbnailCache* thumbnails = model->thumbnailProvider()->cache();
        const QString unused = files.unused(name);
        QTRY_VERIFY_WITH_TIMEOUT(model->index(unused).isValid(), 20000);
        const QModelIndex row = model->index(unused);
        QTRY_VERIFY_WITH_TIMEOUT(view->fileChecker()->idle(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view->isRowHidden(row.row(), row.parent()), listed == Hidden, 20000);
        QCOMPARE(!model->refusal(unused).isEmpty(), listed == Refused);
        if (listed == NoThumbnail || listed == Thumbnail) {
            view->scrollTo(row);
            const ThumbnailCache::State made = listed == Thumbnail ? ThumbnailCache::Ready : ThumbnailCache::NoThumbnail;
            QTRY_COMPARE_WITH_TIMEOUT(thumbnails->find(unused, nullptr), made, 20000);
        }
        QTest::qWait(200);
        QVERIFY2(pauses.longestMs() < PAUSE_CEILING_MS * slowdown,
                 qPrintable(QStringLiteral("the window paused %1 ms").arg(pauses.longestMs())));

        // Asked again by a paint of its row, then closed at once, while it is read.
        if (listed == NoThumbnail || listed == Thumbnail) {
            thumbnails->clear();
            view->viewport()->repaint();
            QVERIFY(!thumbnails->idle());
        }
        clock.restart();
        window->close();
        start.reset();
        const qint64 closed = clock.elapsed();
        QVERIFY2(closed < CLOSE_CEILING_MS * slowdown, qPrintable(QStringLiteral("closed in %1 ms").arg(closed)));
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < GROWTH_CEILING_KB,
                     qPrintable(QStringLiteral("%1 MB more at the peak").arg(peak.growthKb() / 1024)));
        qInfo("%s: opened in %lld ms, closed in %lld ms, paused at most %lld ms, %lld MB more at the peak",
              QTest::currentDataTag(), opened, closed, pauses.longestMs(), peak.growthKb() / 1024);
    }

private:
    double slowdown = 1.0;
};

QTEST_MAIN(TestHostilePicturesWindow)
#include "tst_hostilepictureswindow.moc"
