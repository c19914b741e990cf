/*
 * Opens, reloads and clears projects written to disk, and checks how many picture decodes begin,
 * what the held pictures look like and cost, and which ones are reported. The decode count, the
 * decoder, the image budget and the missing-images setting are shared by the whole process, so the
 * tests compare a count with one taken beforehand and put back what they change. Two slots go
 * through openFile(); the depth test loads one file directly, and the cancel test queues its
 * requests itself behind a decoder that blocks.
 */
#include <QtTest>

#include <QPainter>
#include <QSemaphore>

#include "document/file.h"
#include "document/folder.h"
#include "document/imagebudget.h"
#include "document/imagelimits.h"
#include "document/kelxdata.h"
#include "document/pictureloader.h"
#include "support/projectfolderfixture.h"
#include "support/scriptedprompts.h"
#include "support/spritesproject.h"
#include "support/testsupport.h"

namespace {

// A project of one entity whose sprites each show one of names, in folder "pics".
QByteArray projectShowing(const QStringList& names)
{
    // The recorded size is 4 by 3 whatever the picture on disk measures, so a later check can tell
    // the recorded size from the real one.
    QVector<QPair<QString, QSize>> files;
    for (const QString& name : names)
        files << qMakePair(QStringLiteral("pics/") + name, QSize(4, 3));
    return spritesProject(QStringLiteral("pics"), files);
}

// What a picture draws over opaque white.
QImage drawnOverWhite(const QPixmap& picture)
{
    // Painting on white compares pictures by their looks: a fully transparent pixel comes out
    // white whatever colour it carries, and the format it was held in no longer matters.
    QImage canvas(picture.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawPixmap(0, 0, picture);
    painter.end();
    return canvas;
}

QImage drawnOverWhite(const QImage& picture)
{
    // The expected image goes through a pixmap too, so both sides of a comparison are painted the
    // same way.
    return drawnOverWhite(QPixmap::fromImage(picture));
}

}

class TestPictureLoader : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test, a failed one too. The decoder set further down captures locals of its
    // test by reference, so it must not stay installed once that test has returned.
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

        // The count runs on across documents and tests; only its growth from here belongs to this
        // open.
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

        // The new picture differs in size as well as colour, so the checks below fail if the old
        // one is still held. One file of three has changed: 3 + 1 = 4 decodes.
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
        // A row of 9 one-bit pixels ends inside its second byte. The loop below sets x = 0, 2, 4,
        // 6 and 8, so a conversion that handles whole bytes only would lose the last set pixel.
        QImage mono(9, 4, QImage::Format_Mono);
        mono.setColorTable({0xff000000, 0xffffffff});
        mono.fill(0);
        for (int x = 0; x < mono.width(); x += 2)
            mono.setPixel(x, 1, 1);
        QImage alpha(6, 6, QImage::Format_ARGB32);
        alpha.fill(0x80ff4000);
        QTest::newRow("grey") << grey << 8;
        QTest::newRow("one bit") << mono << 8;
        // Transparency alone does not call for 32 bits: these colours, one half and one fully
        // transparent, fit a colour table with alpha.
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
        // The file finds its path on disk through its folder and document, so it is attached
        // before it is loaded.
        project.document.appendFolder(folder);
        File* file = new File(QStringLiteral("pics/x.png"));
        folder->appendFile(file);

        const qint64 before = ImageBudget::used();
        file->refreshPixmapToFile(QString());
        const QPixmap held = file->pixmap();
        QCOMPARE(held.depth(), depth);
        // Row padding is not counted: the grey picture adds 7 * 5 * 8 / 8 = 35 bytes, the
        // translucent one 6 * 6 * 32 / 8 = 144.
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
        // One expected message is used up by one match, and one that does not come fails the test,
        // so the same line is needed again before the open.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused.*big\\.png"));
        // Reading the file directly gives the reason text, so the warning can be checked without
        // repeating its wording here.
        QVERIFY(ImageLimits::readImage(project.path(QStringLiteral("pics/big.png")), false, &reason).isNull());
        QVERIFY(!reason.isEmpty());

        ScriptedPrompts prompts;
        KelvaneSettings::showMessageAboutMissingImages = true;
        KelxData& document = project.document;
        document.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused.*big\\.png"));
        // The result is checked only after the setting is back: a failing QVERIFY leaves the
        // function at once and would leave the setting on for later tests.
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
        // More files than threads, so that requests are still queued when the clear comes: 8
        // threads give 36 files.
        const int count = 4 * QThread::idealThreadCount() + 4;
        for (int i = 0; i < count; ++i)
            project.writeImage(QStringLiteral("pics/%1.png").arg(i), ProjectFolderFixture::solid(2, 2, 0xff000000));
        // Nothing releases the gate. A decode leaves its wait when it sees the cancel flag, or
        // after 2000 tries of 10 ms, about 20 seconds.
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
            // At least one decode must have begun; otherwise the clear would meet queued requests
            // only, and the last comparison would hold as 0 == 0.
            QVERIFY(entered.tryAcquire(1, 20000));

            document.clear();
            QVERIFY(!document.pictureLoader()->busy());
            QCOMPARE(document.folderCount(), 0);
            // The decodes under way see the cancel and end; nothing arrives for the files gone.
        }
        // Read after the block has destroyed the document. The comparison below needs each decode
        // that began to have seen the cancel by then.
        const int begun = PictureLoader::decodesBegun() - before;
        QVERIFY2(begun < count, qPrintable(QString::number(begun)));
        QCOMPARE(cancelSeen.load(), begun);
    }
};

QTEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
