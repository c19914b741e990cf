#include <QtTest>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QMutex>
#include <QRegularExpression>
#include <QPushButton>
#include <QtEndian>

#include "canvas/entityinstance.h"
#include "charmapfixture.h"
#include "charmaps/ui/palettedialog.h"
#include "charmaps/ui/paletteview.h"
#include "charmaps/ui/paletteviewiconprovider.h"
#include "document/longjob.h"
#include "model/animation.h"
#include "support/bytesread.h"
#include "support/scriptedprompts.h"

namespace {

QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xffffffffu;
    for (const char byte : body) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(~crc, tail.data());
    return out + body + tail;
}

// An indexed PNG whose header claims width x height; only its first rows have data.
QByteArray indexedHeader(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;
    header[9] = 3;
    const QByteArray palette("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9);
    const QByteArray rows = qCompress(QByteArray(4 * (width + 1), '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("PLTE", palette)
        + chunk("IDAT", rows) + chunk("IEND", QByteArray());
}

// "_palettes/": two palettes at the top, and "skin" with a template, two palettes,
// a truecolour picture and a background; a background at the top as well.
struct PaletteProject : CharMapProject
{
    PaletteProject()
    {
        const QString palettes = folder.path + "_palettes/";
        writeIndexed(palettes + "red.png", {qRgb(255, 0, 0), qRgb(0, 0, 200)});
        writeIndexed(palettes + "blue.png", {qRgb(0, 0, 255), qRgb(0, 0, 200)});
        QImage pattern(3, 1, QImage::Format_Indexed8);
        pattern.setColorTable({qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3)});
        for (int x = 0; x < 3; ++x)
            pattern.setPixel(x, 0, 2 - x);
        QDir().mkpath(palettes + "skin");
        QVERIFY(pattern.save(palettes + "skin/_replacementImage.png"));
        writeIndexed(palettes + "skin/tan.png", {qRgb(210, 160, 120), qRgb(90, 60, 40), qRgb(10, 10, 10)});
        writeIndexed(palettes + "skin/pale.png", {qRgb(250, 220, 200), qRgb(120, 90, 80), qRgb(20, 20, 20)});
        writeIndexed(palettes + "skin/short.png", {qRgb(1, 2, 3), qRgb(4, 5, 6)});
        folder.image("_palettes/skin/photo.png", 3, 3, Qt::green);
        folder.image("_palettes/skin/_bg.png", 8, 8, Qt::gray);
        folder.image("_palettes/_bg.png", 8, 8, Qt::gray);
    }

    // Opens the window through the dock's button and waits for the top of the folder.
    PaletteDialog* open()
    {
        QTest::mousePress(dock->ui.managePaletteButton, Qt::LeftButton);
        PaletteDialog* dialog = dock->paletteDialog;
        if (!dialog)
            return nullptr;
        view = dialog->ui.treeView;
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        const QModelIndex root = view->rootIndex();
        // The file model lists the folder in the background.
        if (!QTest::qWaitFor([&]() { return view->fileModel()->rowCount(root) >= 4; }, 5000))
            return nullptr;
        return dialog;
    }
    QModelIndex entry(const QString& name) const
    {
        return view->fileModel()->index(folder.path + "_palettes/" + name);
    }
    void expandSkin()
    {
        const QModelIndex skin = entry("skin");
        view->expand(skin);
        QTRY_VERIFY_WITH_TIMEOUT(view->fileModel()->rowCount(skin) >= 6, 5000);
        QCoreApplication::processEvents();
    }
    void click(const QString& name)
    {
        const QModelIndex index = entry(name);
        QVERIFY2(index.isValid(), qPrintable(name));
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }
    bool hidden(const QString& name) const
    {
        const QModelIndex index = entry(name);
        return view->isRowHidden(index.row(), index.parent());
    }

    PaletteView* view = nullptr;
};

// Adds count indexed pictures of side x side under "many/" to the project.
void addManyPictures(PaletteProject& p, int count, int side)
{
    QImage picture(side, side, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 200)});
    picture.fill(1);
    QDir().mkpath(p.folder.path + "many");
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("many/%1.png").arg(i);
        QVERIFY(picture.save(p.folder.path + name));
        File* file = p.document().file(name, true);
        QVERIFY(file);
        file->setPixmap(QPixmap::fromImage(picture));
    }
}

QRgb corner(File* file)
{
    // Index 1, the first colour a palette changes.
    return file->pixmap().toImage().pixel(1, 0);
}

}

// Counts, from every thread, the warnings that match a pattern, keeping them out of the
// test's log while it lives.
class RefusalCount
{
public:
    explicit RefusalCount(const QRegularExpression& pattern)
    {
        QMutexLocker locked(&lock());
        matching() = pattern;
        found() = 0;
        previous() = qInstallMessageHandler(&handle);
    }
    ~RefusalCount() { qInstallMessageHandler(previous()); }
    RefusalCount(const RefusalCount&) = delete;
    RefusalCount& operator=(const RefusalCount&) = delete;

    int count() const
    {
        QMutexLocker locked(&lock());
        return found();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            QMutexLocker locked(&lock());
            if (type == QtWarningMsg && matching().match(text).hasMatch()) {
                ++found();
                return;
            }
        }
        if (QtMessageHandler next = previous())
            next(type, context, text);
    }
    static QMutex& lock()
    {
        static QMutex mutex;
        return mutex;
    }
    static QRegularExpression& matching()
    {
        static QRegularExpression pattern;
        return pattern;
    }
    static int& found()
    {
        static int counted = 0;
        return counted;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

class TestPaletteDialog : public QObject
{
    Q_OBJECT

private slots:
    // Clicks toggle rows without modifiers; folders stay unselected; top files combine in
    // click order; a sub-folder keeps one choice. Cancel gives back the opening list.
    void selection()
    {
        PaletteProject p;
        p.entity()->paletteSwaps = QStringList{"blue.png"};
        PaletteDialog* dialog = p.open();
        QVERIFY(dialog);
        QTRY_VERIFY(p.view->selectionModel()->isSelected(p.entry("blue.png")));
        p.expandSkin();
        QVERIFY(p.hidden("_bg.png"));
        QVERIFY(p.hidden("skin/_bg.png"));

        p.click("skin");
        QVERIFY(!p.view->selectionModel()->isSelected(p.entry("skin")));
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"blue.png"});
        p.click("red.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList({"blue.png", "red.png"}));
        p.click("skin/tan.png");
        p.click("skin/pale.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList({"blue.png", "red.png", "skin/pale.png"}));
        p.click("blue.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList({"red.png", "skin/pale.png"}));
        QVERIFY(p.document().paletteChanges.contains(QStringLiteral("skin/tan.png")));

        QPointer<PaletteDialog> closing(dialog);
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QTRY_VERIFY(!closing);
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"blue.png"});
        QVERIFY(!p.dock->paletteDialog);
    }

    // OK recolours every picture of the project in slices from the window's loop: a
    // zero timer armed at the first file fires before the last; Cancel then puts back
    // the pictures the files had.
    void okRecoloursInSlices_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("cancelled") << true;
    }
    void okRecoloursInSlices()
    {
        QFETCH(bool, cancel);
        PaletteProject p;
        addManyPictures(p, 60, 256);
        writeIndexed(p.folder.path + "_palettes/green.png", {qRgb(1, 1, 1), qRgb(0, 255, 0)});
        const QRgb original = qRgb(0, 0, 200);
        QCOMPARE(corner(p.file("body/leg.png")), original);
        PaletteDialog* dialog = p.open();
        QVERIFY(dialog);
        p.click("green.png");
        QSignalSpy told(&p.document(), &KelxData::sceneChanged);

        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(LongJob::running().size(), 1);
        QPointer<LongJob> job = LongJob::running().first();
        QSignalSpy ended(job.data(), &LongJob::ended);
        bool armed = false;
        bool fired = false;
        bool firedBeforeEnd = false;
        connect(job.data(), &LongJob::progressed, this, [&](int value, int) {
            if (armed || value < 1)
                return;
            armed = true;
            QTimer::singleShot(0, this, [&]() { fired = true; });
            if (cancel)
                job->cancel();
        });
        connect(job.data(), &LongJob::ended, this, [&]() { firedBeforeEnd = fired; });
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), cancel ? LongJob::Cancelled : LongJob::Succeeded);
        QTRY_VERIFY(!job);
        QVERIFY(LongJob::running().isEmpty());
        if (!cancel)
            QVERIFY(firedBeforeEnd);
        QCOMPARE(told.size(), 1);
        // The canvas's own sprites took the palette already in the window's preview.
        QCOMPARE(corner(p.file("body/leg.png")), qRgb(0, 255, 0));
        const QRgb expected = cancel ? original : qRgb(0, 255, 0);
        for (int i = 0; i < 60; ++i)
            QCOMPARE(corner(p.document().file(QStringLiteral("many/%1.png").arg(i), false)), expected);
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"green.png"});
    }

    // The window writes to the entity current when it opened; OK keeps the choice.
    void remembersEntity()
    {
        PaletteProject p;
        Entity* second = new Entity;
        p.document().appendEntity(second, -1);
        Animation* walk = new Animation(QStringLiteral("walk"), false);
        second->appendAnimation(walk);
        PaletteDialog* dialog = p.open();
        QVERIFY(dialog);
        p.main->instance->setup(second, walk, nullptr);
        p.click("red.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"red.png"});
        QCOMPARE(second->paletteSwaps, QStringList());
        QPointer<PaletteDialog> closing(dialog);
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!closing);
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"red.png"});
        p.main->instance->setup(p.entity(), p.main->fixture.animation, nullptr);
    }

    // Listing a sub-folder gives its indexed palettes the template's pixels in their own
    // colours; the template, the background, truecolour pictures and palettes too short
    // for the template stay as they were.
    void templateRewrite()
    {
        PaletteProject p;
        const QString skin = p.folder.path + "_palettes/skin/";
        QHash<QString, QByteArray> before;
        for (const char* name : {"_replacementImage.png", "photo.png", "_bg.png", "short.png"})
            before.insert(QString::fromLatin1(name), bytes(skin + name));
        const QImage tanBefore(skin + "tan.png");
        QVERIFY(p.open());
        p.expandSkin();
        const QImage pattern(skin + "_replacementImage.png");
        QTRY_VERIFY(QImage(skin + "tan.png").size() == pattern.size());
        for (const char* name : {"tan.png", "pale.png"}) {
            const QImage rewritten(skin + name);
            QCOMPARE(rewritten.format(), QImage::Format_Indexed8);
            QCOMPARE(rewritten.size(), QSize(3, 1));
            for (int x = 0; x < 3; ++x)
                QCOMPARE(rewritten.pixelIndex(x, 0), 2 - x);
        }
        QCOMPARE(QImage(skin + "tan.png").colorTable(), tanBefore.colorTable());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(bytes(skin + it.key()), it.value());
        p.dock->paletteDialog->close();
    }

    // Without "_palettes/" the list is empty, not the file system.
    void noPaletteFolder()
    {
        CharMapProject p;
        QTest::mousePress(p.dock->ui.managePaletteButton, Qt::LeftButton);
        PaletteDialog* dialog = p.dock->paletteDialog;
        QVERIFY(dialog);
        QVERIFY(!dialog->ui.treeView->hasPaletteFolder());
        QCOMPARE(dialog->ui.treeView->QTreeView::model()->rowCount(dialog->ui.treeView->rootIndex()), 0);
        dialog->close();
    }

    // A palette file reached through a link, or in a sub-folder that is a link,
    // leads out of the project: opening the window leaves it as it was and says so.
    void linksOutOfTheProject_data()
    {
        QTest::addColumn<bool>("linkedFolder");
        QTest::newRow("linked sub-folder") << true;
        QTest::newRow("linked file") << false;
    }
    void linksOutOfTheProject()
    {
        QFETCH(bool, linkedFolder);
        PaletteProject p;
        ScriptedPrompts prompts;
        QTemporaryDir outside;
        const QString target = outside.path() + "/tan.png";
        writeIndexed(target, {qRgb(9, 9, 9), qRgb(8, 8, 8), qRgb(7, 7, 7)});
        const QString palettes = p.folder.path + "_palettes/";
        QString shown;
        if (linkedFolder) {
            QVERIFY(QFile::copy(palettes + "skin/_replacementImage.png", outside.path() + "/_replacementImage.png"));
            QVERIFY(QFile::link(outside.path(), palettes + "linked"));
            shown = "linked/tan.png";
        } else {
            QVERIFY(QFile::link(target, palettes + "skin/out.png"));
            shown = "skin/out.png";
        }
        const QByteArray before = bytes(target);

        QVERIFY(p.open());
        p.expandSkin();
        if (linkedFolder) {
            const QModelIndex linked = p.entry("linked");
            p.view->expand(linked);
            QTRY_VERIFY_WITH_TIMEOUT(p.view->fileModel()->rowCount(linked) >= 2, 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!prompts.warnings.isEmpty() || bytes(target) != before, 5000);
        QCOMPARE(bytes(target), before);
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY(prompts.warnings.first().startsWith("Palette previews not saved|"));
        QVERIFY(prompts.warnings.first().contains(shown));
        // The palettes inside the project are still rewritten.
        QCOMPARE(QImage(palettes + "skin/tan.png").size(), QSize(3, 1));
        p.dock->paletteDialog->close();
    }

    // Previews are thumbnails made once their rows show: a large picture is held at most
    // at the largest zoom; a picture over its folder's background shows the background's
    // size with the picture stretched over it.
    void previewsAreThumbnails()
    {
        PaletteProject p;
        p.folder.image("_palettes/large/big.png", 1024, 512, Qt::blue);
        QVERIFY(p.open());
        p.expandSkin();
        const QModelIndex large = p.entry("large");
        p.view->expand(large);
        QTRY_VERIFY_WITH_TIMEOUT(p.view->fileModel()->rowCount(large) == 1, 5000);
        const auto icon = [&p](const QString& name) {
            const QModelIndex index = p.entry(name);
            p.view->scrollTo(index);
            return index.data(Qt::DecorationRole).value<QIcon>();
        };
        QTRY_COMPARE(icon("large/big.png").availableSizes(), QList<QSize>{QSize(200, 100)});
        QCOMPARE(icon("large/big.png").pixmap(200, 100).toImage().pixelColor(100, 50), QColor(Qt::blue));
        QTRY_COMPARE(icon("skin/photo.png").availableSizes(), QList<QSize>{QSize(8, 8)});
        const QImage photo = icon("skin/photo.png").pixmap(8, 8).toImage();
        QCOMPARE(photo.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(photo.pixelColor(7, 7), QColor(Qt::green));
        p.dock->paletteDialog->close();
    }

    // The file model asks for every file's icon on the window's thread each time it lists
    // the folder: a listing of many pictures reads none of them there.
    void listingReadsNoPictureOnTheWindowThread()
    {
        PaletteProject p;
        QImage noise(64, 64, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xff000000u);
        }
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(noise.save(&buffer, "PNG"));
        QVERIFY(png.size() > 4096);
        const int count = 300;
        for (int i = 0; i < count; ++i)
            p.folder.text(QStringLiteral("_palettes/many/%1.png").arg(i), png);
        QVERIFY(p.open());
        const QModelIndex many = p.entry("many");
        p.view->expand(many);
        QTRY_COMPARE_WITH_TIMEOUT(p.view->fileModel()->rowCount(many), count, 10000);

        // A file arrives: the folder is listed again, every file's icon asked for anew.
        QSignalSpy listed(p.view->fileModel(), &QFileSystemModel::directoryLoaded);
        const qint64 thread = currentThreadId();
        const qint64 before = bytesReadByThread(thread);
        QVERIFY(before >= 0);
        QTemporaryDir aside;
        QFile late(aside.path() + "/late.png");
        QVERIFY(late.open(QIODevice::WriteOnly));
        late.write(png);
        late.close();
        QVERIFY(QFile::rename(late.fileName(), p.folder.path + "_palettes/many/late.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(p.view->fileModel()->rowCount(many), count + 1, 10000);
        const qint64 read = bytesReadByThread(thread) - before;
        QVERIFY2(read < 64 * 1024, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
        p.dock->paletteDialog->close();
    }

    // A palette image over the image limits is neither decoded for its icon nor
    // rewritten from its sub-folder's template; the refusal names its size.
    void oversizedPalettes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("size");
        QImage wide(16385, 1, QImage::Format_Indexed8);
        wide.setColorTable({qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3), qRgb(4, 4, 4)});
        wide.fill(1);
        QByteArray widePng;
        QBuffer buffer(&widePng);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(wide.save(&buffer, "PNG"));
        QTest::newRow("side too long") << widePng << "16385x1";
        QTest::newRow("16000 x 16000 in a small file") << indexedHeader(16000, 16000) << "16000x16000";
    }
    void oversizedPalettes()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, size);
        PaletteProject p;
        const QString path = p.folder.path + "_palettes/skin/huge.png";
        p.folder.text("_palettes/skin/huge.png", content);
        const QRegularExpression refusal("Image refused, too large to load \\(" + size + ",.*huge\\.png");

        // Without a background the icon would be the picture itself.
        QTemporaryDir alone;
        QFile lone(alone.path() + "/huge.png");
        QVERIFY(lone.open(QIODevice::WriteOnly));
        lone.write(content);
        lone.close();
        // The refusals come from the window's thread and from thumbnail workers at once: they are
        // counted under a lock (QtTest's list of ignored messages is not safe across threads).
        const RefusalCount refusals(refusal);
        QVERIFY(PaletteViewIconProvider::preview(lone.fileName()).isNull());
        QCOMPARE(refusals.count(), 1);

        QVERIFY(p.open());
        p.expandSkin();
        QTRY_COMPARE_WITH_TIMEOUT(QImage(p.folder.path + "_palettes/skin/tan.png").size(), QSize(3, 1), 5000);
        QTRY_VERIFY(refusals.count() >= 3);
        QCOMPARE(bytes(path), content);
        // Its row, once shown, keeps the small icon.
        const QModelIndex huge = p.entry("skin/huge.png");
        p.view->scrollTo(huge);
        QTRY_VERIFY_WITH_TIMEOUT(p.view->fileModel()->data(huge, Qt::DecorationRole).value<QIcon>().availableSizes()
                                     == QList<QSize>{QSize(16, 16)},
                                 5000);
        p.dock->paletteDialog->close();
    }
};

QTEST_MAIN(TestPaletteDialog)
#include "tst_palettedialog.moc"
