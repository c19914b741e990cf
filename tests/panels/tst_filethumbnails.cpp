#include <QtTest>
#include <QBuffer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>

#include <atomic>
#include <cstdio>

#include <sys/stat.h>

#include "packing/spritesheetcollection.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/paletteiconprovider.h"
#include "panels/palettedockwidget.h"
#include "panels/thumbnailiconprovider.h"
#include "panelfixture.h"
#include "support/testsupport.h"

namespace {

// The colour at the middle of a row's icon as the view would draw it at 50 pixels.
QColor shownColour(const QModelIndex& row)
{
    const QImage shown = row.data(Qt::DecorationRole).value<QIcon>().pixmap(50, 50).toImage();
    return shown.isNull() ? QColor() : QColor::fromRgba(shown.pixel(shown.width() / 2, shown.height() / 2));
}

QString pictureName(int number)
{
    return QStringLiteral("p%1.png").arg(number, 3, 10, QLatin1Char('0'));
}

// The palette dock over a folder of 256 x 256 pictures p000.png, p001.png, ... Until
// load() the view has no project; watch() runs first, with the view, its rows not listed.
struct ThumbnailPalette
{
    ThumbnailPalette(int pictures, int side = 256) : document(folder.path)
    {
        for (int i = 0; i < pictures; ++i)
            folder.image(pictureName(i), side, side, QColor::fromHsv(i * 7 % 360, 255, 255));
        document.show(0);
        dock.resize(300, 600);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }
    void load()
    {
        view()->setKelxData(&document.fixture.document);
        QTRY_VERIFY_WITH_TIMEOUT(model()->rowCount(model()->index(folder.path)) > 0, 10000);
    }
    FileView* view() const { return dock.fileview(); }
    KelvaneFileModel* model() const { return view()->model(); }
    ThumbnailCache* cache() const { return model()->thumbnailProvider()->cache(); }
    QModelIndex row(int number) const { return model()->index(folder.path + pictureName(number)); }
    QColor colour(int number) const { return QColor(QColor::fromHsv(number * 7 % 360, 255, 255).rgb()); }
    bool rowShown(int number) const
    {
        const QModelIndex index = row(number);
        return index.isValid() && view()->viewport()->rect().intersects(view()->visualRect(index));
    }

    ProjectFolder folder;
    MainDocument document;
    PaletteDockWidget dock;
};

// A provider whose thumbnails wait, once read, until the test lets them go.
struct HeldProvider : ThumbnailIconProvider
{
    HeldProvider(QSemaphore* read, QSemaphore* go)
        : ThumbnailIconProvider([read, go](const QString& path, const std::atomic<bool>*) {
              const QImage image = QImage(path).scaled(50, 50);
              read->release();
              go->tryAcquire(1, 10000);
              return image;
          })
    {
    }
};

// Runs the action before each paint of the widget.
class BeforePaint : public QObject
{
public:
    BeforePaint(QWidget* widget, std::function<void()> action) : action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            action();
        return false;
    }

private:
    std::function<void()> action;
};

}

class TestFileThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The view paints its rows with placeholders before any thumbnail is made; the rows in
    // view then get theirs from the workers, and rows far below are never decoded.
    void visibleRowsGetThumbnailsAfterTheFirstPaint()
    {
        ThumbnailPalette palette(80);
        QColor firstPainted;
        QSet<int> everShown;
        BeforePaint watcher(palette.view()->viewport(), [&]() {
            if (!firstPainted.isValid() && palette.row(0).isValid() && palette.rowShown(0))
                firstPainted = shownColour(palette.row(0));
            for (int i = 0; i < 80; ++i) {
                if (palette.rowShown(i))
                    everShown.insert(i);
            }
        });
        palette.load();
        QTRY_VERIFY(firstPainted.isValid());
        QCOMPARE(firstPainted.alpha(), 0);
        QTRY_COMPARE(shownColour(palette.row(0)), palette.colour(0));
        QTRY_VERIFY(palette.cache()->idle());
        int shown = 0;
        for (int i = 0; i < 80; ++i)
            shown += palette.rowShown(i) ? 1 : 0;
        QVERIFY(shown > 0 && shown < 20);
        QVERIFY(everShown.size() < 40);
        QVERIFY(palette.cache()->made() <= everShown.size());
        for (int i = 0; i < 80; ++i) {
            if (palette.rowShown(i))
                QCOMPARE(shownColour(palette.row(i)), palette.colour(i));
        }
        for (int i = 0; i < 80; ++i) {
            if (!everShown.contains(i))
                QCOMPARE(palette.cache()->find(palette.folder.path + pictureName(i), nullptr), ThumbnailCache::Missing);
        }
    }

    // Scrolling with the keys through more rows than the cache holds keeps it within its
    // budget; a row scrolled back into view asks again and shows its thumbnail.
    void cacheStaysWithinItsBudget()
    {
        ThumbnailPalette palette(60);
        palette.load();
        const qint64 oneThumbnail = 200 * 200 * 4 + 256;
        palette.cache()->setBudget(14 * oneThumbnail);
        QTRY_COMPARE(shownColour(palette.row(0)), palette.colour(0));
        palette.view()->setFocus();
        palette.view()->setCurrentIndex(palette.row(0));
        const auto shownRowsHaveThumbnails = [&palette]() {
            for (int i = 0; i < 60; ++i) {
                if (palette.rowShown(i) && shownColour(palette.row(i)) != palette.colour(i))
                    return false;
            }
            return true;
        };
        for (int page = 0; page < 6; ++page) {
            QTest::keyClick(palette.view(), page < 5 ? Qt::Key_PageDown : Qt::Key_End);
            QTRY_VERIFY(shownRowsHaveThumbnails());
            QVERIFY(palette.cache()->bytesHeld() <= palette.cache()->budget());
        }
        QVERIFY(palette.rowShown(59));
        QTRY_COMPARE(shownColour(palette.row(59)), palette.colour(59));
        QVERIFY(palette.cache()->made() > 14);
        QCOMPARE(palette.cache()->find(palette.folder.path + pictureName(0), nullptr), ThumbnailCache::Missing);
        QTest::keyClick(palette.view(), Qt::Key_Home);
        QTRY_COMPARE(shownColour(palette.row(0)), palette.colour(0));
        QVERIFY(palette.cache()->bytesHeld() <= palette.cache()->budget());
    }

    // While many large pictures are listed and their thumbnails made, the event loop keeps
    // turning: no pause of the window comes near the time all of them take to decode.
    void windowAnswersWhileThumbnailsAreMade()
    {
        ThumbnailPalette palette(120, 1024);
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&]() {
            longest = qMax(longest, sinceTick.restart());
        });
        sinceTick.start();
        ticker.start();
        palette.load();
        QTRY_COMPARE_WITH_TIMEOUT(shownColour(palette.row(0)), palette.colour(0), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(palette.cache()->idle(), 20000);
        QVERIFY2(longest < 1000, qPrintable(QStringLiteral("the window paused %1 ms").arg(longest)));
    }

    // A picture changed or removed while its thumbnail is made: the thumbnail read before
    // the change is never shown, a changed picture shows its new thumbnail, nothing crashes.
    void pictureChangedWhileItsThumbnailIsMade_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("changed") << false;
        QTest::newRow("removed") << true;
    }
    void pictureChangedWhileItsThumbnailIsMade()
    {
        QFETCH(bool, removed);
        ThumbnailPalette palette(1);
        palette.load();
        QSemaphore read;
        QSemaphore go;
        HeldProvider held(&read, &go);
        QFileIconProvider* own = palette.model()->iconProvider();
        palette.model()->setThumbnailProvider(&held);
        const auto restore = qScopeGuard([&]() {
            go.release(100);
            palette.model()->setThumbnailProvider(static_cast<ThumbnailIconProvider*>(own));
        });
        QStringList shown;
        QObject::connect(palette.model(), &QAbstractItemModel::dataChanged, palette.model(),
                         [&](const QModelIndex& topLeft) { shown << shownColour(topLeft).name(); });
        const QString path = palette.folder.path + pictureName(0);
        palette.view()->viewport()->update();
        bool readOnce = false;
        QTRY_VERIFY(readOnce || (readOnce = read.tryAcquire()));
        if (removed) {
            QVERIFY(QFile::remove(path));
        } else {
            palette.folder.image(pictureName(0), 256, 256, Qt::blue);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        go.release(100);
        if (removed) {
            QTRY_VERIFY(!palette.row(0).isValid());
            QTRY_VERIFY(held.cache()->idle());
            QCOMPARE(held.cache()->find(path, nullptr), ThumbnailCache::Missing);
        } else {
            QTRY_COMPARE(shownColour(palette.row(0)), QColor(0, 0, 255));
            QVERIFY2(!shown.contains(palette.colour(0).name()), qPrintable(shown.join(' ')));
        }
    }

    // A picture shown, then changed on disk: the row painted again shows the new picture. So
    // does one replaced by a picture of the same size and modification time (a copy that
    // keeps times, a save through a new file, a rewrite whose time is put back), also when
    // only its change time tells: rewritten in place, its time put back to the nanosecond.
    void changedPictureShowsItsNewThumbnail_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("written again") << "again";
        QTest::newRow("replaced, time kept") << "replaced";
        QTest::newRow("rewritten in place, time kept") << "in place";
        QTest::newRow("rewritten in place, exact time kept") << "exact";
    }
    void changedPictureShowsItsNewThumbnail()
    {
        QFETCH(QString, change);
        ThumbnailPalette palette(1);
        palette.load();
        const QString path = palette.folder.path + pictureName(0);
        QTRY_COMPARE(shownColour(palette.row(0)), palette.colour(0));
        const int made = palette.cache()->made();
        const qint64 size = QFileInfo(path).size();
        const QDateTime modified = QFileInfo(path).lastModified();
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QImage picture(256, 256, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&bytes, "PNG"));
        QCOMPARE(bytes.size(), size);
        const QString written = change == QLatin1String("replaced") ? palette.folder.dir.path() + "/new" : path;
        QFile file(written);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes.data()), bytes.size());
        QVERIFY(file.flush());
        if (change == QLatin1String("exact")) {
            const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            QCOMPARE(::futimens(file.handle(), times), 0);
        } else {
            const QDateTime time = change == QLatin1String("again") ? modified.addSecs(60) : modified;
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        file.close();
        if (change == QLatin1String("exact")) {
            struct stat after;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            QVERIFY(after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
        }
        if (change == QLatin1String("replaced"))
            QCOMPARE(std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
        QCOMPARE(QFileInfo(path).size(), size);
        // A new file in the folder has it listed again, which alone has the thumbnail made;
        // a file written over is seen when its row is painted.
        if (change == QLatin1String("replaced"))
            QTRY_VERIFY(palette.cache()->made() > made);
        else
            palette.view()->viewport()->update();
        QTRY_COMPARE(shownColour(palette.row(0)), QColor(0, 0, 255));
    }

    // A picture shown, removed and put back with its old time (a restore, a copy that keeps
    // times): the model sees no change, and the row shows the picture again, not the
    // placeholder, also when it was looked up while the file was gone.
    void pictureRemovedAndPutBack_data()
    {
        QTest::addColumn<bool>("lookedUpWhileGone");
        QTest::addColumn<QColor>("putBack");
        QTest::newRow("same picture") << false << QColor();
        QTest::newRow("another picture, looked up while gone") << true << QColor(Qt::blue);
    }
    void pictureRemovedAndPutBack()
    {
        QFETCH(bool, lookedUpWhileGone);
        QFETCH(QColor, putBack);
        ThumbnailPalette palette(1);
        palette.load();
        const QString path = palette.folder.path + pictureName(0);
        QTRY_COMPARE(shownColour(palette.row(0)), palette.colour(0));
        const QDateTime time = QFileInfo(path).lastModified();
        const QColor colour = putBack.isValid() ? putBack : palette.colour(0);
        QVERIFY(QFile::remove(path));
        if (lookedUpWhileGone)
            QCOMPARE(shownColour(palette.row(0)).alpha(), 0);
        palette.folder.image(pictureName(0), 256, 256, colour);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        file.close();
        QTRY_COMPARE(shownColour(palette.row(0)), QColor(colour.rgb()));
    }

    // A decode in flight stops when the cache is cleared or goes, and what it returns then
    // is not kept: cleared, the row asks again and gets its thumbnail.
    void cancelledThumbnailsStopAndAreNotKept()
    {
        ProjectFolder folder;
        folder.image("a.png", 8, 8);
        const QString path = folder.path + "a.png";
        QSemaphore started;
        std::atomic<int> calls{0};
        std::atomic<int> cancelledCalls{0};
        // Every call but the second waits until it is cancelled (ten seconds at most).
        const auto maker = [&](const QString&, const std::atomic<bool>* cancelled) {
            const bool waits = ++calls != 2;
            started.release();
            QDeadlineTimer limit(10000);
            while (waits && !cancelled->load() && !limit.hasExpired())
                QThread::msleep(1);
            cancelledCalls += cancelled->load() ? 1 : 0;
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::green);
            return image;
        };
        {
            ThumbnailCache cache(maker);
            QSignalSpy ready(&cache, &ThumbnailCache::ready);
            cache.request(path);
            QVERIFY(started.tryAcquire(1, 10000));
            cache.clear();
            QTRY_COMPARE(ready.count(), 1);
            QCOMPARE(cancelledCalls.load(), 1);
            QCOMPARE(cache.find(path, nullptr), ThumbnailCache::Missing);
            cache.request(path);
            QTRY_COMPARE(ready.count(), 2);
            QCOMPARE(cache.find(path, nullptr), ThumbnailCache::Ready);
            cache.clear();
            cache.request(path);
            QVERIFY(started.tryAcquire(2, 10000));
        }
        QCOMPARE(calls.load(), 3);
        QCOMPARE(cancelledCalls.load(), 2);
    }

    // Requests still queued long after newer ones came (rows scrolled past long ago) are
    // dropped unmade; the latest are made, and every request is answered.
    void longPastRequestsAreDropped()
    {
        ProjectFolder folder;
        const int count = 2 * ThumbnailCache::StaleRequests + 10;
        for (int i = 0; i < count; ++i)
            folder.image(pictureName(i), 1, 1);
        QSemaphore started;
        QSemaphore go;
        ThumbnailCache cache([&](const QString&, const std::atomic<bool>*) {
            started.release();
            go.tryAcquire(1, 10000);
            return QImage(1, 1, QImage::Format_ARGB32);
        });
        QSignalSpy ready(&cache, &ThumbnailCache::ready);
        // The first request holds a worker while the rest are queued.
        cache.request(folder.path + pictureName(0));
        QVERIFY(started.tryAcquire(1, 10000));
        for (int i = 1; i < count; ++i)
            cache.request(folder.path + pictureName(i));
        go.release(count);
        QTRY_VERIFY(cache.idle());
        QCOMPARE(ready.count(), count);
        QVERIFY2(cache.made() <= ThumbnailCache::StaleRequests + 2, qPrintable(QString::number(cache.made())));
        QCOMPARE(cache.find(folder.path + pictureName(count - 1), nullptr), ThumbnailCache::Ready);
        QCOMPARE(cache.find(folder.path + pictureName(2), nullptr), ThumbnailCache::Missing);
    }

    // The window's thread loads sheets: an icon asked on another thread meanwhile reads none
    // of them and is the platform's, where the window's thread shows the sheet.
    void sheetIconsAreReadOnTheWindowsThreadOnly()
    {
        ProjectFolder folder;
        MainDocument document(folder.path);
        folder.sheet("hero.json", "hero.png", {"a", "b", "c", "d"});
        SpriteSheetCollection* sheets = document.fixture.document.spriteSheetCollection();
        const QString name = folder.path + "hero.json";
        sheets->appendSpriteSheet(name, true);
        PaletteIconProvider provider;
        const QFileInfo sheet(name);
        QCOMPARE(provider.icon(sheet).pixmap(200, 200).width(), 40);
        std::atomic<bool> done{false};
        int widest = 0;
        std::unique_ptr<QThread> other(QThread::create([&]() {
            for (int i = 0; i < 100; ++i)
                widest = qMax(widest, provider.icon(sheet).pixmap(200, 200).width());
            done = true;
        }));
        other->start();
        while (!done)
            sheets->appendSpriteSheet(name, true);
        QVERIFY(other->wait(10000));
        QVERIFY(widest > 0 && widest <= 16);
    }
};

QTEST_MAIN(TestFileThumbnails)
#include "tst_filethumbnails.moc"
