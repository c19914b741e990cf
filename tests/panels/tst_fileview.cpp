#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolTip>
#include <QUndoStack>

#include <atomic>
#include <cstdio>

#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/pictures/imagelimits.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "packing/jsonspritesheet.h"
#include "packing/spritesheetcollection.h"
#include "panels/dragpicture.h"
#include "panels/fileandspritesheetwidget.h"
#include "panels/fileview.h"
#include "panels/fileviewchecker.h"
#include "panels/imagereplacementtarget.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "panels/spritesheetlistview.h"
#include "panelfixture.h"
#include "support/editorstart.h"
#include "support/fakesoundplayer.h"
#include "support/fifoguard.h"
#include "support/hostilefiles.h"
#include "support/peakmemory.h"
#include "support/pngbytes.h"
#include "support/testsupport.h"
#include "support/viewmouse.h"

namespace {

// Stands in for the character-map editor: records what the view hands it.
struct RecordingTarget : ImageReplacementTarget
{
    void attemptToReplaceActiveImage(QString path, bool isDirectory) override
    {
        received << path + (isDirectory ? QStringLiteral(" (folder)") : QString());
    }
    QStringList received;
};

// Every check of a file a listing asks for, counted by path; the project's own check answers.
struct CountedChecks
{
    CountedChecks()
    {
        FileViewChecker::setCheck([this](const QString& path, QString* refusal) {
            {
                QMutexLocker locked(&mutex);
                ++counts[path];
            }
            if (before)
                before(path);
            return ImageLimits::acceptable(path, refusal);
        });
    }
    ~CountedChecks() { FileViewChecker::setCheck(nullptr); }
    QHash<QString, int> taken()
    {
        QMutexLocker locked(&mutex);
        return counts;
    }

    // Runs first in each check, on the checking thread; set before the listing.
    std::function<void(const QString&)> before;
    QMutex mutex;
    QHash<QString, int> counts;
};

// The start of a TIFF file: a picture this program does not read.
QByteArray tiffBytes()
{
    return QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(56, '\0');
}

// Writes the file beside and moves it over the one at path, as a save does: the folder is
// listed again.
void replaceWhole(const QString& path, const QByteArray& bytes)
{
    const QString aside = path + QStringLiteral(".new");
    QFile file(aside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
}

// Catches the status tips sent to an object.
struct StatusTips : QObject
{
    explicit StatusTips(QObject* target) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            tips << static_cast<QStatusTipEvent*>(event)->tip();
        return false;
    }
    QStringList tips;
};

QByteArray tinyPng()
{
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The palette dock over a project folder, its file view loaded.
struct Palette
{
    // build adds to the document before it is shown.
    explicit Palette(ProjectFolder& folder, const std::function<void(ModelFixture&)>& build = {})
        : document(folder.path)
    {
        if (build)
            build(document.fixture);
        document.show(0);
        dock.resize(400, 600);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        view()->setKelxData(&document.fixture.document);
        QSignalSpy loaded(view()->model(), &QFileSystemModel::directoryLoaded);
        QVERIFY(loaded.wait(5000));
        waitLoaded(folder.path);
    }
    // Waits until the folder's rows are listed (its directoryLoaded has come).
    void waitLoaded(const QString& path)
    {
        const QModelIndex index = view()->model()->index(path);
        if (view()->model()->canFetchMore(index)) {
            QSignalSpy loaded(view()->model(), &QFileSystemModel::directoryLoaded);
            view()->model()->fetchMore(index);
            QVERIFY(loaded.wait(5000));
        }
        QTRY_VERIFY(view()->model()->rowCount(index) > 0);
    }
    FileView* view() const { return dock.fileview(); }
    QModelIndex row(const QString& absolute) const { return view()->model()->index(absolute); }
    QPoint centre(const QModelIndex& index) const
    {
        view()->scrollTo(index);
        return view()->visualRect(index).center();
    }
    QStringList shownNames(const QString& folder) const
    {
        QStringList names;
        const QModelIndex parent = row(folder);
        for (int r = 0; r < view()->model()->rowCount(parent); ++r) {
            if (!view()->isRowHidden(r, parent))
                names << view()->model()->index(r, 0, parent).data().toString();
        }
        names.sort();
        return names;
    }
    void click(const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view()->viewport(), button, modifiers, centre(index));
    }

    MainDocument document;
    PaletteDockWidget dock;
};

}

class TestFileView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Opening a project lists the folder of the shown images without anyone expanding it.
    void openedProjectListsTheShownImagesFolder()
    {
        ExampleStart start;
        auto* files = KelvaneWindow::kelx ? static_cast<KelvaneFileModel*>(KelvaneWindow::kelx->fileModel) : nullptr;
        QVERIFY(files);
        const QModelIndex images = files->index(start.dir.filePath(QStringLiteral("images")));
        QVERIFY(images.isValid());
        QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(images), 5, 10000);
    }

    // Moving to a key that shows an image from another folder lists that folder.
    void newlyShownImageListsItsFolder()
    {
        ProjectFolder folder;
        folder.image("arm.png", 8, 8);
        folder.image("parts/leg.png", 8, 8);
        folder.image("parts/foot.png", 8, 8);
        Palette palette(folder, [](ModelFixture& fixture) {
            Object* limb = fixture.addObject(QStringLiteral("limb"), SpriteObjectType);
            for (const auto& [time, image] : {std::pair(0, "arm.png"), std::pair(500, "parts/leg.png")}) {
                fixture.addRef(fixture.addMainlineKey(time), limb);
                fixture.addKey(limb, time)->fileInfo().setFile(fixture.document.file(QString::fromLatin1(image), true));
            }
        });
        KelvaneFileModel* files = palette.view()->model();
        const QModelIndex parts = palette.row(folder.path + "parts");
        QCOMPARE(files->rowCount(parts), 0);
        palette.document.setTime(500);
        QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(parts), 2, 10000);
    }

    // Folders, loadable pictures other than sheet pictures, sounds and loaded sheets show.
    void hidesEverythingButImagesSoundsAndSheets()
    {
        ProjectFolder folder;
        folder.sheet("hero.json", "hero.png", {"a.png"});
        folder.text("notes.txt", "notes");
        folder.text("step.wav", "RIFF");
        folder.text("broken.png", "not a picture");
        folder.image("arm.png", 8, 8);
        folder.image("parts/leg.png", 8, 8);
        Palette palette(folder);
        QTRY_COMPARE(palette.shownNames(folder.path),
                     QStringList({"arm.png", "hero.json", "parts", "step.wav"}));
        // The loaded sheet shows its picture in a blue frame.
        const QIcon sheet = palette.row(folder.path + "hero.json").data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(QColor(sheet.pixmap(10, 10).toImage().pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(palette.view()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Name     (Project Folder)"));
        QVERIFY(palette.view()->ready);
        QVERIFY(!palette.view()->busyWidget);
    }

    // A folder holding a sprite sheet lists at once: the sheet's picture is read on a worker
    // (held there until the test lets it go), and the sheet's row is decided once it is read,
    // its picture's row hidden.
    void sheetIsReadOffTheWindowThread()
    {
        ProjectFolder folder;
        folder.sheet("hero.json", "hero.png", {"a.png"});
        folder.image("arm.png", 8, 8);
        std::atomic<bool> open{false};
        std::atomic<int> reads{0};
        std::atomic<int> onWindowThread{0};
        JsonSpriteSheet::setPictureReader([&](const QString& path, const std::atomic<bool>* cancelled) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++onWindowThread;
            ++reads;
            // Bounded, so that a read on the window's thread fails rather than hangs.
            for (int wait = 0; wait < 2000 && !open; ++wait) {
                if (cancelled && cancelled->load())
                    return QImage();
                QThread::msleep(10);
            }
            return ImageLimits::readImage(path, true);
        });
        const auto restore = qScopeGuard([]() { JsonSpriteSheet::setPictureReader({}); });
        Palette palette(folder);
        QTRY_VERIFY(reads.load() > 0);
        QCOMPARE(onWindowThread.load(), 0);
        SpriteSheetCollection* sheets = palette.document.fixture.document.spriteSheetCollection();
        QVERIFY(!sheets->spriteSheet(folder.path + "hero.json", false));
        QTRY_VERIFY(palette.shownNames(folder.path).contains("arm.png"));
        open = true;
        QTRY_COMPARE(palette.shownNames(folder.path), QStringList({"arm.png", "hero.json"}));
        QVERIFY(sheets->spriteSheet(folder.path + "hero.json", false));
        const QIcon sheet = palette.row(folder.path + "hero.json").data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(QColor(sheet.pixmap(10, 10).toImage().pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(reads.load(), 1);
        QCOMPARE(onWindowThread.load(), 0);
    }

    // Pictures show as thumbnails of at most the largest zoom. A picture over the image
    // limits and one whose chunk claims a gigabyte are listed refused, a pipe named like a
    // picture is not listed: the view decodes neither picture and never opens the pipe.
    void refusedFilesAreNeitherDecodedNorOpened()
    {
        ProjectFolder folder;
        folder.image("arm.png", 300, 150);
        folder.image("leg.png", 8, 8);
        folder.text("huge.png", PngBytes::blank(16384, 16384, 0, 1));
        folder.text("lying.png",
                    TestSupport::fileBytes(TestSupport::fixturePath("fuzz/palette/chunk_claims_a_gigabyte.png")));
        FifoGuard pipe(folder.path + "pipe.png");
        QVERIFY(pipe.isMade());
        const PeakMemory peak;
        Palette palette(folder);
        for (const auto& [name, size] : {std::pair("arm.png", QSize(200, 100)), std::pair("leg.png", QSize(8, 8))}) {
            const QModelIndex row = palette.row(folder.path + name);
            QTRY_COMPARE(row.data(Qt::DecorationRole).value<QIcon>().availableSizes(), QList<QSize>{size});
        }
        QVERIFY2(!pipe.readerRead(), "the pipe was read");
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < 256 * 1024, qPrintable(QStringLiteral("%1 MB").arg(peak.growthKb() / 1024)));
        QTRY_COMPARE(palette.shownNames(folder.path), QStringList({"arm.png", "huge.png", "leg.png", "lying.png"}));
        QTRY_VERIFY(palette.view()->fileChecker()->idle());
        for (const char* refused : {"huge.png", "lying.png"})
            QVERIFY2(!palette.row(folder.path + refused).data(Qt::ToolTipRole).toString().isEmpty(), refused);
    }

    // Two thousand pictures and a few refused files: the files are checked while the window
    // goes on (one check is held until the window's thread lets it go); in the end the rows
    // of files that are no pictures and the sheet's picture are hidden, the pictures (the
    // refused one too), the sheet and the sound shown, and the pipe was never opened.
    void largeFolderIsCheckedOffTheWindowThread()
    {
        ProjectFolder folder;
        const QByteArray png = tinyPng();
        QStringList expected;
        for (int i = 0; i < 2000; ++i) {
            const QString name = QStringLiteral("p%1.png").arg(i, 4, 10, QLatin1Char('0'));
            folder.text(name, png);
            expected << name;
        }
        folder.text("garbage.png", "not a picture");
        folder.text("huge.png", PngBytes::blank(16384, 16384, 0, 1));
        folder.text("notes.txt", "notes");
        folder.text("step.wav", "RIFF");
        folder.sheet("hero.json", "hero.png", {"a.png"});
        FifoGuard pipe(folder.path + "pipe.png");
        QVERIFY(pipe.isMade());
        expected << "hero.json" << "huge.png" << "step.wav";
        expected.sort();

        CountedChecks checks;
        QSemaphore release;
        std::atomic<bool> held{false};
        std::atomic<bool> letGo{false};
        const QString heldPath = folder.path + "p1000.png";
        checks.before = [&](const QString& path) {
            if (path != heldPath)
                return;
            held = true;
            // Checked on the window's thread, nothing could let it go: it gives up.
            release.tryAcquire(1, 10000);
            letGo = true;
        };
        Palette palette(folder);
        QTRY_VERIFY_WITH_TIMEOUT(held, 10000);
        QVERIFY2(!letGo, "the check held the window's thread");
        // The listing goes on to its end meanwhile (the pipe is not listed).
        QTRY_COMPARE_WITH_TIMEOUT(palette.view()->model()->rowCount(palette.row(folder.path)), 2006, 10000);
        QVERIFY(!letGo);
        release.release();
        QTRY_COMPARE_WITH_TIMEOUT(palette.shownNames(folder.path), expected, 30000);
        QTRY_VERIFY(palette.view()->fileChecker()->idle());
        QVERIFY2(!pipe.readerRead(), "the pipe was read");
    }

    // Each file is checked once: a later listing of the folder (a file was added) checks
    // the new files alone, and reads the sheet again only when it changed.
    void relistingChecksOnlyNewFiles()
    {
        ProjectFolder folder;
        const QByteArray png = tinyPng();
        QStringList expected;
        for (int i = 0; i < 50; ++i) {
            const QString name = QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
            folder.text(name, png);
            expected << name;
        }
        folder.text("broken.png", "not a picture");
        folder.sheet("hero.json", "hero.png", {"a.png"});
        expected << "hero.json";
        expected.sort();
        CountedChecks checks;
        Palette palette(folder);
        FileView* view = palette.view();
        QTRY_COMPARE_WITH_TIMEOUT(palette.shownNames(folder.path), expected, 10000);
        QTRY_VERIFY(view->fileChecker()->idle());
        // The sheet's picture is checked too when it is listed before the sheet.
        const int checked = checks.taken().size();
        QVERIFY(checked >= 51);
        SpriteSheetCollection* sheets = palette.document.fixture.document.spriteSheetCollection();
        const qint64 sheetPicture = sheets->spriteSheetImageFromFileName(folder.path + "hero.json").cacheKey();
        QVERIFY(sheetPicture);

        // Written beside and moved in whole, so that no listing sees them half written.
        QSignalSpy listed(view->model(), &QFileSystemModel::directoryLoaded);
        QTemporaryDir aside;
        for (const auto& [name, bytes] : {std::pair("late.png", png), std::pair("late.txt", QByteArray("late"))}) {
            QFile file(aside.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            QVERIFY(QFile::rename(file.fileName(), folder.path + name));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 10000);
        expected << "late.png";
        expected.sort();
        QTRY_COMPARE_WITH_TIMEOUT(palette.shownNames(folder.path), expected, 10000);
        QTRY_VERIFY(view->fileChecker()->idle());
        const QHash<QString, int> counts = checks.taken();
        QCOMPARE(counts.size(), checked + 2);
        for (auto count = counts.constBegin(); count != counts.constEnd(); ++count)
            QVERIFY2(count.value() == 1, qPrintable(count.key()));
        QCOMPARE(sheets->spriteSheetImageFromFileName(folder.path + "hero.json").cacheKey(), sheetPicture);
    }

    // Pictures the project refuses are listed greyed, with a refusal sign, the reason as
    // their tool and status tips, and start no drag; files that are no pictures stay hidden.
    void refusedPicturesAreListedWithTheirReason()
    {
        ProjectFolder folder;
        folder.image("arm.png", 8, 8, Qt::blue);
        folder.text("scan.tif", tiffBytes());
        folder.text("photo.webp", QByteArray("RIFF\x38\0\0\0WEBPVP8 ", 16) + QByteArray(48, '\0'));
        folder.text("screen.gif", HostileFiles::gifScreen(16000));
        folder.text("notes.txt", "notes");
        folder.text("walker.kelx", "<kelvane_data/>");
        Palette palette(folder);
        FileView* view = palette.view();
        QTRY_COMPARE_WITH_TIMEOUT(palette.shownNames(folder.path),
                                  QStringList({"arm.png", "photo.webp", "scan.tif", "screen.gif"}), 10000);
        QTRY_VERIFY(view->fileChecker()->idle());
        const auto reddish = [&](const QString& name) {
            const QModelIndex row = palette.row(folder.path + name);
            view->scrollTo(row);
            const QImage shown = view->viewport()->grab(view->visualRect(row)).toImage();
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor pixel = shown.pixelColor(x, y);
                    if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90)
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(!reddish("arm.png"));
        StatusTips statusTips(view->parent());
        const QList<std::pair<QString, QString>> refused{
            {"scan.tif", "it is a TIFF picture, a format this program does not read"},
            {"photo.webp", "it is a WebP picture, a format this program does not read"},
            {"screen.gif", "too large to load (16000x16000, 977 MB at 4 bytes a pixel"}};
        for (const auto& [name, why] : refused) {
            const QModelIndex row = palette.row(folder.path + name);
            QVERIFY2(reddish(name), qPrintable(name));
            const QPoint at = palette.centre(row);
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
            QTRY_VERIFY2(QToolTip::text().startsWith("Not read: " + why), qPrintable(QToolTip::text()));
            QTest::mouseMove(view->viewport(), at);
            QTRY_VERIFY(!statusTips.tips.isEmpty() && statusTips.tips.last() == QToolTip::text());
            QCOMPARE(row.data(Qt::ForegroundRole).value<QBrush>().color(),
                     view->palette().color(QPalette::Disabled, QPalette::Text));
        }
        const QPoint at = palette.centre(palette.row(folder.path + "scan.tif"));
        const CapturedDrag drag = captureDrag(view, [&]() {
            QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ViewMouse::send(view->viewport(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton,
                            Qt::NoModifier);
        });
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 0));
        QVERIFY(!drag.started);
        QVERIFY(!palette.document.fixture.document.file(QStringLiteral("scan.tif"), false));
    }

    // A refused picture replaced while it is checked again, then replaced by a good picture:
    // the verdict on the file as it was is dropped, the row shows the good picture plainly.
    void replacedWhileCheckedShowsTheLatestVerdict()
    {
        ProjectFolder folder;
        const QString path = folder.path + "pic.png";
        folder.text("pic.png", tiffBytes());
        std::atomic<int> checks{0};
        std::atomic<bool> held{false};
        QSemaphore letGo;
        QSemaphore secondDone;
        // The second check is held once it judged the file; the third waits until the
        // second's verdict is on its way.
        FileViewChecker::setCheck([&](const QString& checked, QString* refusal) {
            const int number = checked == path ? ++checks : 0;
            if (number == 3)
                secondDone.tryAcquire(1, 10000);
            const bool accepted = ImageLimits::acceptable(checked, refusal);
            if (number == 2) {
                held = true;
                letGo.tryAcquire(1, 10000);
                secondDone.release();
            }
            return accepted;
        });
        const auto restore = qScopeGuard([]() { FileViewChecker::setCheck(nullptr); });
        Palette palette(folder);
        KelvaneFileModel* files = palette.view()->model();
        const auto tip = [&]() { return palette.row(path).data(Qt::ToolTipRole).toString(); };
        QTRY_VERIFY_WITH_TIMEOUT(tip().contains("TIFF"), 10000);

        QSignalSpy listed(files, &QFileSystemModel::directoryLoaded);
        replaceWhole(path, tiffBytes());
        QTRY_VERIFY_WITH_TIMEOUT(held, 10000);
        const int listings = listed.size();
        replaceWhole(path, tinyPng());
        QTRY_VERIFY_WITH_TIMEOUT(listed.size() > listings, 10000);
        QTRY_VERIFY(checks == 3);
        letGo.release();
        QTRY_VERIFY(palette.view()->fileChecker()->idle());
        QTRY_COMPARE(palette.shownNames(folder.path), QStringList{"pic.png"});
        const auto iconColour = [&]() {
            const QImage icon = palette.row(path).data(Qt::DecorationRole).value<QIcon>().pixmap(50, 50).toImage();
            return icon.isNull() ? QColor() : QColor(icon.pixel(icon.width() / 2, icon.height() / 2));
        };
        QTRY_COMPARE(iconColour(), QColor(Qt::green));
        QCOMPARE(tip(), QString());
        QVERIFY(!palette.row(path).data(Qt::ForegroundRole).isValid());
    }

    void dragWritesTheImageFilePayload_data()
    {
        QTest::addColumn<int>("combo");
        QTest::addColumn<double>("pivotX");
        QTest::addColumn<double>("pivotY");
        QTest::addColumn<bool>("sprite");
        QTest::newRow("sprites") << 0 << 0.25 << 0.75 << true;
        QTest::newRow("skins") << 1 << 0.0 << 0.0 << false;
    }
    void dragWritesTheImageFilePayload()
    {
        QFETCH(int, combo);
        QFETCH(double, pivotX);
        QFETCH(double, pivotY);
        QFETCH(bool, sprite);
        ProjectFolder folder;
        folder.image("arm.png", 40, 20);
        Palette palette(folder);
        File* arm = palette.document.fixture.document.file(QStringLiteral("arm.png"), true);
        arm->setPivotPoint(0.25, 0.75);
        palette.dock.ui.newItemsAsCombo->setCurrentIndex(combo);
        const QPoint at = palette.centre(palette.row(folder.path + "arm.png"));
        const CapturedDrag drag = captureDrag(palette.view(), [&]() {
            QTest::mousePress(palette.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ViewMouse::send(palette.view()->viewport(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton,
                            Qt::LeftButton, Qt::NoModifier);
        });
        QVERIFY(drag.started);
        QCOMPARE(drag.formats, QStringList({"imageFile"}));
        QCOMPARE(drag.bytes.size(), 25);
        const ImageFilePayload payload(drag.bytes);
        QCOMPARE(payload.folderId, arm->parentFolder()->id());
        QCOMPARE(payload.fileId, arm->id());
        QCOMPARE(payload.pivotX, pivotX);
        QCOMPARE(payload.pivotY, pivotY);
        QCOMPARE(payload.sprite, sprite);
        QCOMPARE(drag.hotSpot, QPoint(10, 15));
        QTRY_VERIFY(!palette.view()->dragPicture->label);
    }

    // The button let go (as far as the window knows) before the list saw the move that would
    // start the drag: no drag is left waiting for a release that came, and the user is told.
    void letGoBeforeTheDragBeganIsTold()
    {
        ProjectFolder folder;
        folder.image("arm.png", 40, 20);
        Palette palette(folder);
        FileView* view = palette.view();
        QWidget* shownIn = view->window ? view->window : static_cast<QWidget*>(view)->window();
        StatusTips statusTips(shownIn);
        const QPoint at = palette.centre(palette.row(folder.path + "arm.png"));
        const auto restore = qScopeGuard([]() { InputState::clear(); });
        const CapturedDrag drag = captureDrag(view, [&]() {
            QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            InputState::setMouseButtons(Qt::NoButton);
            ViewMouse::send(view->viewport(), QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton, Qt::LeftButton,
                            Qt::NoModifier);
        });
        QVERIFY(!drag.started);
        QVERIFY(!view->dragPicture->label);
        QVERIFY2(!statusTips.tips.filter("let go before its drag began").isEmpty(),
                 qPrintable(statusTips.tips.join(" | ")));
    }

    // Shown with the clutter, a picture over the image limits starts no drag and is not
    // decoded for one, nor added to the project.
    void refusedPictureStartsNoDrag()
    {
        ProjectFolder folder;
        folder.text("huge.png", PngBytes::blank(16384, 16384, 0, 1));
        KelvaneSettings::dontHideClutter = true;
        const auto restore = qScopeGuard([]() { KelvaneSettings::dontHideClutter = false; });
        Palette palette(folder);
        const QPoint at = palette.centre(palette.row(folder.path + "huge.png"));
        const PeakMemory peak;
        const CapturedDrag drag = captureDrag(palette.view(), [&]() {
            QTest::mousePress(palette.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ViewMouse::send(palette.view()->viewport(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton,
                            Qt::LeftButton, Qt::NoModifier);
        });
        QTest::mouseRelease(palette.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 0));
        QVERIFY(!drag.started);
        QVERIFY(!palette.document.fixture.document.file(QStringLiteral("huge.png"), false));
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < 256 * 1024, qPrintable(QStringLiteral("%1 MB").arg(peak.growthKb() / 1024)));
    }

    // Copy on one image, paste on three: one step, undone whole.
    void pastingAPivotIsOneStep()
    {
        ProjectFolder folder;
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
            folder.image(QString::fromLatin1(name), 10, 10);
        Palette palette(folder);
        KelxData& document = palette.document.fixture.document;
        document.file(QStringLiteral("a.png"), true)->setPivotPoint(0.25, 0.75);
        document.file(QStringLiteral("b.png"), true)->setPivotPoint(0.5, 0.5);
        palette.click(palette.row(folder.path + "a.png"));
        QTest::mouseClick(palette.dock.ui.copyPivotButton, Qt::LeftButton);
        palette.click(palette.row(folder.path + "b.png"));
        palette.click(palette.row(folder.path + "c.png"), Qt::LeftButton, Qt::ControlModifier);
        palette.click(palette.row(folder.path + "d.png"), Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(palette.dock.ui.pastePivotButton, Qt::LeftButton);
        QTRY_COMPARE(palette.document.undoTexts(), QStringList({"pasted file pivot points"}));
        for (const char* name : {"b.png", "c.png", "d.png"}) {
            File* file = document.file(QString::fromLatin1(name), false);
            QVERIFY(file);
            QCOMPARE(QPointF(file->defaultPivotX(), file->defaultPivotY()), QPointF(0.25, 0.75));
        }
        palette.document.stack.undo();
        QCOMPARE(document.file(QStringLiteral("b.png"), false)->defaultPivotX(), 0.5);
        QCOMPARE(document.file(QStringLiteral("b.png"), false)->defaultPivotY(), 0.5);
        // Entries the paste made keep the pivot a new entry starts with.
        for (const char* name : {"c.png", "d.png"}) {
            File* file = document.file(QString::fromLatin1(name), false);
            QCOMPARE(QPointF(file->defaultPivotX(), file->defaultPivotY()), QPointF(0, 0));
        }
        QCOMPARE(document.file(QStringLiteral("a.png"), false)->defaultPivotX(), 0.25);
    }

    // A right-clicked sound becomes a sound object keyed now, named apart from a taken name.
    void rightClickedSoundTakesAFreeName()
    {
        FakeSoundPlayers players;
        ProjectFolder folder;
        folder.text("step.wav", "RIFF");
        Palette palette(folder);
        palette.document.fixture.addObject(QStringLiteral("step"), BoneObjectType);
        palette.click(palette.row(folder.path + "step.wav"), Qt::RightButton);
        Entity* entity = palette.document.fixture.entity;
        Object* sound = entity->objectFromName(QStringLiteral("step_000"));
        QVERIFY(sound);
        QVERIFY(sound->isSound());
        QCOMPARE(palette.document.undoTexts(), QStringList({"added sound step.wav"}));
        QVERIFY(!palette.view()->lastMenu());
        palette.document.stack.undo();
        QVERIFY(!entity->objectFromName(QStringLiteral("step_000")));
        QVERIFY(entity->objectFromName(QStringLiteral("step")));
    }

    // The preview plays the file itself, whatever its name holds.
    void soundPreviewUrlKeepsSpecialCharacters()
    {
        FakeSoundPlayers players;
        ProjectFolder folder;
        folder.text("a#b?c%d.wav", "RIFF");
        Palette palette(folder);
        palette.click(palette.row(folder.path + "a#b?c%d.wav"));
        FakeSoundPlayer* player = static_cast<FakeSoundPlayer*>(palette.view()->mediaPlayer);
        QVERIFY(player);
        QCOMPARE(player->loads.size(), 1);
        QCOMPARE(player->loads.first().toLocalFile(), folder.path + "a#b?c%d.wav");
        QCOMPARE(player->plays, 1);
    }

    // In the character-map editor a right click hands the row over; drags and menus are off.
    void characterMapEditorGetsRightClickedRows()
    {
        ProjectFolder folder;
        folder.image("arm.png", 8, 8);
        folder.image("parts/leg.png", 8, 8);
        Palette palette(folder);
        RecordingTarget target;
        palette.view()->createCharacterMapDialog = &target;
        palette.click(palette.row(folder.path + "arm.png"), Qt::RightButton);
        palette.click(palette.row(folder.path + "parts"), Qt::RightButton);
        QCOMPARE(target.received, QStringList({"arm.png", "parts (folder)"}));
        QVERIFY(!palette.view()->lastMenu());
        const QPoint at = palette.centre(palette.row(folder.path + "arm.png"));
        const CapturedDrag drag = captureDrag(palette.view(), [&]() {
            QTest::mousePress(palette.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ViewMouse::send(palette.view()->viewport(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton,
                            Qt::LeftButton, Qt::NoModifier);
        });
        QVERIFY(!drag.started);
        QVERIFY(palette.document.undoTexts().isEmpty());
    }

    // Right-clicking an image with images selected offers the import; a sound in the
    // selection takes the entry away.
    void menuOffersImportOnlyForImages()
    {
        ProjectFolder folder;
        folder.image("a.png", 8, 8);
        folder.image("b.png", 8, 8);
        folder.text("step.wav", "RIFF");
        Palette palette(folder);
        palette.click(palette.row(folder.path + "a.png"));
        palette.click(palette.row(folder.path + "b.png"), Qt::LeftButton, Qt::ControlModifier);
        palette.click(palette.row(folder.path + "a.png"), Qt::RightButton);
        QMenu* menu = palette.view()->lastMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"import selected images as new object"}));
        menu->close();
        FakeSoundPlayers players;
        palette.click(palette.row(folder.path + "step.wav"), Qt::LeftButton, Qt::ControlModifier);
        palette.click(palette.row(folder.path + "a.png"), Qt::RightButton);
        QVERIFY(palette.view()->lastMenu());
        QVERIFY(palette.view()->lastMenu()->actions().isEmpty());
        palette.view()->lastMenu()->close();
        QTRY_VERIFY(!palette.view()->lastMenu());
    }

    void wheelZoomIsSharedAndBounded_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("expected");
        QTest::newRow("one up") << 50 << 1 << 58;
        QTest::newRow("at the top") << 200 << 1 << 200;
        QTest::newRow("down to the floor") << 20 << -1 << 16;
    }
    void wheelZoomIsSharedAndBounded()
    {
        QFETCH(int, start);
        QFETCH(int, notches);
        QFETCH(int, expected);
        ProjectFolder folder;
        folder.image("a.png", 8, 8);
        Palette palette(folder);
        SpriteSheetListView* frames = palette.dock.ui.spriteAndSpriteSheetWidget->ui.spriteSheetView;
        palette.view()->setZoom(start);
        const QPoint at(5, 5);
        QWheelEvent wheel(at, palette.view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(palette.view()->viewport(), &wheel);
        QCOMPARE(palette.view()->zoom, expected);
        QCOMPARE(palette.view()->iconSize(), QSize(expected, expected));
        QCOMPARE(frames->zoom, expected);
    }
};

QTEST_MAIN(TestFileView)
#include "tst_fileview.moc"
