#include <QtTest>

#include <QDirIterator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <atomic>

#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/pictureloader.h"
#include "model/editorqueries.h"
#include "packing/jsonspritesheet.h"
#include "packing/spritesheetcollection.h"
#include "support/testsupport.h"

namespace {

const QString ARM = QStringLiteral("<sheets/hero.json>/arm.png");
const QString LEG = QStringLiteral("<sheets/hero.json>/leg.png");
const QString SHEET = QStringLiteral("sheets/hero.json");

// A canvas that draws the document's pictures as they arrive.
struct CanvasShown : EditorQueries
{
    CanvasShown() { EditorQueries::install(this); }
    ~CanvasShown() override { EditorQueries::install(nullptr); }
    QObject* canvas() override { return &handle; }
    QObject handle;
};

// Sheet pictures read through a gate: the first read waits until the test opens the gate (or
// its cancel is seen) and then gives red; every later one gives fill at once.
struct GatedSheets
{
    GatedSheets()
    {
        JsonSpriteSheet::setPictureReader([this](const QString& path, const std::atomic<bool>* cancelled) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++onWindowThread;
            const bool first = reads.fetch_add(1) == 0;
            QImage picture(path);
            if (!first) {
                picture.fill(fill);
                return picture;
            }
            entered.release();
            // Bounded, so that a reader the window waits for fails rather than hangs.
            for (int wait = 0; wait < 1000 && !gate.tryAcquire(1, 10); ++wait) {
                if (cancelled && cancelled->load()) {
                    ++cancelSeen;
                    return QImage();
                }
            }
            if (failing)
                return QImage();
            picture.fill(Qt::red);
            return picture;
        });
    }
    ~GatedSheets() { JsonSpriteSheet::setPictureReader(JsonSpriteSheet::PictureReader()); }

    QSemaphore entered;
    QSemaphore gate;
    std::atomic<int> reads{0};
    std::atomic<int> onWindowThread{0};
    std::atomic<int> cancelSeen{0};
    std::atomic<bool> failing{false};
    QColor fill = Qt::blue;
};

// The fixture project copied to a folder of its own, opened in a document whose pictures
// arrive later.
struct OpenedLater
{
    OpenedLater() : document(new KelxData(&undo, QStringLiteral("r10"), &window))
    {
        QDirIterator files(TestSupport::fixturePath(QStringLiteral("project")), QDir::Files,
                           QDirIterator::Subdirectories);
        const QString from = TestSupport::fixturePath(QStringLiteral("project"));
        while (files.hasNext()) {
            const QString path = files.next();
            const QString to = dir.filePath(QDir(from).relativeFilePath(path));
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(path, to);
        }
        // The frame's size is left for its sheet to tell.
        const QString kelx = dir.filePath(QStringLiteral("hero.kelx"));
        QByteArray text = TestSupport::fileBytes(kelx);
        text.replace("name=\"arm.png\" width=\"4\" height=\"2\"", "name=\"arm.png\"");
        TestSupport::writeFileBytes(kelx, text);
    }
    ~OpenedLater() { delete document; }
    bool open() { return document->openFile(dir.filePath(QStringLiteral("hero.kelx"))); }

    QTemporaryDir dir;
    CanvasShown canvas;
    QObject window;
    QUndoStack undo;
    KelxData* document;
};

QRgb pixelOf(File* file, int x, int y)
{
    return file->pixmap().toImage().convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

}

// Where a canvas draws a document's pictures as they arrive, a sheet's picture is read on a
// worker like any picture: the open returns at once, the frames stand at their sizes, and
// they show their pictures when the sheet arrives.
class TestSpriteSheetCollection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void sheetArrivesAfterTheOpen()
    {
        GatedSheets sheets;
        const qint64 before = ImageBudget::used();
        {
            OpenedLater project;
            KelxData* document = project.document;
            QVERIFY(document->picturesArriveLater());
            QVERIFY(project.open());
            // The read is held on its worker, and the open came back all the same.
            QVERIFY(sheets.entered.tryAcquire(1, 20000));
            QCOMPARE(sheets.onWindowThread.load(), 0);

            File* arm = document->file(ARM, false);
            QVERIFY(arm);
            QVERIFY(arm->picturePending());
            QCOMPARE(arm->pixmap().size(), QSize(1, 1));
            QCOMPARE(arm->shownSize(), QSize(4, 2));
            QCOMPARE(document->spriteSheetCollection()->spriteSheet(SHEET, false), nullptr);

            // A save meanwhile records the frame's real size, which the project did not record.
            const QString saved = project.dir.filePath(QStringLiteral("saved.kelx"));
            QVERIFY(document->saveFile(document->filePath(), saved, false, false));
            const QString text = QString::fromUtf8(TestSupport::fileBytes(saved));
            QVERIFY2(text.contains(QStringLiteral("name=\"arm.png\" width=\"4\" height=\"2\"")), qPrintable(text));

            // A frame asked for while the sheet is on its way: known from the description, at
            // the size it is drawn at.
            File* leg = document->file(LEG, true);
            QVERIFY(leg);
            QVERIFY(leg->picturePending());
            QCOMPARE(leg->shownSize(), QSize(5, 4));
            QVERIFY(!document->file(QStringLiteral("<sheets/hero.json>/tail.png"), true));

            QSignalSpy scene(document, &KelxData::sceneChanged);
            sheets.gate.release();
            QTRY_VERIFY_WITH_TIMEOUT(!arm->picturePending() && !leg->picturePending(), 20000);
            QCOMPARE(arm->pixmap().size(), QSize(4, 2));
            QCOMPARE(pixelOf(arm, 0, 0), qRgb(255, 0, 0));
            QCOMPARE(leg->pixmap().size(), QSize(5, 4));
            QCOMPARE(pixelOf(leg, 1, 1), qRgb(255, 0, 0));
            // The canvas is told as for any picture that arrives.
            QTRY_VERIFY(!scene.isEmpty());
            QVERIFY(document->spriteSheetCollection()->spriteSheet(SHEET, false));
            // One read for all the frames, on the worker.
            QCOMPARE(sheets.reads.load(), 1);
            QCOMPARE(sheets.onWindowThread.load(), 0);
        }
        QCOMPARE(ImageBudget::used(), before);
    }

    // A document that goes, or is cleared, while its sheet is on its way cancels the read and
    // waits for it: nothing arrives after, and the budget holds nothing of it.
    void goneWhileOnItsWay_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("document deleted") << true;
        QTest::newRow("document cleared") << false;
    }
    void goneWhileOnItsWay()
    {
        QFETCH(bool, deleted);
        GatedSheets sheets;
        const qint64 before = ImageBudget::used();
        {
            OpenedLater project;
            QVERIFY(project.open());
            QVERIFY(sheets.entered.tryAcquire(1, 20000));
            if (deleted) {
                delete project.document;
                project.document = nullptr;
                QCOMPARE(sheets.cancelSeen.load(), 1);
            } else {
                project.document->clear();
                QTRY_COMPARE(sheets.cancelSeen.load(), 1);
                QCoreApplication::processEvents();
                QCOMPARE(project.document->spriteSheetCollection()->count(), 0);
                QVERIFY(!project.document->pictureLoader()->readsSheet(SHEET));
            }
        }
        QCOMPARE(sheets.reads.load(), 1);
        QCOMPARE(ImageBudget::used(), before);
    }

    // A sheet stored anew while its first read is on its way (as the Files tab stores the
    // sheets it reads), or read again, is not overwritten when that read ends: the frames show
    // the new one.
    void staleReadIsDropped_data()
    {
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("stored anew") << false;
        QTest::newRow("read again") << true;
    }
    void staleReadIsDropped()
    {
        QFETCH(bool, readAgain);
        GatedSheets sheets;
        OpenedLater project;
        KelxData* document = project.document;
        QVERIFY(project.open());
        QVERIFY(sheets.entered.tryAcquire(1, 20000));
        File* arm = document->file(ARM, false);
        QVERIFY(arm && arm->picturePending());

        SpriteSheetCollection* collection = document->spriteSheetCollection();
        if (readAgain) {
            collection->appendSpriteSheet(SHEET, true);
            // The first read is let go of; the frame waits for the second.
            QTRY_COMPARE_WITH_TIMEOUT(sheets.cancelSeen.load(), 1, 20000);
        } else {
            collection->store(project.dir.filePath(SHEET), JsonSpriteSheet(project.dir.filePath(SHEET)));
            QVERIFY(collection->spriteSheet(SHEET, false));
            sheets.gate.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!arm->picturePending(), 20000);
        QCOMPARE(sheets.reads.load(), 2);
        QCOMPARE(pixelOf(arm, 0, 0), qRgb(0, 0, 255));
        QCOMPARE(collection->spriteSheet(SHEET, false)->sheetImage().pixel(0, 0), qRgb(0, 0, 255));
    }

    // A sheet whose picture does not load leaves its frames without a picture, as a sheet
    // read at once does, and is not read again for each frame. So does a sheet removed while
    // its read is on its way: the read's sheet is let go of when it ends, not kept.
    void sheetWithoutPictureLeavesFramesWithout_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("picture does not load") << false;
        QTest::newRow("sheet removed on its way") << true;
    }
    void sheetWithoutPictureLeavesFramesWithout()
    {
        QFETCH(bool, removed);
        GatedSheets sheets;
        sheets.failing = !removed;
        const qint64 before = ImageBudget::used();
        {
            OpenedLater project;
            KelxData* document = project.document;
            QVERIFY(project.open());
            QVERIFY(sheets.entered.tryAcquire(1, 20000));
            File* arm = document->file(ARM, false);
            QVERIFY(arm && arm->picturePending());
            SpriteSheetCollection* collection = document->spriteSheetCollection();
            if (removed) {
                QVERIFY(collection->awaitedSheet(SHEET));
                collection->removeSpriteSheet(project.dir.filePath(SHEET));
                QVERIFY(!collection->awaitedSheet(SHEET));
            }
            sheets.gate.release();
            QTRY_VERIFY_WITH_TIMEOUT(!arm->picturePending(), 20000);
            QVERIFY(arm->pixmap().isNull());
            QVERIFY(!collection->spriteSheet(SHEET, false));
            QCOMPARE(collection->count(), 0);
            QCoreApplication::processEvents();
            QCOMPARE(sheets.reads.load(), 1);
        }
        QCOMPARE(ImageBudget::used(), before);
    }
};

QTEST_MAIN(TestSpriteSheetCollection)
#include "tst_spritesheetcollection.moc"
