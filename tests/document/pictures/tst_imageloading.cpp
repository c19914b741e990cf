#include <QtTest>

#include <QScopeGuard>
#include <QtEndian>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "packing/jsonspritesheet.h"
#include "support/fifoguard.h"
#include "support/peakmemory.h"
#include "support/pngbytes.h"
#include "support/projectfolderfixture.h"
#include "support/scriptedprompts.h"
#include "support/spritesproject.h"
#include "support/testsupport.h"

#include <sys/stat.h>

#include <thread>

namespace {

// A BMP header of the given size and no pixels: its size reads, its pixels do not.
QByteArray bmpHeader(int width, int height)
{
    QByteArray bytes(54, '\0');
    uchar* data = reinterpret_cast<uchar*>(bytes.data());
    memcpy(data, "BM", 2);
    qToLittleEndian<quint32>(54, data + 2);
    qToLittleEndian<quint32>(54, data + 10);
    qToLittleEndian<quint32>(40, data + 14);
    qToLittleEndian<qint32>(width, data + 18);
    qToLittleEndian<qint32>(height, data + 22);
    qToLittleEndian<quint16>(1, data + 26);
    qToLittleEndian<quint16>(32, data + 28);
    return bytes;
}

QByteArray png(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ProjectFolderFixture::solid(width, height, 0xff102030).save(&buffer, "PNG");
    return bytes;
}

// The picture with the end chunk and the second half of its image data cut off.
QByteArray pixelsCutOff(const QByteArray& png)
{
    const int data = png.indexOf("IDAT");
    const int length = int(qFromBigEndian<quint32>(png.constData() + data - 4));
    return png.left(data + 4 + length / 2);
}

const char* const REFUSAL = "Image refused, too large to load";

// A project whose images are all missing, each shown by a sprite of its
// own, recorded at the given sizes: gone/0.png, gone/1.png...
QByteArray missingImagesProject(const QVector<QSize>& recorded)
{
    QVector<QPair<QString, QSize>> files;
    for (int i = 0; i < recorded.size(); ++i)
        files << qMakePair(QStringLiteral("gone/%1.png").arg(i), recorded.at(i));
    return spritesProject(QStringLiteral("gone"), files);
}

}

class TestImageLoading : public QObject
{
    Q_OBJECT

private slots:
    void sizeAllowed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("small") << QSize(8, 8) << true;
        QTest::newRow("longest side") << QSize(16384, 1) << true;
        QTest::newRow("side too long") << QSize(16385, 1) << false;
        QTest::newRow("height too long") << QSize(1, 16385) << false;
        QTest::newRow("256 MB exactly") << QSize(16384, 4096) << true;
        QTest::newRow("a row over 256 MB") << QSize(16384, 4097) << false;
        QTest::newRow("square over 256 MB") << QSize(8193, 8192) << false;
        QTest::newRow("empty") << QSize(0, 5) << false;
        QTest::newRow("negative") << QSize(-4, -4) << false;
    }
    void sizeAllowed()
    {
        QFETCH(QSize, size);
        QFETCH(bool, allowed);
        QCOMPARE(ImageLimits::sizeAllowed(size), allowed);
    }

    // Every way a project image loads: the file's reload, the picture
    // look-up, and the header-only check. An image over the limits loads as
    // missing, with a message; a check never decodes the pixels.
    void limitsOnEveryLoad_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("refused");
        // What the file shows: its picture, or the placeholder at the size recorded for it,
        // or at its header's size once the header was taken.
        QTest::addColumn<QSize>("shown");
        QTest::newRow("longest side") << png(16384, 1) << true << true << false << QSize(16384, 1);
        QTest::newRow("side too long") << png(16385, 1) << false << false << true << QSize(10, 20);
        QTest::newRow("too many bytes") << bmpHeader(16384, 4097) << false << false << true << QSize(10, 20);
        QTest::newRow("pixels cut off") << pixelsCutOff(png(6, 4)) << false << true << false << QSize(6, 4);
        QTest::newRow("no image") << QByteArray("not an image") << false << false << false << QSize(10, 20);
    }
    void limitsOnEveryLoad()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loads);
        QFETCH(bool, valid);
        QFETCH(bool, refused);
        QFETCH(QSize, shown);
        ProjectFolderFixture project;
        project.writeBytes(QStringLiteral("images/x.png"), content);

        File* file = new File(QStringLiteral("images/x.png"));
        Folder* folder = new Folder(QStringLiteral("images"));
        project.document.appendFolder(folder);
        folder->appendFile(file);
        file->setSize(QSize(10, 20));
        QCOMPARE(file->fileStillValid(), valid);

        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString(REFUSAL) + ".*images/x\\.png"));
        file->refreshPixmapToFile(QString());
        // A file that is there is refused, not missing, when it gives no picture.
        QVERIFY(!KelvaneSettings::missingImageFullPaths.contains(project.path("images/x.png")));
        QCOMPARE(file->pixmap().size(), shown);

        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(REFUSAL));
        QCOMPARE(KelvaneSettings::pixmapFromFileName(QStringLiteral("images/x.png")).isNull(), !loads);
    }

    // The judgement of a file's header when its picture was asked for stands while the file is
    // unchanged; once changed, the file is judged again.
    void judgedFileIsJudgedAgainOnceChanged()
    {
        ProjectFolderFixture project;
        project.writeBytes(QStringLiteral("images/x.png"), png(6, 4));
        File* file = new File(QStringLiteral("images/x.png"));
        Folder* folder = new Folder(QStringLiteral("images"));
        project.document.appendFolder(folder);
        folder->appendFile(file);
        file->refreshPixmapToFile(QString());
        QVERIFY(file->fileStillValid());
        project.writeBytes(QStringLiteral("images/x.png"), png(16385, 1));
        QVERIFY(!file->fileStillValid());
        project.writeBytes(QStringLiteral("images/x.png"), png(6, 4));
        QVERIFY(file->fileStillValid());
        project.writeBytes(QStringLiteral("images/x.png"), QByteArray("not an image"));
        QVERIFY(!file->fileStillValid());
        QVERIFY(QFile::remove(project.path(QStringLiteral("images/x.png"))));
        QVERIFY(!file->fileStillValid());
    }

    // A pipe or a device named as an image would block or never end, and a
    // huge file would be read whole: each is refused before it is opened.
    void specialFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("pipe") << "pipe" << "Image refused, not a regular file";
        QTest::newRow("link to /dev/zero") << "zero" << "Image refused, not a regular file";
        QTest::newRow("sparse file over the limit") << "sparse" << "Image refused, the file is larger than 320 MB";
    }
    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ProjectFolderFixture project;
        const QString path = project.path(QStringLiteral("x.png"));
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.write(png(4, 4)) > 0);
            QVERIFY(sparse.resize(ImageLimits::MaxFileBytes + 1));
        }
        File* file = new File(QStringLiteral("x.png"));
        Folder* folder = new Folder(QStringLiteral("."));
        project.document.appendFolder(folder);
        folder->appendFile(file);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message + ".*x\\.png"));
        QVERIFY(!file->fileStillValid());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message + ".*x\\.png"));
        file->refreshPixmapToFile(QString());
        QVERIFY(file->pixmap().isNull() || file->pixmap().size() != QSize(4, 4));
        // Named as refused, not as missing.
        QCOMPARE(KelvaneSettings::missingImageFullPaths, QVector<QString>());
        ScriptedPrompts prompts;
        project.document.reportPictureProblems();
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY2(prompts.warnings.first().contains(path + ": "), qPrintable(prompts.warnings.first()));
    }

    // However many pictures are refused, the warning's text names the first ten and how many
    // more; its details name every one.
    void refusalWarningNamesTheFirstAndDetailsAll_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("ten") << 10;
        QTest::newRow("eleven") << 11;
        QTest::newRow("two thousand") << 2000;
    }
    void refusalWarningNamesTheFirstAndDetailsAll()
    {
        QFETCH(int, count);
        const QString reason = QStringLiteral("Image refused, the file is larger than 320 MB");
        ProjectFolderFixture project;
        Folder* folder = new Folder(QStringLiteral("."));
        project.document.appendFolder(folder);
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("p%1.png").arg(i, 4, 10, QLatin1Char('0'));
            folder->appendFile(new File(name));
            project.document.noteRefusedPicture(project.path(name), reason);
            lines << project.path(name) + ": " + reason;
        }
        ScriptedPrompts prompts;
        project.document.reportPictureProblems();
        QCOMPARE(prompts.warnings.size(), 1);
        QCOMPARE(prompts.warningDetails, QStringList{lines.join('\n')});

        QStringList named = prompts.warnings.first().split('\n');
        QCOMPARE(named.takeFirst(), QString("Pictures Not Loaded|These pictures are in the project folder but could "
                                            "not be loaded:"));
        QCOMPARE(named.takeFirst(), QString());
        const int shown = qMin(count, 10);
        if (count > shown)
            QCOMPARE(named.takeLast(), QString("and %1 more").arg(count - shown));
        QCOMPARE(named, lines.mid(0, shown));
    }

    // What a list of the project folder reads: the header check and the thumbnail. A picture
    // the project takes comes shrunk into the side asked for, at the cost of its thumbnail;
    // what it refuses is not decoded, and what is no regular file is not opened.
    void thumbnailsAndHeaderChecks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QString>("message");
        QTest::newRow("wide picture") << "file" << png(300, 150) << QSize(200, 100) << "";
        QTest::newRow("tall picture") << "file" << png(10, 400) << QSize(5, 200) << "";
        QTest::newRow("within the side") << "file" << png(200, 8) << QSize(200, 8) << "";
        QTest::newRow("large picture") << "file" << PngBytes::blank(4096, 4096, 2, 8) << QSize(200, 200) << "";
        QTest::newRow("over the limits") << "file" << PngBytes::blank(16384, 16384, 0, 1) << QSize() << REFUSAL;
        QTest::newRow("chunk claims a gigabyte")
            << "file" << TestSupport::fileBytes(TestSupport::fixturePath("fuzz/palette/chunk_claims_a_gigabyte.png"))
            << QSize() << "Image refused, a chunk claims more bytes than the file holds";
        QTest::newRow("no image") << "file" << QByteArray("not an image") << QSize() << "";
        QTest::newRow("pipe") << "pipe" << QByteArray() << QSize() << "Image refused, not a regular file";
        QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << QSize() << "Image refused, not a regular file";
    }
    void thumbnailsAndHeaderChecks()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QSize, thumbnail);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.png"));
        QScopedPointer<FifoGuard> pipe;
        if (kind == QLatin1String("pipe")) {
            pipe.reset(new FifoGuard(path));
            QVERIFY(pipe->isMade());
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            TestSupport::writeFileBytes(path, content);
        }
        const PeakMemory peak;
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message + ".*x\\.png"));
        QCOMPARE(ImageLimits::acceptable(path), thumbnail.isValid());
        const QImage made = ImageLimits::readThumbnail(path, 200);
        QCOMPARE(made.isNull(), !thumbnail.isValid());
        if (thumbnail.isValid())
            QCOMPARE(made.size(), thumbnail);
        if (pipe)
            QVERIFY2(!pipe->readerRead(), "the pipe was read");
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < 32 * 1024, qPrintable(QStringLiteral("%1 MB").arg(peak.growthKb() / 1024)));
    }

    // A thumbnail is made only while decoding its picture fits the image budget: a PNG is
    // decoded row by row into the thumbnail, a BMP of a palette whole as it streams.
    void thumbnailWithinTheBudget()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.png"));
        const QString bitmap = folder.filePath(QStringLiteral("x.bmp"));
        TestSupport::writeFileBytes(path, png(300, 150));
        QVERIFY(ProjectFolderFixture::solid(300, 150, 0xff102030)
                    .convertToFormat(QImage::Format_Indexed8)
                    .save(bitmap, "BMP"));
        const qint64 limit = ImageBudget::limit();
        const auto restore = qScopeGuard([limit]() { ImageBudget::setLimit(limit); });
        ImageBudget::setLimit(ImageBudget::used() + 200 * 100 * 4 - 1);
        QVERIFY(ImageLimits::readThumbnail(path, 200).isNull());
        ImageBudget::setLimit(ImageBudget::used() + 200 * 100 * 4);
        QCOMPARE(ImageLimits::readThumbnail(path, 200).size(), QSize(200, 100));
        // The bitmap's thumbnail made as its rows stream: the thumbnail and the shrinker's sums, two
        // rows of pixels and a piece of the file.
        const qint64 bitmapBytes = 200 * 100 * 4 * 2 + 300 * 2 * 4 + (64 << 10);
        ImageBudget::setLimit(ImageBudget::used() + bitmapBytes - 1);
        QVERIFY(ImageLimits::readThumbnail(bitmap, 200).isNull());
        ImageBudget::setLimit(ImageBudget::used() + bitmapBytes);
        QCOMPARE(ImageLimits::readThumbnail(bitmap, 200).size(), QSize(200, 100));
    }

    // Decodes under way hold their share of the budget: a thumbnail is refused while another
    // decode's reservation has used the budget up, and made once that is released.
    void thumbnailAfterAReservation()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.png"));
        const QString bitmap = folder.filePath(QStringLiteral("x.bmp"));
        TestSupport::writeFileBytes(path, png(300, 150));
        QVERIFY(ProjectFolderFixture::solid(300, 150, 0xff102030).save(bitmap, "BMP"));
        const qint64 room = ImageBudget::limit() - ImageBudget::used();
        QVERIFY(ImageBudget::reserve(room));
        auto release = qScopeGuard([room]() { ImageBudget::release(room); });
        QVERIFY(ImageLimits::readThumbnail(path, 200).isNull());
        QVERIFY(ImageLimits::readThumbnail(bitmap, 200).isNull());
        release.dismiss();
        ImageBudget::release(room);
        QCOMPARE(ImageLimits::readThumbnail(path, 200).size(), QSize(200, 100));
        QCOMPARE(ImageLimits::readThumbnail(bitmap, 200).size(), QSize(200, 100));
    }

    // An image refused at the open is named once, with why, and not among the missing ones.
    void refusedImageIsNamedOnce()
    {
        ProjectFolderFixture project;
        KelxData& document = project.document;
        project.writeBytes(QStringLiteral("big.png"), png(4, 4));
        Entity* entity = new Entity(true);
        document.appendEntity(entity, -1);
        Object* sprite = new Object(QStringLiteral("body"), SpriteObjectType);
        entity->appendObject(sprite, -1, true);
        Timeline* timeline = entity->animation(0)->appendObjectAsTimeline(sprite);
        TimelineKey* key = new TimelineKey(DisplayInfo(), 0);
        key->fileInfo().setFile(document.file(QStringLiteral("big.png"), true));
        timeline->appendTimelineKey(key, true, true);
        entity->animation(0)->mainlineKey(0)->appendRef(timeline, -1);
        const QString saved = project.path(QStringLiteral("hero.kelx"));
        QVERIFY(document.saveFile(document.filePath(), saved, false, false));
        project.writeBytes(QStringLiteral("big.png"), bmpHeader(16384, 4097));

        ScriptedPrompts prompts;
        KelvaneSettings::showMessageAboutMissingImages = true;
        document.clear();
        const bool opened = document.openFile(saved);
        KelvaneSettings::showMessageAboutMissingImages = false;
        QVERIFY(opened);
        QCOMPARE(prompts.missingImageReports, QStringList());
        QCOMPARE(prompts.warnings.size(), 1);
        QVERIFY2(prompts.warnings.first().contains(project.path(QStringLiteral("big.png")) + ": "),
                 qPrintable(prompts.warnings.first()));
    }

    // Missing images hold no picture of their own: all of one recorded size
    // show the one shared placeholder, scaled once.
    void missingImagesSharePlaceholders_data()
    {
        QTest::addColumn<QVector<QSize>>("recorded");
        QTest::addColumn<QVector<QSize>>("shown");
        QTest::addColumn<QVector<int>>("sameAsFirst");
        const QSize large(2048, 1024);
        QTest::newRow("one size") << QVector<QSize>(6, large) << QVector<QSize>(6, large)
                                  << QVector<int>{1, 1, 1, 1, 1, 1};
        QTest::newRow("two sizes") << QVector<QSize>{large, QSize(3, 4), large}
                                   << QVector<QSize>{large, QSize(3, 4), large} << QVector<int>{1, 0, 1};
        // Too large to scale: the placeholder as drawn, the size as recorded.
        QTest::newRow("too large to scale") << QVector<QSize>{QSize(4097, 4096), QSize(5000, 5000)}
                                            << QVector<QSize>{QSize(123, 128), QSize(123, 128)}
                                            << QVector<int>{1, 1};
    }
    void missingImagesSharePlaceholders()
    {
        QFETCH(QVector<QSize>, recorded);
        QFETCH(QVector<QSize>, shown);
        QFETCH(QVector<int>, sameAsFirst);
        ProjectFolderFixture project;
        Folder* folder = new Folder(QStringLiteral("gone"));
        project.document.appendFolder(folder);
        QVector<File*> files;
        for (int i = 0; i < recorded.size(); ++i) {
            File* file = new File(QStringLiteral("gone/%1.png").arg(i));
            folder->appendFile(file);
            file->setSize(recorded.at(i));
            file->refreshPixmapToFile(QString());
            files.append(file);
        }
        const qint64 first = files.first()->pixmap().cacheKey();
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(files.at(i)->pixmap().size(), shown.at(i));
            QCOMPARE(files.at(i)->size(), recorded.at(i));
            QCOMPARE(files.at(i)->pixmap().cacheKey() == first, bool(sameAsFirst.at(i)));
        }
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), recorded.size());

        // A picture that loads replaces the placeholder.
        project.writeImage(QStringLiteral("gone/0.png"), ProjectFolderFixture::solid(5, 7, 0xff00ff00));
        files.first()->refreshPixmapToFile(QString());
        QCOMPARE(files.first()->pixmap().size(), QSize(5, 7));
        QCOMPARE(files.first()->size(), QSize(5, 7));
    }
    // Forty missing images recorded nearly 4096 pixels square, and one small
    // one: every placeholder picture a file shows comes out of the image
    // budget, the large ones share the one small picture the canvas scales,
    // and what does not fit is a plain outline, with the budget's message.
    void missingImagesTakeTheirShareOfTheBudget_data()
    {
        QTest::addColumn<bool>("room");
        QTest::newRow("room for the placeholders") << true;
        QTest::newRow("budget already full") << false;
    }
    void missingImagesTakeTheirShareOfTheBudget()
    {
        QFETCH(bool, room);
        ProjectFolderFixture project;
        QVector<QSize> recorded;
        for (int i = 0; i < 40; ++i)
            recorded << QSize(4096, 4096 - i);
        recorded << QSize(64, 32);
        const QString saved = project.path(QStringLiteral("missing.kelx"));
        project.writeBytes(QStringLiteral("missing.kelx"), missingImagesProject(recorded));
        const qint64 before = ImageBudget::used();
        ImageBudget::setLimit(room ? before + 1024 * 1024 : before);
        const auto restoreLimit = qScopeGuard([] { ImageBudget::setLimit(ImageBudget::DefaultLimit); });
        if (!room) {
            for (int i = 0; i < recorded.size(); ++i)
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression(QStringLiteral("Image gone/%1\\.png not loaded: the open "
                                                                       "projects' images would take more than")
                                                            .arg(i)));
        }
        ScriptedPrompts prompts;
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(saved));
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), recorded.size());

        QHash<qint64, qint64> shown;
        QVector<QImage> pictures;
        for (int i = 0; i < recorded.size(); ++i) {
            File* file = document.file(QStringLiteral("gone/%1.png").arg(i), false);
            QVERIFY(file);
            const QPixmap picture = file->pixmap();
            QVERIFY(!picture.isNull());
            // Asked again, the same picture: nothing made twice.
            QCOMPARE(file->pixmap().cacheKey(), picture.cacheKey());
            QCOMPARE(file->size(), recorded.at(i));
            QCOMPARE(file->placeholderExtent(), recorded.at(i));
            shown.insert(picture.cacheKey(), qint64(picture.width()) * picture.height() * 4);
            pictures << picture.toImage().convertToFormat(QImage::Format_ARGB32);
        }
        const qint64 charged = ImageBudget::used() - before;
        QVERIFY2(ImageBudget::used() <= ImageBudget::limit(), qPrintable(QString::number(charged)));
        qint64 shownBytes = 0;
        for (qint64 bytes : qAsConst(shown))
            shownBytes += bytes;

        // Top middle, between the frame and the cross; the left edge.
        auto inside = [](const QImage& picture) {
            return picture.pixel(picture.width() / 2, picture.height() * 5 / 32);
        };
        auto edge = [](const QImage& picture) { return picture.pixel(0, picture.height() / 2); };
        if (room) {
            // One small picture for the forty, one at 64 x 32: both counted, nothing more.
            QCOMPARE(shown.size(), 2);
            QCOMPARE(charged, shownBytes);
            QCOMPARE(pictures.first().size(), QSize(123, 128));
            QCOMPARE(pictures.last().size(), QSize(64, 32));
            for (const QImage& picture : {pictures.first(), pictures.last()}) {
                QCOMPARE(inside(picture), qRgb(235, 235, 235));
                QVERIFY2(qRed(edge(picture)) > 150 && qGreen(edge(picture)) < 110,
                         qPrintable(QString::number(edge(picture), 16)));
            }
        } else {
            // One outline for all, taking nothing: clear inside, a grey frame.
            QCOMPARE(shown.size(), 1);
            QCOMPARE(charged, qint64(0));
            QCOMPARE(qAlpha(inside(pictures.last())), 0);
            QCOMPARE(qAlpha(edge(pictures.last())), 255);
            QVERIFY(qRed(edge(pictures.last())) == qGreen(edge(pictures.last())));
        }
        // A save keeps every size recorded for a missing image, whatever picture stands in for it.
        const QString resaved = project.path(QStringLiteral("resaved.kelx"));
        QVERIFY(document.saveFile(document.filePath(), resaved, false, false));
        const QString xml = QString::fromUtf8(TestSupport::fileBytes(resaved));
        for (int i = 0; i < recorded.size(); ++i) {
            const QString entry = QStringLiteral("name=\"gone/%1.png\" width=\"%2\" height=\"%3\"")
                                      .arg(i)
                                      .arg(recorded.at(i).width())
                                      .arg(recorded.at(i).height());
            QVERIFY2(xml.contains(entry), qPrintable(entry));
        }
        pictures.clear();
        document.clear();
        QCOMPARE(ImageBudget::used(), before);
    }

    // A decode waits while others hold the room it needs, is refused at once when the pictures
    // held leave too little, and stops waiting when cancelled.
    void decodeWaitsForRoom()
    {
        const qint64 limit = ImageBudget::limit();
        const auto restore = qScopeGuard([limit]() { ImageBudget::setLimit(limit); });
        const qint64 room = 1000;
        ImageBudget::setLimit(ImageBudget::used() + room);
        QVERIFY(ImageBudget::reserve(600));

        std::atomic<bool> cancelled{false};
        QCOMPARE(ImageBudget::reserveWhenFree(room + 1, &cancelled), ImageBudget::NoRoom);
        std::atomic<ImageBudget::Wait> waited{ImageBudget::NoRoom};
        std::thread waiting([&]() { waited = ImageBudget::reserveWhenFree(500, &cancelled); });
        QThread::msleep(100);
        QCOMPARE(waited.load(), ImageBudget::NoRoom);
        ImageBudget::release(600);
        waiting.join();
        QCOMPARE(waited.load(), ImageBudget::Reserved);

        std::thread cancelledWait([&]() { waited = ImageBudget::reserveWhenFree(600, &cancelled); });
        QThread::msleep(100);
        cancelled.store(true);
        cancelledWait.join();
        QCOMPARE(waited.load(), ImageBudget::Cancelled);
        ImageBudget::release(500);
    }

    // The decoded pictures of the open projects stay within one total: an
    // image over it loads as missing, with a message; pictures shared by
    // files and sheets count once, and what a file or sheet lets go is free
    // again.
    void projectImagesStayWithinATotal()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::solid(8, 8, 0xffff0000));
        project.writeImage(QStringLiteral("b.png"), ProjectFolderFixture::solid(8, 8, 0xff00ff00));
        project.writeAtlas();
        Folder* folder = new Folder(QStringLiteral("."));
        project.document.appendFolder(folder);
        File* a = new File(QStringLiteral("a.png"));
        File* b = new File(QStringLiteral("b.png"));
        folder->appendFile(a);
        folder->appendFile(b);

        const qint64 before = ImageBudget::used();
        const qint64 picture = 8 * 8 * 4;
        ImageBudget::setLimit(before + picture + picture / 2);
        a->refreshPixmapToFile(QString());
        QCOMPARE(a->pixmap().size(), QSize(8, 8));
        QCOMPARE(ImageBudget::used(), before + picture);

        // Refused for memory before its decode begins: named so, not told as missing.
        b->setSize(QSize(8, 8));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused, there is no room for it in memory.*b\\.png"));
        b->refreshPixmapToFile(QString());
        QVERIFY(b->pixmap().isNull() || b->pixmap().cacheKey() != a->pixmap().cacheKey());
        QVERIFY(!KelvaneSettings::missingImageFullPaths.contains(project.path(QStringLiteral("b.png"))));
        QCOMPARE(ImageBudget::used(), before + picture);

        // One picture shown by two files counts once.
        b->setPixmap(a->pixmap());
        QCOMPARE(b->pixmap().cacheKey(), a->pixmap().cacheKey());
        QCOMPARE(ImageBudget::used(), before + picture);
        delete a;
        QCOMPARE(ImageBudget::used(), before + picture);
        b->refreshPixmapToFile(QString());
        QCOMPARE(b->pixmap().size(), QSize(8, 8));
        QCOMPARE(ImageBudget::used(), before + picture);
        b->setPixmap(QPixmap());
        QCOMPARE(ImageBudget::used(), before);

        // A sheet and its frames take their share; the last copy gives it back.
        const qint64 sheetBytes = 16 * 16 * 4;
        ImageBudget::setLimit(before + sheetBytes + 4 * 2 * 4);
        {
            JsonSpriteSheet sheet(project.path(QStringLiteral("sheets/hero.json")));
            const JsonSpriteSheet copy = sheet;
            QCOMPARE(sheet.pixmapFromFileName(QStringLiteral("arm.png")).size(), QSize(4, 2));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Frame leg\\.png of .* not drawn: the open projects'"));
            QVERIFY(sheet.pixmapFromFileName(QStringLiteral("leg.png")).isNull());
            sheet.clear();
            QCOMPARE(ImageBudget::used(), before + sheetBytes + 4 * 2 * 4);
        }
        QCOMPARE(ImageBudget::used(), before);
        ImageBudget::setLimit(before + sheetBytes - 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Sheet .*hero\\.json not loaded: the open projects'"));
        QVERIFY(JsonSpriteSheet(project.path(QStringLiteral("sheets/hero.json"))).isEmpty());
        ImageBudget::setLimit(ImageBudget::DefaultLimit);
        QCOMPARE(ImageBudget::used(), before);
    }
};

QTEST_MAIN(TestImageLoading)
#include "tst_imageloading.moc"
