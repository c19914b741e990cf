/*
 * Checks how palette images recolour an indexed image, and which palette files may be loaded at
 * all. Nearly all tests build a project folder through the fixture, write a target or palettes
 * under "_palettes/", and ask the document's PaletteChangeCollection to apply or add palettes by
 * name. The collection holds what it has loaded, so the order of writing, adding and refreshing
 * decides what a test sees. Refusals show as an empty path, end() or a null pixmap, and are
 * checked together with the number of entries held.
 */
#include <QtTest>

#include "charmaps/palettechangecollection.h"
#include "charmaps/palettechangeentry.h"
#include "document/file.h"
#include "support/fifoguard.h"
#include "support/projectfolderfixture.h"

namespace {

// Four distinct greys that no palette below uses, so a kept entry can be told from a replaced one.
const QVector<QRgb> TARGET{qRgb(10, 10, 10), qRgb(20, 20, 20), qRgb(30, 30, 30), qRgb(40, 40, 40)};

}

class TestPaletteSwaps : public QObject
{
    Q_OBJECT

private slots:
    // Palettes (each a list of colours) applied in order to a four-colour target.
    void recolouring_data()
    {
        QTest::addColumn<QVector<QVector<QRgb>>>("palettes");
        QTest::addColumn<QVector<QRgb>>("expected");
        const QRgb red = qRgb(255, 0, 0);
        const QRgb green = qRgb(0, 255, 0);
        const QRgb blue = qRgb(0, 0, 255);
        const QRgb halfMagenta = qRgba(255, 0, 255, 128);
        // The red at index 0 is dropped while the green at index 1 lands; entries 2 and 3 lie past
        // the palette's two colours and keep the target's.
        QTest::newRow("index 0 never changes")
            << QVector<QVector<QRgb>>{{red, green}} << QVector<QRgb>{TARGET[0], green, TARGET[2], TARGET[3]};
        QTest::newRow("opaque magenta keeps the entry")
            << QVector<QVector<QRgb>>{{red, 0xffff00ffu, blue}} << QVector<QRgb>{TARGET[0], TARGET[1], blue, TARGET[3]};
        // The marker is matched with its alpha: at alpha 128 the same red, green and blue are
        // copied into index 1, alpha included.
        QTest::newRow("translucent magenta is a colour")
            << QVector<QVector<QRgb>>{{red, halfMagenta}}
            << QVector<QRgb>{TARGET[0], halfMagenta, TARGET[2], TARGET[3]};
        // Palettes stack entry by entry, not as whole tables: the second one's magenta at 1 and 2
        // lets the first one's red show, and its blue replaces the red at 3. With the two swapped,
        // in the next row, red covers the blue.
        QTest::newRow("later palette wins")
            << QVector<QVector<QRgb>>{{red, red, red, red}, {red, 0xffff00ffu, 0xffff00ffu, blue}}
            << QVector<QRgb>{TARGET[0], red, red, blue};
        QTest::newRow("reversed")
            << QVector<QVector<QRgb>>{{red, 0xffff00ffu, 0xffff00ffu, blue}, {red, red, red, red}}
            << QVector<QRgb>{TARGET[0], red, red, red};
        // Sixteen greens over four entries: index 0 stays, 1 to 3 are replaced and 4 to 15 are
        // appended, which makes the expected 1 + 15 colours.
        QVector<QRgb> sixteen(16, green);
        QVector<QRgb> lengthened{TARGET[0]};
        lengthened += QVector<QRgb>(15, green);
        QTest::newRow("longer palette lengthens the table") << QVector<QVector<QRgb>>{sixteen} << lengthened;
        QTest::newRow("no palettes") << QVector<QVector<QRgb>>() << TARGET;
    }
    void recolouring()
    {
        QFETCH(QVector<QVector<QRgb>>, palettes);
        QFETCH(QVector<QRgb>, expected);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("target.png"), ProjectFolderFixture::indexed(TARGET));
        QStringList names;
        for (int i = 0; i < palettes.size(); ++i) {
            // Names are relative to "_palettes/" and listed in the order of the palettes, as the
            // list's order decides which palette wins.
            names << QStringLiteral("sub/p%1.png").arg(i);
            project.writeImage(QStringLiteral("_palettes/") + names.last(),
                               ProjectFolderFixture::indexed(palettes.at(i), 2, 2));
        }
        PaletteChangeCollection& collection = project.document.paletteChanges;
        const QString path = project.path("target.png");
        // The reference for everything but the colours: recolouring may change the colour table
        // alone, so the size and each pixel's index must match the file's.
        const QImage original(path);
        const QImage image = collection.applyPaletteChangesToImage(path, &names);
        QCOMPARE(image.colorTable(), expected);
        QCOMPARE(image.size(), original.size());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelIndex(x, y), original.pixelIndex(x, y));
        }
        // The pixmap call must agree with the image call. Both are brought to ARGB32 because a
        // pixmap need not keep indexes and a colour table.
        QCOMPARE(collection.applyPaletteChanges(path, &names).toImage().convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
    }

    void trueColourTargetComesBackUnchanged()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("photo.png"), ProjectFolderFixture::solid(3, 3, qRgba(1, 2, 3, 255)));
        project.writeImage(QStringLiteral("_palettes/p.png"), ProjectFolderFixture::indexed({0, qRgb(9, 9, 9)}));
        QStringList names{QStringLiteral("p.png")};
        const QString path = project.path("photo.png");
        // With no colour table to change, the result must equal the file loaded without palettes.
        // A missing target gives a null pixmap instead.
        QCOMPARE(project.document.paletteChanges.applyPaletteChanges(path, &names).toImage(), QPixmap(path).toImage());
        QVERIFY(project.document.paletteChanges.applyPaletteChanges(project.path("none.png"), &names).isNull());
    }

    // A palette or a target image that is a pipe is never opened, so never waited on.
    void pipesAreNotOpened_data()
    {
        QTest::addColumn<bool>("palette");
        QTest::newRow("palette") << true;
        QTest::newRow("target") << false;
    }
    void pipesAreNotOpened()
    {
        QFETCH(bool, palette);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("target.png"), ProjectFolderFixture::indexed(TARGET));
        project.writeImage(QStringLiteral("_palettes/p.png"), ProjectFolderFixture::indexed({0, qRgb(9, 9, 9)}));
        const QString pipePath = project.path(palette ? "_palettes/p.png" : "target.png");
        // The regular file has to go first, as a pipe can't be made at a path already in use.
        QVERIFY(QFile::remove(pipePath));
        FifoGuard pipe(pipePath);
        QVERIFY(pipe.isMade());
        QStringList names{QStringLiteral("p.png")};
        PaletteChangeCollection& collection = project.document.paletteChanges;
        // An expected message that never comes fails the test, so this is set just for the refused
        // target, and before the call that warns.
        if (!palette)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, not a regular file: .*target\\.png"));
        const QPixmap recoloured = collection.applyPaletteChanges(project.path("target.png"), &names);
        // A refused palette still leaves a pixmap of the target, while a refused target gives
        // none. No entry is held either way: with the target refused, even the regular palette
        // isn't added.
        QCOMPARE(recoloured.isNull(), !palette);
        QCOMPARE(collection.count(), 0);
        QVERIFY2(!pipe.readerRead(), "the pipe was read");
    }

    void paletteNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("file") << "p.png" << true;
        QTest::newRow("sub-folder") << "sub/p.png" << true;
        QTest::newRow("parent") << "../p.png" << false;
        // One folder down and two up ends at p.png beside "_palettes/", a file the test does
        // write, so the refusal can't come from a missing file.
        QTest::newRow("parent after descent") << "sub/../../p.png" << false;
        QTest::newRow("absolute") << "/tmp/p.png" << false;
        QTest::newRow("backslash") << "sub\\..\\..\\p.png" << false;
        QTest::newRow("drive") << "C:/p.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void paletteNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        ProjectFolderFixture project;
        // The same palette lies inside and outside "_palettes/": only the inside one may be used.
        const QImage palette = ProjectFolderFixture::indexed({0, qRgb(9, 9, 9)});
        for (const char* place : {"p.png", "_palettes/p.png", "_palettes/sub/p.png"})
            project.writeImage(QString::fromLatin1(place), palette);
        const QString path = PaletteChangeCollection::palettePath(name);
        // Both ways in must agree on each name: palettePath() answers a refused one with an empty
        // path, addPaletteChange() with end() and nothing stored.
        QCOMPARE(!path.isEmpty(), accepted);
        if (accepted)
            QVERIFY(path.startsWith(project.path("_palettes/")));
        PaletteChangeCollection& collection = project.document.paletteChanges;
        QCOMPARE(collection.addPaletteChange(name) != collection.end(), accepted);
        QCOMPARE(collection.count(), accepted ? 1 : 0);
    }

    void withoutProjectFolderNothingLoads()
    {
        QTemporaryDir dir;
        const QString here = QDir::currentPath();
        QDir().mkpath(dir.path() + "/_palettes");
        ProjectFolderFixture::indexed({0, qRgb(9, 9, 9)}).save(dir.path() + "/_palettes/p.png");
        // From here a path relative to the current folder would find "_palettes/p.png". With no
        // project folder the name must still resolve to nothing.
        QDir::setCurrent(dir.path());
        PaletteChangeCollection collection;
        QCOMPARE(PaletteChangeCollection::palettePath(QStringLiteral("p.png")), QString());
        QVERIFY(collection.addPaletteChange(QStringLiteral("p.png")) == collection.end());
        QDir::setCurrent(here);
    }

    void entriesLifecycle()
    {
        ProjectFolderFixture project;
        PaletteChangeCollection& collection = project.document.paletteChanges;
        const QString name = QStringLiteral("late.png");
        // A failed add isn't remembered: the same name is accepted once its file exists.
        QVERIFY(collection.addPaletteChange(name) == collection.end());
        project.writeImage(QStringLiteral("_palettes/late.png"), ProjectFolderFixture::indexed({0, qRgb(5, 5, 5)}));
        auto held = collection.addPaletteChange(name);
        QVERIFY(held != collection.end());
        // Index 0 isn't counted, so a table of two colours gives 1 change, and the one of three
        // gives 2 after the refresh.
        QCOMPARE(held.value()->changes().size(), 1);

        // Held entries are not re-read until the collection is refreshed.
        project.writeImage(QStringLiteral("_palettes/late.png"),
                           ProjectFolderFixture::indexed({0, qRgb(5, 5, 5), qRgb(6, 6, 6)}));
        QCOMPARE(collection.addPaletteChange(name).value()->changes().size(), 1);
        collection.refreshPaletteChanges();
        QCOMPARE(held.value()->changes().size(), 2);
        // A solid image is no palette: the refresh makes the held entry invalid but doesn't remove
        // it, so the iterator can still be used and the count stays 1.
        project.writeImage(QStringLiteral("_palettes/late.png"), ProjectFolderFixture::solid(2, 2, 0xff000000));
        collection.refreshPaletteChanges();
        QVERIFY(!held.value()->isValid());
        QCOMPARE(collection.count(), 1);

        // A file whose header byte says "indexed" but that decodes to no table changes nothing.
        QByteArray fake(40, '\0');
        // In a PNG the colour type is byte 25, after 8 bytes of signature, 8 of chunk length and
        // type, 8 of width and height and 1 of bit depth; 3 means indexed. isValid() accepts the
        // entry on such a file, while changes() comes out empty.
        fake[25] = 3;
        project.writeBytes(QStringLiteral("_palettes/fake.png"), fake);
        PaletteChangeEntry entry(project.path("_palettes/fake.png"));
        QVERIFY(entry.isValid());
        QVERIFY(entry.changes().isEmpty());
    }
};

QTEST_MAIN(TestPaletteSwaps)
#include "tst_paletteswaps.moc"
