/*
 * Builds documents with small in-memory or on-disk images and checks which picture a file shows
 * once character maps or palette swaps are applied. A character map leaves the files themselves
 * alone and sets a target address on them, which is read back through FileInfo or charMapTarget().
 * Palette swaps change the pixmap of the file instead, so those checks compare pixels and pixmap
 * cache keys before and after.
 */
#include <QtTest>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "support/projectfolderfixture.h"

class TestCharMapsOnDocument : public QObject
{
    Q_OBJECT

private slots:
    // Maps of one entity: "first" replaces a by b and hides d, "second"
    // replaces a by c, "chain" replaces b by c. Expected: the file each of
    // a, b, c, d shows ("-" for none).
    void stackRedirectsFiles_data()
    {
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no map") << QStringList() << "abcd";
        QTest::newRow("one map") << QStringList{"first"} << "bbc-";
        // For the files a, b, c, d in turn: "first" then "second" sends a to b and then to c, so a
        // shows c; b and c show themselves and d stays hidden, which gives cbc-.
        QTest::newRow("later map wins") << QStringList{"first", "second"} << "cbc-";
        QTest::newRow("order matters") << QStringList{"second", "first"} << "bbc-";
        // Redirects are not followed on: a goes to b and b goes to c, but a still shows b and not
        // c.
        QTest::newRow("one step only") << QStringList{"first", "chain"} << "bcc-";
        QTest::newRow("another file only") << QStringList{"chain"} << "accd";
    }
    void stackRedirectsFiles()
    {
        QFETCH(QStringList, stack);
        QFETCH(QString, shown);
        KelxData document;
        Folder* folder = new Folder(QStringLiteral("."));
        document.appendFolder(folder);
        QHash<QChar, File*> files;
        // Each file gets a colour of its own, so comparing pictures below can tell which file is
        // shown.
        const QVector<QRgb> colours{0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
        for (int i = 0; i < 4; ++i) {
            const QChar letter = QLatin1Char(char('a' + i));
            File* file = new File(QString(letter) + QStringLiteral(".png"));
            folder->appendFile(file);
            file->setPixmap(QPixmap::fromImage(ProjectFolderFixture::solid(8, 8, colours.at(i))));
            files.insert(letter, file);
        }
        Entity* entity = new Entity(true);
        document.appendEntity(entity, -1);
        // A pair whose second character is 0 maps the file to an empty Address, which means that
        // it shows nothing.
        auto addMap = [&](const QString& name, QVector<QPair<char, char>> pairs) {
            CharacterMap map;
            map.name = name;
            for (const auto& pair : pairs)
                map.addMap(files.value(QLatin1Char(pair.first))->address(),
                           pair.second ? files.value(QLatin1Char(pair.second))->address() : Address());
            entity->appendCharMap(map, -1);
        };
        addMap(QStringLiteral("first"), {{'a', 'b'}, {'d', 0}});
        addMap(QStringLiteral("second"), {{'a', 'c'}});
        addMap(QStringLiteral("chain"), {{'b', 'c'}});

        // Leftovers of an earlier stack are cleared first.
        *files.value('c')->charMapTarget() = files.value('a')->address();
        // The maps are made active in the order of the stack, and applyMaps() runs once after the
        // last. With an empty stack it must still clear the target set above, or c would show a
        // where "abcd" expects c.
        for (const QString& name : stack)
            entity->makeCharMapActive(name, true);
        entity->applyMaps();

        for (int i = 0; i < 4; ++i) {
            const QChar letter = QLatin1Char(char('a' + i));
            const FileInfo reference(files.value(letter));
            File* expected = shown.at(i) == QLatin1Char('-') ? nullptr : files.value(shown.at(i));
            // file(true) gives the file after redirection; for a hidden file it must be null, not
            // the original.
            QCOMPARE(reference.file(true), expected);
            const QImage picture = reference.pixmap(true).toImage();
            if (expected) {
                QCOMPARE(picture, expected->pixmap().toImage());
            } else {
                // A hidden file still yields a pixmap, 50 by 50 pixels and transparent at its
                // centre, so callers get a picture to draw and not a null one.
                QCOMPARE(picture.size(), QSize(50, 50));
                QCOMPARE(qAlpha(picture.pixel(25, 25)), 0);
            }
        }
    }

    void applyCharMapSkipsVanishedOriginals()
    {
        KelxData document;
        Folder* folder = new Folder(QStringLiteral("."));
        document.appendFolder(folder);
        File* a = new File(QStringLiteral("a.png"));
        File* gone = new File(QStringLiteral("gone.png"));
        folder->appendFile(a);
        folder->appendFile(gone);
        CharacterMap map;
        // The entry for the file that will be deleted comes first, so the test fails if applying
        // the map stops there instead of going on to the entry that hides a.
        map.addMap(gone->address(), a->address());
        map.addMap(a->address(), Address());
        delete gone;
        document.applyCharMap(map);
        QCOMPARE(a->charMapTarget()->address()->file(false), nullptr);
        document.clearActiveCharMaps();
        // Clearing points the target of a file back at the file itself, not at nothing.
        QCOMPARE(a->charMapTarget()->address()->file(false), a);
    }

    // Only palette-indexed image files take the palettes; sheet frames,
    // placeholders and true-colour images keep their pictures.
    void paletteSwapsRecolourIndexedFilesOnly()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        // The palette has two colours. Only the second, teal, is expected to appear in the image,
        // at pixel (1, 0).
        project.writeImage(QStringLiteral("_palettes/teal.png"),
                           ProjectFolderFixture::indexed({qRgb(9, 9, 9), qRgb(0, 128, 128)}));
        project.writeImage(QStringLiteral("gone/x.png"), ProjectFolderFixture::solid(2, 2, 0xff000000));
        KelxData& document = project.document;
        File* indexed = document.file(QStringLiteral("images/indexed.png"), true);
        File* trueColour = document.file(QStringLiteral("a.png"), true);
        File* frame = document.file(QStringLiteral("<sheets/hero.json>/arm.png"), true);
        File* missing = document.file(QStringLiteral("gone/x.png"), true);
        // The image is on disk when the document first loads it, then removed and refreshed, so
        // the File stays in the document with a placeholder for its picture.
        QFile::remove(project.path("gone/x.png"));
        missing->refreshPixmapToFile(QString());
        QVERIFY(indexed && trueColour && frame && missing);
        // A QPixmap's cache key changes when its contents are altered or another pixmap takes its
        // place, so an equal key afterwards shows that the picture was not touched, which is
        // stricter than comparing pixels.
        const qint64 trueColourKey = trueColour->pixmap().cacheKey();
        const qint64 frameKey = frame->pixmap().cacheKey();
        const qint64 missingKey = missing->pixmap().cacheKey();
        const QImage plain = indexed->pixmap().toImage();

        QStringList palettes{QStringLiteral("teal.png")};
        document.applyPaletteSwaps(&palettes, false);
        const QImage recoloured = indexed->pixmap().toImage();
        QCOMPARE(recoloured.pixel(1, 0), qRgb(0, 128, 128));
        // The neighbours keep their colours: pixel (0, 0) does not take the palette's first
        // colour, and pixel (2, 0) is unaffected too.
        QCOMPARE(recoloured.pixel(0, 0), plain.pixel(0, 0));
        QCOMPARE(recoloured.pixel(2, 0), plain.pixel(2, 0));
        QCOMPARE(trueColour->pixmap().cacheKey(), trueColourKey);
        QCOMPARE(frame->pixmap().cacheKey(), frameKey);
        QCOMPARE(missing->pixmap().cacheKey(), missingKey);

        // The quick mode needs a canvas; without one nothing changes.
        QStringList none;
        document.applyPaletteSwaps(&none, true);
        QCOMPARE(indexed->pixmap().toImage().pixel(1, 0), qRgb(0, 128, 128));
        // An empty list applied in full brings back the picture from before the swap, so swaps
        // have to start from the image's original colours and not from the last result.
        document.applyPaletteSwaps(&none, false);
        QCOMPARE(indexed->pixmap().toImage(), plain);
    }
};

QTEST_MAIN(TestCharMapsOnDocument)
#include "tst_charmapsondocument.moc"
