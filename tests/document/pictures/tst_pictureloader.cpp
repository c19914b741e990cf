#include <QtTest>

#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>

#include <sched.h>

#include <cstdio>
#include <map>
#include <thread>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/judgedstream.h"
#include "document/pictures/pictureloader.h"
#include "support/blankpictures.h"
#include "support/fakeclock.h"
#include "support/fifoguard.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "support/projectfolderfixture.h"
#include "support/scriptedprompts.h"
#include "support/spritesproject.h"
#include "support/testsupport.h"

namespace {

// A project of one entity whose sprites each show one of names, in folder "pics".
QByteArray projectShowing(const QStringList& names)
{
    QVector<QPair<QString, QSize>> files;
    for (const QString& name : names)
        files << qMakePair(QStringLiteral("pics/") + name, QSize(4, 3));
    return spritesProject(QStringLiteral("pics"), files);
}

// What a picture draws over opaque white.
QImage drawnOverWhite(const QPixmap& picture)
{
    QImage canvas(picture.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawPixmap(0, 0, picture);
    painter.end();
    return canvas;
}

QImage drawnOverWhite(const QImage& picture)
{
    return drawnOverWhite(QPixmap::fromImage(picture));
}

// A folder "pics" of the document holding one file of each name.
QVector<File*> filesIn(KelxData& document, const QStringList& names)
{
    Folder* folder = new Folder(QStringLiteral("pics"));
    document.appendFolder(folder);
    QVector<File*> files;
    for (const QString& name : names) {
        File* file = new File(QStringLiteral("pics/") + name);
        folder->appendFile(file);
        files << file;
    }
    return files;
}

// Decodes that wait at a gate the test opens, one pass a permit; bounded, so that a test that
// never opens it fails rather than hangs.
struct GatedDecodes
{
    GatedDecodes()
    {
        PictureLoader::setDecoder([this](const QString& path, QString*, const std::atomic<bool>* cancelled) {
            entered.release();
            for (int wait = 0; wait < 3000 && !gate.tryAcquire(1, 10); ++wait) {
                if (cancelled->load())
                    return QImage();
            }
            return QImage(path);
        });
    }
    ~GatedDecodes() { PictureLoader::setDecoder(PictureLoader::Decoder()); }

    QSemaphore entered;
    QSemaphore gate;
};

// A 24-bit bitmap of the size and colour, as its own bytes: decoded from the file held in
// memory, its decode sets aside more than the picture it keeps.
QByteArray bitmap(const QSize& size, QRgb colour)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ProjectFolderFixture::solid(size.width(), size.height(), colour).convertToFormat(QImage::Format_RGB32).save(&buffer,
                                                                                                             "BMP");
    return bytes;
}

// The file written anew beside its name and put in its place: a decode that opened the old one
// still reads it whole.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    const QString fresh = path + QStringLiteral(".new");
    TestSupport::writeFileBytes(fresh, bytes);
    QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
}

// Waits, without handing anything on, until the image budget holds reserved bytes set aside;
// false if it never does.
bool reservedBecomes(qint64 reserved)
{
    for (int wait = 0; wait < 2000; ++wait) {
        if (ImageBudget::reserved() == reserved)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// A bitmap's headers claiming width x height at bits a pixel (with a grey palette at 8 bits or
// fewer), its pixels starting at start (right after the headers where 0), then data bytes.
QByteArray bitmapClaiming(qint32 width, qint32 height, int bits, int data, quint32 start = 0)
{
    const int palette = bits <= 8 ? (1 << bits) * 4 : 0;
    // The headers in a buffer of their own, which the Release build's checks can see.
    char headers[54] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + palette + data), headers + 2);
    qToLittleEndian<quint32>(start ? start : quint32(54 + palette), headers + 10);
    qToLittleEndian<quint32>(40, headers + 14);
    qToLittleEndian<qint32>(width, headers + 18);
    qToLittleEndian<qint32>(height, headers + 22);
    qToLittleEndian<quint16>(1, headers + 26);
    qToLittleEndian<quint16>(quint16(bits), headers + 28);
    QByteArray bytes(headers, sizeof headers);
    for (int i = 0; i < palette / 4; ++i) {
        const char grey = char(i * 255 / qMax(1, palette / 4 - 1));
        bytes += QByteArray(3, grey) + '\0';
    }
    bytes += QByteArray(data, '\x40');
    return bytes;
}

// An icon's bitmap picture: its header (the height counting the mask) claiming width x height at
// 32 bits, then data bytes.
QByteArray iconBitmapClaiming(qint32 width, qint32 height, int data)
{
    QByteArray bytes(40, '\0');
    qToLittleEndian<quint32>(40, bytes.data());
    qToLittleEndian<qint32>(width, bytes.data() + 4);
    qToLittleEndian<qint32>(height * 2, bytes.data() + 8);
    qToLittleEndian<quint16>(1, bytes.data() + 12);
    qToLittleEndian<quint16>(32, bytes.data() + 14);
    return bytes + QByteArray(data, '\x40');
}

// What is done to a picture's file before or while it is read.
enum Meddling {
    Untouched,
    // A pipe in its place.
    Piped,
    // Bytes added to its end at its first read.
    GrownWhileRead,
    // Its header rewritten in place, to a larger size, at its first read.
    RewrittenWhileRead,
    // Its name given to another picture at its first read: the open file stays as judged.
    SwappedWhileRead
};

// The file the read hook meddles with, how, and whether it has.
QString meddledPath;
Meddling meddling = Untouched;
std::atomic<bool> meddled{false};

void meddleAtFirstRead(qint64, qint64)
{
    if (meddling == Untouched || meddled.exchange(true))
        return;
    QFile file(meddledPath);
    switch (meddling) {
    case GrownWhileRead:
        if (file.open(QIODevice::Append))
            file.write(QByteArray(4096, '\0'));
        break;
    case RewrittenWhileRead:
        // A BMP's, a GIF's or a JPEG's width, or that of an icon's first PNG, made far larger.
        if (file.open(QIODevice::ReadWrite)) {
            const QByteArray head = file.read(1024);
            char side[4];
            if (head.startsWith("\xff\xd8")) {
                // The width in the frame header, after its length, precision and height.
                qToBigEndian<quint16>(9000, side);
                file.seek(head.indexOf("\xff\xc0") + 7);
                file.write(side, 2);
            } else if (head.startsWith("BM")) {
                qToLittleEndian<qint32>(9000, side);
                file.seek(18);
                file.write(side, 4);
            } else if (head.startsWith("GIF")) {
                qToLittleEndian<quint16>(9000, side);
                file.seek(6);
                file.write(side, 2);
            } else {
                qToBigEndian<quint32>(9000, side);
                file.seek(6 + 16 + 16);
                file.write(side, 4);
            }
        }
        break;
    case SwappedWhileRead: {
        const QString fresh = meddledPath + QStringLiteral(".new");
        QFile other(fresh);
        if (other.open(QIODevice::WriteOnly))
            other.write(bitmapClaiming(3, 3, 24, 36));
        other.close();
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(meddledPath).constData());
        break;
    }
    case Untouched:
    case Piped:
        break;
    }
}

// The processors of the set given, the first count of them.
cpu_set_t firstOf(const cpu_set_t& set, int count)
{
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&first) < count; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            CPU_SET(cpu, &first);
    }
    return first;
}

}

class TestPictureLoader : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { PictureLoader::setDecoder(PictureLoader::Decoder()); }

    // Each picture is decoded once at the open; reloading decodes again only
    // the file that changed since.
    void decodedOncePerChange()
    {
        ProjectFolderFixture project;
        const QStringList names{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
        const QVector<QRgb> colours{0xffff0000, 0xff00ff00, 0xff0000ff};
        for (int i = 0; i < names.size(); ++i)
            project.writeImage("pics/" + names.at(i), ProjectFolderFixture::solid(4, 3, colours.at(i)));
        project.writeBytes(QStringLiteral("p.kelx"), projectShowing(names));
        KelxData& document = project.document;
        document.clear();

        const int before = PictureLoader::decodesBegun();
        QVERIFY(document.openFile(project.path(QStringLiteral("p.kelx"))));
        QCOMPARE(PictureLoader::decodesBegun() - before, 3);
        for (int i = 0; i < names.size(); ++i) {
            File* file = document.file("pics/" + names.at(i), false);
            QVERIFY(file);
            QCOMPARE(file->pixmap().toImage().pixel(1, 1), colours.at(i));
        }

        document.refreshAllPixmaps();
        QCOMPARE(PictureLoader::decodesBegun() - before, 3);

        project.writeImage(QStringLiteral("pics/b.png"), ProjectFolderFixture::solid(5, 2, 0xff808080));
        document.refreshAllPixmaps();
        QCOMPARE(PictureLoader::decodesBegun() - before, 4);
        File* changed = document.file(QStringLiteral("pics/b.png"), false);
        QCOMPARE(changed->size(), QSize(5, 2));
        QCOMPARE(changed->pixmap().toImage().pixel(1, 1), 0xff808080u);
    }

    // Each picture is held in the smallest format that draws the same, and
    // the image budget counts the bytes it really takes.
    void heldAtItsOwnDepth_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("depth");
        QImage grey(7, 5, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y) {
            for (int x = 0; x < grey.width(); ++x)
                grey.setPixel(x, y, qRgb(x * 30, x * 30, x * 30));
        }
        QImage mono(9, 4, QImage::Format_Mono);
        mono.setColorTable({0xff000000, 0xffffffff});
        mono.fill(0);
        for (int x = 0; x < mono.width(); x += 2)
            mono.setPixel(x, 1, 1);
        QImage alpha(6, 6, QImage::Format_ARGB32);
        alpha.fill(0x80ff4000);
        QImage grey16(7, 5, QImage::Format_Grayscale16);
        for (int y = 0; y < grey16.height(); ++y) {
            quint16* row = reinterpret_cast<quint16*>(grey16.scanLine(y));
            for (int x = 0; x < grey16.width(); ++x)
                row[x] = quint16(x * 9000 + y * 257);
        }
        QTest::newRow("grey") << grey << 8;
        QTest::newRow("16-bit grey") << grey16 << 8;
        QTest::newRow("one bit") << mono << 8;
        QTest::newRow("palette") << ProjectFolderFixture::indexed({0xff102030, 0x80ffffff, 0x00000000}, 5, 3) << 8;
        QTest::newRow("translucent colour") << alpha << 32;
    }
    void heldAtItsOwnDepth()
    {
        QFETCH(QImage, picture);
        QFETCH(int, depth);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("pics/x.png"), picture);
        Folder* folder = new Folder(QStringLiteral("pics"));
        project.document.appendFolder(folder);
        File* file = new File(QStringLiteral("pics/x.png"));
        folder->appendFile(file);

        const qint64 before = ImageBudget::used();
        file->refreshPixmapToFile(QString());
        const QPixmap held = file->pixmap();
        QCOMPARE(held.depth(), depth);
        QCOMPARE(ImageBudget::used() - before, qint64(held.width()) * held.height() * depth / 8);
        const QImage expected = drawnOverWhite(QImage(project.path(QStringLiteral("pics/x.png"))));
        QCOMPARE(drawnOverWhite(held), expected);
    }

    // A picture its header reader refuses is named with why, once the open's
    // pictures are in; an absent one is told among the missing ones.
    void refusedNamedApartFromMissing()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("pics/ok.png"), ProjectFolderFixture::solid(4, 3, 0xff00ff00));
        project.writeImage(QStringLiteral("pics/big.png"), ProjectFolderFixture::solid(16385, 1, 0xff00ff00));
        project.writeBytes(QStringLiteral("p.kelx"),
                           projectShowing({QStringLiteral("ok.png"), QStringLiteral("big.png"),
                                           QStringLiteral("gone.png")}));
        QString reason;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused.*big\\.png"));
        QVERIFY(ImageLimits::readImage(project.path(QStringLiteral("pics/big.png")), false, &reason).isNull());
        QVERIFY(!reason.isEmpty());

        ScriptedPrompts prompts;
        KelvaneSettings::showMessageAboutMissingImages = true;
        KelxData& document = project.document;
        document.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused.*big\\.png"));
        const bool opened = document.openFile(project.path(QStringLiteral("p.kelx")));
        KelvaneSettings::showMessageAboutMissingImages = false;
        QVERIFY(opened);
        QCOMPARE(prompts.missingImageReports, QStringList{project.path(QStringLiteral("pics/gone.png"))});
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY2(prompts.warnings.first().contains(project.path(QStringLiteral("pics/big.png")) + ": " + reason),
                 qPrintable(prompts.warnings.first()));
        QVERIFY(!prompts.warnings.first().contains(QStringLiteral("gone.png")));
        QVERIFY(!prompts.warnings.first().contains(QStringLiteral("ok.png")));
        // The refused picture keeps its recorded size, as a missing one does.
        QCOMPARE(document.file(QStringLiteral("pics/big.png"), false)->placeholderExtent(), QSize(4, 3));
    }

    // Clearing the document while decodes run returns without waiting for
    // them: the queued ones never begin, and what the running ones bring is dropped.
    void clearingCancelsDecodes()
    {
        ProjectFolderFixture project;
        const int count = 4 * QThread::idealThreadCount() + 4;
        for (int i = 0; i < count; ++i)
            project.writeImage(QStringLiteral("pics/%1.png").arg(i), ProjectFolderFixture::solid(2, 2, 0xff000000));
        QSemaphore entered, gate;
        std::atomic<int> cancelSeen{0};
        PictureLoader::setDecoder([&](const QString& path, QString*, const std::atomic<bool>* cancelled) {
            entered.release();
            // Bounded, so that a clear that waited fails rather than hangs.
            for (int wait = 0; wait < 2000 && !gate.tryAcquire(1, 10); ++wait) {
                if (cancelled->load()) {
                    ++cancelSeen;
                    return QImage();
                }
            }
            return QImage(path);
        });
        const int before = PictureLoader::decodesBegun();
        {
            KelxData document(nullptr, QStringLiteral("r10"), nullptr);
            document.setFilePath(project.document.filePath());
            Folder* folder = new Folder(QStringLiteral("pics"));
            document.appendFolder(folder);
            for (int i = 0; i < count; ++i) {
                File* file = new File(QStringLiteral("pics/%1.png").arg(i));
                folder->appendFile(file);
                document.pictureLoader()->request(file);
                QVERIFY(file->picturePending());
            }
            QVERIFY(entered.tryAcquire(1, 20000));

            document.clear();
            QVERIFY(!document.pictureLoader()->busy());
            QCOMPARE(document.folderCount(), 0);
            // The decodes under way see the cancel and end; nothing arrives for the files gone.
        }
        const int begun = PictureLoader::decodesBegun() - before;
        QVERIFY2(begun < count, qPrintable(QString::number(begun)));
        QCOMPARE(cancelSeen.load(), begun);
    }

    // A file changed while its picture is on its way is asked for again, and only the
    // picture of the file as it is now is taken; asked again unchanged, nothing new begins.
    void changedOnItsWayAskedAgain()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("pics/a.png"), ProjectFolderFixture::solid(4, 3, 0xffff0000));
        GatedDecodes decodes;
        KelxData& document = project.document;
        File* file = filesIn(document, {QStringLiteral("a.png")}).first();
        PictureLoader* loader = document.pictureLoader();
        const int before = PictureLoader::decodesBegun();

        loader->request(file);
        QVERIFY(decodes.entered.tryAcquire(1, 20000));
        loader->request(file);
        QCOMPARE(PictureLoader::decodesBegun() - before, 1);

        // Another size, so that the stamp differs whatever the clock's grain.
        project.writeImage(QStringLiteral("pics/a.png"), ProjectFolderFixture::solid(6, 2, 0xff0000ff));
        loader->request(file);
        decodes.gate.release(2);
        loader->waitForAll();
        QCOMPARE(PictureLoader::decodesBegun() - before, 2);
        QVERIFY(!file->picturePending());
        QCOMPARE(file->size(), QSize(6, 2));
        QCOMPARE(file->pixmap().toImage().pixel(1, 1), 0xff0000ffu);
    }

    // A picture goes to the file only while the file waits for that very decode: one that
    // was given another picture meanwhile keeps it.
    void resultOnlyForItsAsker()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("pics/a.png"), ProjectFolderFixture::solid(4, 3, 0xffff0000));
        project.writeImage(QStringLiteral("pics/b.png"), ProjectFolderFixture::solid(4, 3, 0xff00ff00));
        GatedDecodes decodes;
        KelxData& document = project.document;
        const QVector<File*> files = filesIn(document, {QStringLiteral("a.png"), QStringLiteral("b.png")});
        PictureLoader* loader = document.pictureLoader();
        loader->request(files.at(0));
        loader->request(files.at(1));
        QPixmap own(4, 3);
        own.fill(QColor(0, 0, 255));
        files.at(0)->setPixmap(own);
        QSignalSpy arrived(loader, &PictureLoader::allArrived);
        decodes.gate.release(2);
        QVERIFY(arrived.wait(20000));
        QCOMPARE(files.at(0)->pixmap().toImage().pixel(1, 1), 0xff0000ffu);
        QCOMPARE(files.at(1)->pixmap().toImage().pixel(1, 1), 0xff00ff00u);
    }

    // Taking a picture now whose decode a worker has begun waits for that decode, which
    // is neither run again nor lost.
    void takeNowWaitsForTheWorker()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("pics/a.png"), ProjectFolderFixture::solid(4, 3, 0xffff0000));
        GatedDecodes decodes;
        KelxData& document = project.document;
        File* file = filesIn(document, {QStringLiteral("a.png")}).first();
        const int before = PictureLoader::decodesBegun();
        document.pictureLoader()->request(file);
        QVERIFY(decodes.entered.tryAcquire(1, 20000));
        std::thread opener([&decodes]() {
            QThread::msleep(100);
            decodes.gate.release();
        });
        document.pictureLoader()->takeNow(file);
        opener.join();
        QCOMPARE(PictureLoader::decodesBegun() - before, 1);
        QVERIFY(!file->picturePending());
        QCOMPARE(file->pixmap().toImage().pixel(1, 1), 0xffff0000u);
    }

    // Pictures held and decodes under way stay within the image budget together; a picture
    // that finds no room is named as refused for memory, not told as missing nor as damaged.
    void decodesWithinTheBudget()
    {
        ProjectFolderFixture project;
        const QSize side(256, 256);
        const qint64 pictureBytes = qint64(side.width()) * side.height() * 4;
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            names << QStringLiteral("%1.png").arg(i);
            QImage noisy(side, QImage::Format_ARGB32);
            for (int y = 0; y < side.height(); ++y) {
                for (int x = 0; x < side.width(); ++x)
                    noisy.setPixel(x, y, qRgba(x ^ y, i * 40, x, 200));
            }
            project.writeImage(QStringLiteral("pics/") + names.last(), noisy);
        }
        project.writeBytes(QStringLiteral("p.kelx"), projectShowing(names));
        const qint64 limit = ImageBudget::limit();
        const auto restore = qScopeGuard([limit]() { ImageBudget::setLimit(limit); });
        ScriptedPrompts prompts;
        KelxData& document = project.document;
        document.clear();
        ImageBudget::setLimit(ImageBudget::used() + pictureBytes * 5 / 2);
        ImageBudget::resetPeak();
        // The refusals are written from the workers, so none is awaited here.
        QVERIFY(document.openFile(project.path(QStringLiteral("p.kelx"))));
        QVERIFY2(ImageBudget::peak() <= ImageBudget::limit(),
                 qPrintable(QStringLiteral("%1 > %2").arg(ImageBudget::peak()).arg(ImageBudget::limit())));
        int loaded = 0;
        for (const QString& name : qAsConst(names))
            loaded += document.file(QStringLiteral("pics/") + name, false)->pictureLoaded() ? 1 : 0;
        QCOMPARE(loaded, 2);
        QVERIFY(!KelvaneSettings::hasMissingImages);
        QCOMPARE(prompts.warnings.size(), 1);
        QCOMPARE(prompts.warnings.first().count(QStringLiteral("no room for it in memory")), 4);
        QVERIFY(!prompts.warnings.first().contains(QStringLiteral("damaged")));
    }

    // Arrivals that trickle in are told together, a few times a second at most.
    void arrivalsToldTogether()
    {
        ProjectFolderFixture project;
        const int count = 40;
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("%1.png").arg(i);
            project.writeImage(QStringLiteral("pics/") + names.last(), ProjectFolderFixture::solid(2, 2, 0xff000000));
        }
        GatedDecodes decodes;
        KelxData& document = project.document;
        const QVector<File*> files = filesIn(document, names);
        PictureLoader* loader = document.pictureLoader();
        QSignalSpy told(loader, &PictureLoader::picturesArrived);
        QSignalSpy all(loader, &PictureLoader::allArrived);
        QElapsedTimer clock;
        clock.start();
        for (File* file : files)
            loader->request(file);
        // One picture every few milliseconds, the event loop running between them.
        for (int i = 0; i < count; ++i) {
            decodes.gate.release();
            QTest::qWait(10);
        }
        QVERIFY(all.wait(20000) || all.count() > 0);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(told.count() <= elapsed / PictureLoader::ArrivalIntervalMs + 2,
                 qPrintable(QStringLiteral("%1 signals in %2 ms").arg(told.count()).arg(elapsed)));
        for (File* file : files)
            QVERIFY(file->pictureLoaded());
    }

    // The last picture on its way is told as it arrives, however lately the one before was;
    // one that arrives while others are still on their way waits to be told with them.
    void lastArrivalToldAtOnce()
    {
        ProjectFolderFixture project;
        const QStringList names{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png"),
                                QStringLiteral("d.png")};
        for (const QString& name : names)
            project.writeImage(QStringLiteral("pics/") + name, ProjectFolderFixture::solid(2, 2, 0xff000000));
        // Time stands still: every arrival comes within the interval of the signal before.
        FakeClock clock;
        // Each picture decoded once its own gate opens.
        std::map<QString, QSemaphore> gates;
        for (const QString& name : names)
            gates[name];
        PictureLoader::setDecoder([&gates](const QString& path, QString*, const std::atomic<bool>* cancelled) {
            QSemaphore& gate = gates.at(QFileInfo(path).fileName());
            for (int wait = 0; wait < 3000 && !gate.tryAcquire(1, 10); ++wait) {
                if (cancelled->load())
                    return QImage();
            }
            return QImage(path);
        });
        KelxData& document = project.document;
        const QVector<File*> files = filesIn(document, names);
        PictureLoader* loader = document.pictureLoader();
        QSignalSpy told(loader, &PictureLoader::picturesArrived);
        QSignalSpy all(loader, &PictureLoader::allArrived);
        // Taken with no turn of the event loop; then one turn, with no time for a timer to run out.
        const auto arrived = [&](File* file) {
            gates.at(QFileInfo(file->fullPath()).fileName()).release();
            loader->takeNow(file);
            QVERIFY(file->pictureLoaded());
            QCoreApplication::processEvents();
        };

        for (File* file : {files.at(0), files.at(1)}) {
            loader->request(file);
            arrived(file);
            QCOMPARE(all.count(), told.count());
        }
        QCOMPARE(told.count(), 2);

        loader->request(files.at(2));
        loader->request(files.at(3));
        arrived(files.at(2));
        QCOMPARE(told.count(), 2);
        arrived(files.at(3));
        QCOMPARE(told.count(), 3);
        QCOMPARE(all.count(), 3);
    }

    // Formats once decoded from the file's bytes held in memory arrive like the others.
    void heldFormatsArrive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bitmap") << QStringLiteral("x.bmp");
        QTest::newRow("XPM") << QStringLiteral("x.xpm");
        QTest::newRow("raw PPM") << QStringLiteral("x.ppm");
        QTest::newRow("JPEG") << QStringLiteral("x.jpg");
    }
    void heldFormatsArrive()
    {
        QFETCH(QString, name);
        ProjectFolderFixture project;
        QDir().mkpath(project.path(QStringLiteral("pics")));
        QVERIFY(ProjectFolderFixture::solid(9, 7, 0xff0000ff).save(project.path(QStringLiteral("pics/") + name)));
        KelxData& document = project.document;
        File* file = filesIn(document, {name}).first();
        document.pictureLoader()->request(file);
        document.pictureLoader()->waitForAll();
        QVERIFY(file->pictureLoaded());
        QCOMPARE(file->pixmap().size(), QSize(9, 7));
        QCOMPARE(qBlue(file->pixmap().toImage().pixel(4, 3)) > 200, true);
    }

    // A finished decode gives back its work at once, keeping its picture's bytes set aside
    // until the picture is taken; whatever becomes of the result (taken, dropped by a cancel,
    // or come for a file that awaits another picture meanwhile) no byte stays set aside.
    void reservationsGivenBack_data()
    {
        QTest::addColumn<QString>("fate");
        QTest::newRow("taken") << "taken";
        QTest::newRow("dropped") << "dropped";
        QTest::newRow("stale") << "stale";
    }
    void reservationsGivenBack()
    {
        QFETCH(QString, fate);
        ProjectFolderFixture project;
        const QString path = project.path(QStringLiteral("pics/a.bmp"));
        project.writeBytes(QStringLiteral("pics/a.bmp"), bitmap(QSize(64, 48), 0xffff0000));
        File* file = filesIn(project.document, {QStringLiteral("a.bmp")}).first();
        const qint64 reserved = ImageBudget::reserved();
        const qint64 used = ImageBudget::used();
        const qint64 picture = 64 * 48 * 4;
        {
            PictureLoader loader;
            loader.request(file);
            // Nothing is handed on meanwhile: the result waits for its delivery.
            QVERIFY2(reservedBecomes(reserved + picture),
                     qPrintable(QStringLiteral("%1 set aside").arg(ImageBudget::reserved() - reserved)));
            if (fate == QLatin1String("dropped")) {
                loader.cancelAll();
            } else if (fate == QLatin1String("stale")) {
                replaceFile(path, bitmap(QSize(30, 20), 0xff0000ff));
                loader.request(file);
                QVERIFY(file->picturePending());
            }
            loader.waitForAll();
        }
        QCOMPARE(ImageBudget::reserved(), reserved);
        if (fate == QLatin1String("dropped")) {
            QCOMPARE(ImageBudget::used(), used);
        } else {
            QVERIFY(file->pictureLoaded());
            const QSize size = fate == QLatin1String("stale") ? QSize(30, 20) : QSize(64, 48);
            QCOMPARE(file->pixmap().size(), size);
            QCOMPARE(ImageBudget::used() - used, qint64(size.width()) * size.height() * 4);
        }
    }

    // After any sequence of requests, changes, takes and cancels, the image budget holds
    // nothing set aside once the loader is gone.
    void reservationsBalanceOverAnySequence_data()
    {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void reservationsBalanceOverAnySequence()
    {
        QFETCH(quint32, seed);
        ProjectFolderFixture project;
        const QStringList names{QStringLiteral("a.bmp"), QStringLiteral("b.png"), QStringLiteral("c.bmp"),
                                QStringLiteral("d.png")};
        const auto write = [&](int index, int version) {
            const QSize size(40 + version % 7, 30 + index);
            const QRgb colour = qRgb(version * 37, index * 50, 90);
            const QString path = project.path(QStringLiteral("pics/") + names.at(index));
            if (names.at(index).endsWith(QLatin1String(".bmp"))) {
                replaceFile(path, bitmap(size, colour));
            } else {
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                ProjectFolderFixture::solid(size.width(), size.height(), colour).save(&buffer, "PNG");
                replaceFile(path, bytes);
            }
        };
        QDir().mkpath(project.path(QStringLiteral("pics")));
        for (int i = 0; i < names.size(); ++i)
            write(i, 0);
        const QVector<File*> files = filesIn(project.document, names);
        const qint64 reserved = ImageBudget::reserved();
        QRandomGenerator random(seed);
        int version = 0;
        {
            PictureLoader loader;
            for (int step = 0; step < 60; ++step) {
                const int index = random.bounded(names.size());
                switch (random.bounded(6)) {
                case 0:
                case 1:
                    loader.request(files.at(index));
                    break;
                case 2:
                    write(index, ++version);
                    loader.request(files.at(index));
                    break;
                case 3:
                    loader.takeNow(files.at(index));
                    break;
                case 4:
                    QCoreApplication::processEvents();
                    break;
                default:
                    if (random.bounded(3) == 0)
                        loader.cancelAll();
                    else
                        loader.waitForAll();
                }
            }
        }
        QCOMPARE(ImageBudget::reserved(), reserved);
    }

    // Hostile files through the loader that opens a project's pictures, and through the
    // thumbnails a list asks for: each load ends, refused with the reason that tells what is
    // wrong, and nothing near what a header claims is set aside or allocated; a pipe is never
    // read; a file changed while it is read is refused, one whose name went to another file
    // meanwhile decoded from the bytes judged.
    void hostileFilesEndRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The file's length, its end a hole where it is longer than content; 0 for content's.
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("meddling");
        // Megabytes of room left in the image budget; 0 for the whole budget.
        QTest::addColumn<qint64>("room");
        // What the loader tells of the file: the start of its refusal, or nothing where it loads.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QSize>("loaded");
        QTest::addColumn<bool>("thumbnail");

        const QString changed = QStringLiteral("the file changed while it was read");
        for (const char* name : {"x.bmp", "x.gif", "x.ico"}) {
            QTest::addRow("pipe named %s", name) << name << QByteArray() << qint64(0) << int(Piped) << qint64(0)
                                                 << "not a regular file" << QSize() << false;
        }

        QTest::newRow("BMP taller than its rows")
            << "x.bmp" << bitmapClaiming(8000, 8000, 24, 24000) << qint64(0) << int(Untouched) << qint64(0)
            << "it is shorter than its 8000 x 8000 pixels need" << QSize() << false;
        QTest::newRow("BMP stored top down, taller than its rows")
            << "x.bmp" << bitmapClaiming(8000, -8000, 24, 24000) << qint64(0) << int(Untouched) << qint64(0)
            << "it is shorter than its 8000 x 8000 pixels need" << QSize() << false;
        QTest::newRow("BMP wider than its rows")
            << "x.bmp" << bitmapClaiming(16000, 4, 24, 4 * 4000) << qint64(0) << int(Untouched) << qint64(0)
            << "it is shorter than its 16000 x 4 pixels need" << QSize() << false;
        QTest::newRow("BMP a byte short of its rows")
            << "x.bmp" << bitmapClaiming(64, 48, 24, 64 * 3 * 48 - 1) << qint64(0) << int(Untouched) << qint64(0)
            << "it is shorter than its 64 x 48 pixels need" << QSize() << false;
        QTest::newRow("8-bit BMP taller than its rows")
            << "x.bmp" << bitmapClaiming(8000, 8000, 8, 8000) << qint64(0) << int(Untouched) << qint64(0)
            << "it is shorter than its 8000 x 8000 pixels need" << QSize() << false;
        QTest::newRow("BMP whose pixels start past its end")
            << "x.bmp" << bitmapClaiming(64, 48, 24, 64 * 3 * 48, 0x7fffff00u) << qint64(0) << int(Untouched)
            << qint64(0) << "its pixels start past its end" << QSize() << false;
        QByteArray runLength = bitmapClaiming(64, 48, 8, 64, 0x7fffff00u);
        char coded[4];
        qToLittleEndian<quint32>(1, coded);
        runLength.replace(30, 4, coded, 4);
        QTest::newRow("run-length BMP whose pixels start past its end")
            << "x.bmp" << runLength << qint64(0) << int(Untouched) << qint64(0) << "its pixels start past its end"
            << QSize() << false;
        for (const auto& side : QVector<QPair<int, int>>{{0, 48}, {-64, 48}, {64, 0}}) {
            QTest::addRow("BMP of %d x %d", side.first, side.second)
                << "x.bmp" << bitmapClaiming(side.first, side.second, 24, 64 * 3 * 48) << qint64(0)
                << int(Untouched) << qint64(0)
                << QStringLiteral("its header gives it no pixels (%1 x %2)").arg(side.first).arg(side.second)
                << QSize() << false;
        }
        // Whole, its end a hole: only its size is wrong.
        QTest::newRow("BMP over the limits")
            << "x.bmp" << bitmapClaiming(9000, 9000, 24, 0) << qint64(54) + qint64(27000) * 9000 << int(Untouched)
            << qint64(0) << "too large to load (9000x9000" << QSize() << false;
        QTest::newRow("BMP over the room left in the budget")
            << "x.bmp" << bitmapClaiming(2000, 2000, 24, 0) << qint64(54) + qint64(6000) * 2000 << int(Untouched)
            << qint64(4) << "there is no room for it in memory (16 MB" << QSize() << true;

        QByteArray longEntry = PictureBytes::icon(BlankPictures::png(16, 16, 6, 8), 1, 16);
        qToLittleEndian<quint32>(0x80000000u, longEntry.data() + 6 + 8);
        QTest::newRow("icon whose PNG's length runs past its end")
            << "x.ico" << longEntry << qint64(0) << int(Untouched) << qint64(0) << "a picture lies past its end"
            << QSize() << false;
        QByteArray farEntry = PictureBytes::icon(iconBitmapClaiming(16, 16, 16 * 16 * 4), 1, 16);
        qToLittleEndian<quint32>(0x7fffff00u, farEntry.data() + 6 + 12);
        QTest::newRow("icon whose picture starts past its end")
            << "x.ico" << farEntry << qint64(0) << int(Untouched) << qint64(0) << "a picture lies past its end"
            << QSize() << false;
        QTest::newRow("icon of a bitmap taller than its rows")
            << "x.ico" << PictureBytes::icon(iconBitmapClaiming(200, 200, 1000), 1, 200) << qint64(0)
            << int(Untouched) << qint64(0) << "a picture lies past its end" << QSize() << false;
        // The icon reader decodes a bitmap of 256 pixels a side at most, its rows and mask whole.
        const auto wholeBitmap = [](int side) {
            return PictureBytes::icon(iconBitmapClaiming(side, side, side * side * 4 + (side + 31) / 32 * 4 * side),
                                      1, 0);
        };
        QTest::newRow("icon of a whole bitmap of 256 x 256")
            << "x.ico" << wholeBitmap(256) << qint64(0) << int(Untouched) << qint64(0) << QString()
            << QSize(256, 256) << true;
        QTest::newRow("icon of a whole bitmap of 257 x 257")
            << "x.ico" << wholeBitmap(257) << qint64(0) << int(Untouched) << qint64(0)
            << "its first picture is a bitmap of over 256 pixels a side" << QSize() << false;
        QTest::newRow("icon of a bitmap over 256 pixels a side")
            << "x.ico" << PictureBytes::icon(iconBitmapClaiming(8000, 8000, 1000), 1, 0) << qint64(0)
            << int(Untouched) << qint64(0) << "its first picture is a bitmap of over 256 pixels a side" << QSize()
            << false;
        QTest::newRow("icon of a PNG over the limits")
            << "x.ico" << PictureBytes::icon(BlankPictures::png(16384, 16384, 6, 8), 1, 0) << qint64(0)
            << int(Untouched) << qint64(0) << "too large to load (16384x16384" << QSize() << false;
        // A hundred bytes of rows, in a stream of their own.
        const QByteArray fewRows = BlankPictures::rgbaPngOf(8000, 8000, BlankPictures::zlibZeros(100));
        QTest::newRow("icon of a PNG whose data cannot make its rows")
            << "x.ico" << PictureBytes::icon(fewRows, 1, 0) << qint64(0) << int(Untouched) << qint64(0)
            << "its image data is shorter than its rows need" << QSize() << false;
        QTest::newRow("GIF screen of 16000 x 16000")
            << "x.gif" << PictureBytes::gif(16000, 16000, PictureBytes::gifFrame(0, 0, 1, 1)) << qint64(0)
            << int(Untouched) << qint64(0) << "too large to load (16000x16000" << QSize() << false;
        QTest::newRow("GIF screen of 65535 x 65535")
            << "x.gif" << PictureBytes::gif(65535, 65535, PictureBytes::gifFrame(0, 0, 1, 1)) << qint64(0)
            << int(Untouched) << qint64(0) << "too large to load (65535x65535" << QSize() << false;

        const QList<QPair<QString, QByteArray>> streamed = {
            {QStringLiteral("x.bmp"), bitmapClaiming(64, 48, 24, 64 * 3 * 48)},
            {QStringLiteral("x.gif"), PictureBytes::gifOfNoise(64, 48)},
            {QStringLiteral("x.ico"), PictureBytes::icon(BlankPictures::png(64, 48, 6, 8), 1, 64)},
            {QStringLiteral("x.jpg"), PictureBytes::saved(ProjectFolderFixture::solid(64, 48, 0xff336699), "jpeg")}};
        for (const auto& file : streamed) {
            QTest::addRow("%s grown while it is read", qPrintable(file.first))
                << file.first << file.second << qint64(0) << int(GrownWhileRead) << qint64(0) << changed << QSize()
                << false;
            QTest::addRow("%s header rewritten while it is read", qPrintable(file.first))
                << file.first << file.second << qint64(0) << int(RewrittenWhileRead) << qint64(0) << changed
                << QSize() << false;
            QTest::addRow("%s name given to another picture while it is read", qPrintable(file.first))
                << file.first << file.second << qint64(0) << int(SwappedWhileRead) << qint64(0) << QString()
                << QSize(64, 48) << true;
        }
    }
    void hostileFilesEndRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(qint64, length);
        QFETCH(int, meddling);
        QFETCH(qint64, room);
        QFETCH(QString, refusal);
        QFETCH(QSize, loaded);
        QFETCH(bool, thumbnail);
        PictureBytes::loadImagePlugins();
        ProjectFolderFixture project;
        KelxData& document = project.document;
        File* file = filesIn(document, {name}).first();
        const QString path = file->fullPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        std::unique_ptr<FifoGuard> pipe;
        const auto fresh = [&] {
            pipe.reset();
            QFile::remove(path);
            if (meddling == Piped) {
                pipe = std::make_unique<FifoGuard>(path);
                QVERIFY(pipe->isMade());
                return;
            }
            project.writeBytes(QStringLiteral("pics/") + name, content);
            if (length > 0)
                QVERIFY(QFile::resize(path, length));
            ::meddling = Meddling(meddling);
            meddledPath = path;
            meddled = false;
        };
        const qint64 limit = ImageBudget::limit();
        JudgedStream::setReadHook(meddleAtFirstRead);
        const auto restore = qScopeGuard([limit] {
            JudgedStream::setReadHook(nullptr);
            ::meddling = Untouched;
            ImageBudget::setLimit(limit);
        });
        if (room > 0)
            ImageBudget::setLimit(ImageBudget::used() + ImageBudget::reserved() + (room << 20));
        const qint64 reserved = ImageBudget::reserved();
        ImageBudget::resetPeak();
        const PeakMemory peak;

        fresh();
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("Image refused, " + QRegularExpression::escape(refusal)));
        document.pictureLoader()->request(file);
        document.pictureLoader()->waitForAll();
        QVERIFY(!file->picturePending());
        QCOMPARE(file->pictureLoaded(), loaded.isValid());
        if (loaded.isValid())
            QCOMPARE(file->pixmap().size(), loaded);
        if (meddling >= GrownWhileRead)
            QVERIFY2(meddled, "the file was not read as it streams");
        ScriptedPrompts prompts;
        document.reportPictureProblems();
        if (refusal.isEmpty()) {
            QCOMPARE(prompts.warnings, QStringList());
        } else {
            QCOMPARE(prompts.warnings.size(), 1);
            QVERIFY2(prompts.warnings.first().contains(QDir::toNativeSeparators(path) + ": " + refusal),
                     qPrintable(prompts.warnings.first()));
        }
        QVERIFY(!KelvaneSettings::hasMissingImages);

        fresh();
        QCOMPARE(!ImageLimits::readThumbnail(path, 16).isNull(), thumbnail);
        if (pipe)
            QVERIFY2(!pipe->readerRead(), "the pipe was read");
        // Only a small picture, or a piece of rows, was ever set aside or held.
        QVERIFY2(ImageBudget::peakReserved() - reserved < (16 << 20),
                 qPrintable(QStringLiteral("%1 bytes set aside").arg(ImageBudget::peakReserved() - reserved)));
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < 64 * 1024,
                     qPrintable(QStringLiteral("%1 kB more at the peak").arg(peak.growthKb())));
    }

    // The decodes at once are as many as the processors the process may run on, whatever the
    // machine has.
    void workersFollowTheAffinity_data()
    {
        QTest::addColumn<int>("cores");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void workersFollowTheAffinity()
    {
        QFETCH(int, cores);
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        if (CPU_COUNT(&allowed) < cores)
            QSKIP("the process may not run on so many processors");
        const cpu_set_t narrowed = firstOf(allowed, cores);
        QCOMPARE(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        const auto restore = qScopeGuard([&allowed]() { sched_setaffinity(0, sizeof allowed, &allowed); });
        QCOMPARE(PictureLoader::usableCores(), cores);
        QCOMPARE(PictureLoader().workers(), cores);
    }

    // A file's size while its picture is on its way is what its header gives, so that a save
    // made then records what a save made after the picture arrived records.
    void sizeKnownBeforeArrival()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("pics/a.png"), ProjectFolderFixture::solid(37, 21, 0xffff0000));
        GatedDecodes decodes;
        KelxData& document = project.document;
        File* file = filesIn(document, {QStringLiteral("a.png")}).first();
        document.pictureLoader()->request(file);
        QVERIFY(file->picturePending());
        QCOMPARE(file->recordedSize(), QSize(37, 21));
        decodes.gate.release();
        document.pictureLoader()->waitForAll();
        QCOMPARE(file->recordedSize(), QSize(37, 21));
    }
};

QTEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
