/*
 * Exercises JsonSpriteSheet and the collection that holds such atlases, from reading the JSON to
 * cutting out single pictures. Tests that read from disk write a sheet image and its JSON into a
 * fresh project folder, load the atlas from there and compare names, sizes and pixels with
 * worked-out values. Loading and drawing are checked apart: an unusable image or missing metadata
 * empties the atlas, while a frame that can't be drawn keeps its name and yields a null pixmap.
 * Size limits, the shared image budget and expected warnings are covered with inputs that sit just
 * inside or just outside each bound.
 */
#include <QtTest>

#include "document/pictures/imagebudget.h"
#include "packing/jsonspritesheet.h"
#include "packing/spritesheetcollection.h"
#include "support/fifoguard.h"
#include "support/peakmemory.h"
#include "support/projectfolderfixture.h"

namespace {

QVariantMap rect(int x, int y, int w, int h)
{
    return QVariantMap{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// Builds the smallest entry that can be drawn. It holds no "rotated" key, so the frame counts as
// upright unless a test inserts one, and no offset, so the cut lands at the top left of the source
// size.
QVariantMap frameEntry(const QVariantMap& frame, int sourceW, int sourceH)
{
    return QVariantMap{{"frame", frame}, {"sourceSize", QVariantMap{{"w", sourceW}, {"h", sourceH}}}};
}

}

// Qt Test runs the private slots; one whose name ends in _data fills the table, and its partner
// then runs once per row. A failing QCOMPARE or QVERIFY returns from the slot at once, so whatever
// must be undone has to sit in a destructor.
class TestJsonSpriteSheet : public QObject
{
    Q_OBJECT

private slots:
    void framesAreCutUpright_data()
    {
        QTest::addColumn<bool>("listForm");
        QTest::newRow("frames keyed by name") << false;
        QTest::newRow("frames listed with filename") << true;
    }
    void framesAreCutUpright()
    {
        QFETCH(bool, listForm);
        ProjectFolderFixture project;
        project.writeAtlas(listForm);
        const JsonSpriteSheet sheet(project.path("sheets/hero.json"));
        QVERIFY(!sheet.isEmpty());
        // Both JSON forms must give the same names in the same order, so the checks from here on
        // don't depend on listForm.
        QCOMPARE(sheet.frameNames(), QStringList({"arm.png", "leg.png"}));
        QCOMPARE(sheet.imageFileName(), project.path("sheets/hero.png"));

        const QImage arm = sheet.pixmapFromFileName(QStringLiteral("arm.png")).toImage();
        QCOMPARE(arm.size(), QSize(4, 2));
        QCOMPARE(arm.pixel(0, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(arm.pixel(3, 1), qRgba(255, 0, 0, 255));

        const QImage leg = sheet.pixmapFromFileName(QStringLiteral("leg.png")).toImage();
        QCOMPARE(leg.size(), QSize(5, 4));
        // The leg's 3 by 2 pixels of content sit at (1, 1) inside its 5 by 4 source, covering x 1
        // to 3 and y 1 to 2. Comparing pixel by pixel catches a shift as well as a wrong turn.
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x)
                QCOMPARE(leg.pixel(1 + x, 1 + y), ProjectFolderFixture::legColour(x, y));
        }
        // Two opposite corners of the source lie outside the content, so the trimmed margin must
        // come back transparent.
        QCOMPARE(qAlpha(leg.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(leg.pixel(4, 3)), 0);
        // Look-up by name is case-sensitive, and an unknown name gives a null pixmap.
        QVERIFY(sheet.pixmapFromFileName(QStringLiteral("Arm.png")).isNull());
    }

    void frameValues_data()
    {
        QTest::addColumn<QVariant>("rotated");
        QTest::addColumn<QVariant>("x");
        QTest::addColumn<bool>("expectedRotated");
        QTest::addColumn<int>("expectedX");
        // Coordinates are rounded to the nearest whole number, so 2.6 becomes 3 and -3.4 becomes
        // -3. Numeric strings are accepted, other text counts as 0, and 1.0e300 is held at
        // 1000000000 rather than overflowing an int. For "rotated", strings are read without
        // regard to case and a non-zero number means true.
        QTest::newRow("boolean true, whole number") << QVariant(true) << QVariant(4.0) << true << 4;
        QTest::newRow("string true, fraction") << QVariant("true") << QVariant(2.6) << true << 3;
        QTest::newRow("capitals, numeric string") << QVariant("TRUE") << QVariant("7") << true << 7;
        QTest::newRow("string false, text") << QVariant("false") << QVariant("seven") << false << 0;
        QTest::newRow("string 0, huge") << QVariant("0") << QVariant(1.0e300) << false << 1000000000;
        QTest::newRow("number") << QVariant(2.0) << QVariant(-3.4) << true << -3;
        QTest::newRow("missing") << QVariant() << QVariant() << false << 0;
    }
    void frameValues()
    {
        QFETCH(QVariant, rotated);
        QFETCH(QVariant, x);
        QFETCH(bool, expectedRotated);
        QFETCH(int, expectedX);
        QVariantMap entry{{"frame", QVariantMap{{"x", x}}}};
        // The "missing" row leaves the "rotated" key out altogether, while its x goes into the
        // frame as an invalid QVariant, so both kinds of absence are tried.
        if (rotated.isValid())
            entry.insert("rotated", rotated);
        // Parsing an entry needs neither an image nor a project, so a default-constructed sheet is
        // enough.
        const JsonFrame frame = JsonSpriteSheet().frameFromJson(entry);
        QCOMPARE(frame.rotated, expectedRotated);
        QCOMPARE(frame.frameX, expectedX);
        // The entry has no "w" and no "sourceSize"; absent sizes read as 0, which unusableInput
        // shows can't be drawn.
        QCOMPARE(frame.frameWidth, 0);
        QCOMPARE(frame.sourceWidth, 0);
    }

    // What makes an atlas empty, and frames kept without a picture.
    void unusableInput_data()
    {
        QTest::addColumn<QVariantMap>("root");
        QTest::addColumn<QStringList>("frames");
        const QVariantMap meta{{"image", "hero.png"}};
        const QVariantMap good{{"a.png", frameEntry(rect(0, 0, 2, 2), 2, 2)}};
        QTest::newRow("no frames") << QVariantMap{{"frames", QVariantMap()}, {"meta", meta}} << QStringList();
        QTest::newRow("no meta") << QVariantMap{{"frames", good}} << QStringList();
        QTest::newRow("missing image") << QVariantMap{{"frames", good}, {"meta", QVariantMap{{"image", "none.png"}}}}
                                       << QStringList();
        QTest::newRow("image outside the folder")
            << QVariantMap{{"frames", good}, {"meta", QVariantMap{{"image", "../outside.png"}}}} << QStringList();
        QTest::newRow("absolute image")
            << QVariantMap{{"frames", good}, {"meta", QVariantMap{{"image", "/tmp/outside.png"}}}} << QStringList();
        // Each of the first three entries breaks one rule: a zero frame width, a negative source
        // height, a source far too large. The sound d.png beside them shows that a bad neighbour
        // neither empties the atlas nor stops a good frame from being drawn.
        QTest::newRow("sizes not positive or too large")
            << QVariantMap{{"frames", QVariantMap{{"a.png", frameEntry(rect(0, 0, 0, 2), 2, 2)},
                                                  {"b.png", frameEntry(rect(0, 0, 2, 2), 2, -1)},
                                                  {"c.png", frameEntry(rect(0, 0, 2, 2), 100000, 100000)},
                                                  {"d.png", frameEntry(rect(0, 0, 2, 2), 2, 2)}}},
                           {"meta", meta}}
            << QStringList{"a.png", "b.png", "c.png", "d.png"};
    }
    void unusableInput()
    {
        QFETCH(QVariantMap, root);
        QFETCH(QStringList, frames);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("sheets/hero.png"), ProjectFolderFixture::solid(4, 4, 0xff00ff00));
        // This image really exists one level above the sheets folder, so "../outside.png" is
        // refused for where it points and not because nothing is there.
        project.writeImage(QStringLiteral("outside.png"), ProjectFolderFixture::solid(4, 4, 0xff00ff00));
        project.writeJson(QStringLiteral("sheets/hero.json"), root);
        const JsonSpriteSheet sheet(project.path("sheets/hero.json"));
        QCOMPARE(sheet.frameNames(), frames);
        // Emptiness follows the list of names, not whether a picture can be drawn: the last row
        // has three undrawable frames and still isn't empty.
        QCOMPARE(sheet.isEmpty(), frames.isEmpty());
        for (const QString& name : frames)
            QCOMPARE(sheet.pixmapFromFileName(name).isNull(), name != "d.png");
    }

    // Only the source size is allocated; what the frame names outside the
    // sheet is transparent, however far it reaches.
    void frameBeyondTheSheetIsTransparentThere_data()
    {
        QTest::addColumn<QVariantMap>("frame");
        QTest::addColumn<bool>("rotated");
        QTest::addColumn<QString>("expected");
        // The expected picture, row by row: "#" the sheet's colour, "." transparent.
        QTest::newRow("over the corner") << rect(2, 2, 4, 4) << false << "##..|##..|....|....";
        QTest::newRow("before the corner") << rect(-2, -1, 4, 4) << false << "....|..##|..##|..##";
        QTest::newRow("huge") << rect(0, 0, 16000, 16000) << false << "####|####|####|####";
        // Rotated frames are turned a quarter anticlockwise to stand upright. From (2, 1) the
        // sheet supplies 2 columns and 3 rows; turned, they are 3 wide and 2 high, and the cut's
        // left edge becomes the bottom, hence rows 2 and 3.
        QTest::newRow("rotated, over the corner") << rect(2, 1, 4, 4) << true << "....|....|###.|###.";
        // The turn puts the cut's left columns at the bottom of a picture 16000 high, so the
        // sheet's four columns land in rows 15996 to 15999, far below the 4 rows that are kept.
        QTest::newRow("rotated, huge") << rect(0, 0, 16000, 16000) << true << "....|....|....|....";
    }
    void frameBeyondTheSheetIsTransparentThere()
    {
        QFETCH(QVariantMap, frame);
        QFETCH(bool, rotated);
        QFETCH(QString, expected);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("s.png"), ProjectFolderFixture::solid(4, 4, 0xff00ff00));
        QVariantMap entry = frameEntry(frame, 4, 4);
        entry.insert("rotated", rotated ? "true" : "false");
        project.writeJson(QStringLiteral("s.json"),
                          {{"frames", QVariantMap{{"edge", entry}}}, {"meta", QVariantMap{{"image", "s.png"}}}});
        const QImage edge = JsonSpriteSheet(project.path("s.json")).pixmapFromFileName("edge").toImage();
        QCOMPARE(edge.size(), QSize(4, 4));
        QStringList rows;
        for (int y = 0; y < 4; ++y) {
            QString row;
            // A pixel that is neither the exact sheet colour nor fully transparent becomes "?",
            // which no expected string holds, so blended edges fail too.
            for (int x = 0; x < 4; ++x)
                row += edge.pixel(x, y) == 0xff00ff00u ? '#' : qAlpha(edge.pixel(x, y)) == 0 ? '.' : '?';
            rows << row;
        }
        QCOMPARE(rows.join('|'), expected);
    }

    // A source size is refused far beyond the sheet (four times its side,
    // at least 1024) or beyond what an image may decode to.
    void sourceSizeTiedToTheSheet_data()
    {
        QTest::addColumn<QSize>("sheet");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<bool>("drawn");
        // The limit applies to each side on its own: 4 x 300 = 1200 and 4 x 260 = 1040. The next
        // two rows exceed one side by a single pixel.
        QTest::newRow("four times the sheet") << QSize(300, 260) << QSize(1200, 1040) << true;
        QTest::newRow("wider") << QSize(300, 260) << QSize(1201, 1040) << false;
        QTest::newRow("taller") << QSize(300, 260) << QSize(1200, 1041) << false;
        // Four times a side of 4 would be only 16, so the floor of 1024 decides here.
        QTest::newRow("small sheet, 1024") << QSize(4, 4) << QSize(1024, 1024) << true;
        QTest::newRow("small sheet, 1025") << QSize(4, 4) << QSize(1025, 8) << false;
        // 16400 is exactly 4 x 4100 and the picture would need only 656000 bytes, so the length of
        // the side alone causes the refusal.
        QTest::newRow("side too long to decode") << QSize(4100, 4) << QSize(16400, 10) << false;
        // Both sides pass the fourfold rule (16384 and 4100), but 16384 x 4097 x 4 bytes is 65536
        // bytes over 256 MB.
        QTest::newRow("too many bytes to decode") << QSize(4096, 1025) << QSize(16384, 4097) << false;
    }
    void sourceSizeTiedToTheSheet()
    {
        QFETCH(QSize, sheet);
        QFETCH(QSize, source);
        QFETCH(bool, drawn);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("s.png"),
                           ProjectFolderFixture::solid(sheet.width(), sheet.height(), 0xff0000ff));
        project.writeJson(QStringLiteral("s.json"),
                          {{"frames", QVariantMap{{"f", frameEntry(rect(0, 0, 2, 2), source.width(), source.height())},
                                                  {"small", frameEntry(rect(0, 0, 2, 2), 2, 2)}}},
                           {"meta", QVariantMap{{"image", "s.png"}}}});
        const JsonSpriteSheet atlas(project.path("s.json"));
        QCOMPARE(atlas.frameNames(), (QStringList{"f", "small"}));
        const QPixmap picture = atlas.pixmapFromFileName("f");
        QCOMPARE(picture.isNull(), !drawn);
        if (drawn)
            QCOMPARE(picture.size(), source);
        // A refused frame must not spoil its neighbours in the same atlas.
        QCOMPARE(atlas.pixmapFromFileName("small").size(), QSize(2, 2));
    }

    // A small atlas whose frames name sources thousands of times the sheet:
    // loading it draws no frame, and those frames get no picture.
    void frameBombIsRefused()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("s.png"), ProjectFolderFixture::solid(4, 4, 0xff0000ff));
        QVariantMap frames;
        // 8000 is over the 1024 allowed for a 4 by 4 sheet, so these are refused by size alone,
        // before a total comes into play.
        for (int i = 0; i < 4; ++i)
            frames.insert(QStringLiteral("big_%1").arg(i), frameEntry(rect(0, 0, 4, 4), 8000, 8000));
        frames.insert("fine", frameEntry(rect(0, 0, 4, 4), 4, 4));
        project.writeJson(QStringLiteral("s.json"), {{"frames", frames}, {"meta", QVariantMap{{"image", "s.png"}}}});
        const JsonSpriteSheet atlas(project.path("s.json"));
        QCOMPARE(atlas.frameNames().size(), 5);
        QVERIFY(!atlas.isEmpty());
        QVERIFY(atlas.pixmapFromFileName("big_0").isNull());
        QVERIFY(atlas.pixmapFromFileName("big_3").isNull());
        QCOMPARE(atlas.pixmapFromFileName("fine").toImage().pixel(3, 3), 0xff0000ffu);
        // Drawn once and kept.
        QCOMPARE(atlas.pixmapFromFileName("fine").cacheKey(), atlas.pixmapFromFileName("fine").cacheKey());
    }

    // Frames are drawn at their source sizes: a small atlas naming large sources
    // draws them only while the sheet and its frames stay within their total.
    void framesStayWithinATotal()
    {
        ProjectFolderFixture project;
        // A side of 2048 allows sources up to 8192, so each big frame passes the size rule by
        // itself and only the total can refuse it.
        project.writeImage(QStringLiteral("s.png"), ProjectFolderFixture::solid(2048, 2048, 0xff0000ff));
        QVariantMap frames;
        for (int i = 0; i < 12; ++i)
            frames.insert(QStringLiteral("big_%1").arg(i), frameEntry(rect(0, 0, 4, 4), 8192, 8192));
        frames.insert("small", frameEntry(rect(0, 0, 4, 4), 64, 64));
        project.writeJson(QStringLiteral("s.json"), {{"frames", frames}, {"meta", QVariantMap{{"image", "s.png"}}}});
        const JsonSpriteSheet atlas(project.path("s.json"));
        // The sheet takes 16 MB and each big frame 256 MB. With big_0 drawn the sum is 272 MB;
        // big_1 would bring it to 528 MB and is refused, while the 16 KB of "small" still fit.
        QCOMPARE(atlas.pixmapFromFileName("big_0").size(), QSize(8192, 8192));
        // The expected warning has to be announced before the call that logs it; if it never
        // comes, Qt Test fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Frame big_1 of .*s\\.json not drawn"));
        QVERIFY(atlas.pixmapFromFileName("big_1").isNull());
        // Refused for good, without a second message.
        QVERIFY(atlas.pixmapFromFileName("big_1").isNull());
        QCOMPARE(atlas.pixmapFromFileName("small").size(), QSize(64, 64));
    }

    // Frames count in the open projects' image budget, asked before each is
    // drawn: a small atlas of twelve large frames draws those that fit, and
    // the rest are refused with the budget's message without being made.
    void framesAreTakenFromTheImageBudget()
    {
        const qint64 limitBefore = ImageBudget::limit();
        // The limit is shared by the whole process, so it is put back in a destructor, which also
        // runs when a failed check leaves early. Being declared before the project and the atlas,
        // it is destroyed after them.
        struct RestoreLimit
        {
            qint64 limit;
            ~RestoreLimit() { ImageBudget::setLimit(limit); }
        } restore{limitBefore};
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("s.png"), ProjectFolderFixture::solid(1024, 1024, 0xff0000ff));
        QVariantMap frames;
        // Numbers are padded to two digits, big_00 to big_11; the loop further down has to build
        // its names the same way.
        for (int i = 0; i < 12; ++i)
            frames.insert(QStringLiteral("big_%1").arg(i, 2, 10, QLatin1Char('0')),
                          frameEntry(rect(0, 0, 4, 4), 4096, 2048));
        project.writeJson(QStringLiteral("s.json"), {{"frames", frames}, {"meta", QVariantMap{{"image", "s.png"}}}});
        const JsonSpriteSheet atlas(project.path("s.json"));
        // 4096 x 2048 x 4 is 32 MB. The limit is set once the atlas is loaded, 48 MB above what is
        // in use by then, so big_00 leaves 16 MB and no second frame fits.
        const qint64 frameBytes = qint64(4096) * 2048 * 4;
        // Room for one frame and a half.
        ImageBudget::setLimit(ImageBudget::used() + frameBytes + frameBytes / 2);
        QCOMPARE(atlas.pixmapFromFileName("big_00").size(), QSize(4096, 2048));

        // Measuring starts after big_00 is drawn, so that only the refused frames count.
        const PeakMemory peak;
        for (int i = 1; i < 12; ++i) {
            const QString name = QStringLiteral("big_%1").arg(i, 2, 10, QLatin1Char('0'));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("Frame " + name
                                                    + " of .*s\\.json not drawn: the open projects' images would "
                                                      "take more than \\d+ MB"));
            QVERIFY(atlas.pixmapFromFileName(name).isNull());
        }
        // A negative growth skips the check. Otherwise the peak must rise by less than 16 MB, half
        // a frame, so making even one of the eleven and then discarding it would show.
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < frameBytes / 1024 / 2,
                     qPrintable(QStringLiteral("the peak grew by %1 MB").arg(peak.growthKb() / 1024)));
        QVERIFY(ImageBudget::used() <= ImageBudget::limit());
    }

    // A sheet image that is a pipe is refused unopened, so never waited on, and the atlas is empty.
    void pipeSheetImageIsRefused()
    {
        ProjectFolderFixture project;
        project.writeJson(QStringLiteral("s.json"),
                          {{"frames", QVariantMap{{"f", frameEntry(rect(0, 0, 2, 1), 2, 1)}}},
                           {"meta", QVariantMap{{"image", "s.png"}}}});
        // The pipe has to stand in the image's place before the atlas is loaded. The frame itself
        // is sound, so only the image can leave the atlas empty.
        FifoGuard pipe(project.path("s.png"));
        QVERIFY(pipe.isMade());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, not a regular file: .*s\\.png"));
        QVERIFY(JsonSpriteSheet(project.path("s.json")).isEmpty());
        QVERIFY2(!pipe.readerRead(), "the pipe was read");
    }

    // A sheet image beyond the decoding limits leaves the atlas empty.
    void oversizedSheetImageIsRefused()
    {
        ProjectFolderFixture project;
        // At 16385 by 1 the image needs only about 64 KB, so it is the long side that gets it
        // refused.
        project.writeImage(QStringLiteral("s.png"), ProjectFolderFixture::solid(16385, 1, 0xff0000ff));
        project.writeJson(QStringLiteral("s.json"),
                          {{"frames", QVariantMap{{"f", frameEntry(rect(0, 0, 2, 1), 2, 1)}}},
                           {"meta", QVariantMap{{"image", "s.png"}}}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, too large.*s\\.png"));
        QVERIFY(JsonSpriteSheet(project.path("s.json")).isEmpty());
    }

    void collectionKeysAndLoading()
    {
        ProjectFolderFixture project;
        project.writeAtlas();
        SpriteSheetCollection* sheets = project.document.spriteSheetCollection();
        QCOMPARE(sheets->count(), 0);
        // With false the collection only looks up what it already holds; with true it loads a
        // sheet it lacks.
        QCOMPARE(sheets->spriteSheet(QStringLiteral("sheets/hero.json"), false), nullptr);
        JsonSpriteSheet* loaded = sheets->spriteSheet(QStringLiteral("sheets/hero.json"), true);
        QVERIFY(loaded);
        // A relative key and the absolute path of the same file must lead to one entry, hence the
        // comparison of pointers.
        QCOMPARE(sheets->spriteSheet(project.path("sheets/hero.json"), false), loaded);
        QCOMPARE(sheets->spriteSheetImageFileNameFromSheetFileName(QStringLiteral("sheets/hero.json")),
                 project.path("sheets/hero.png"));
        QCOMPARE(sheets->spriteSheetImageFromFileName(QStringLiteral("sheets/hero.json")).size(), QSize(16, 16));

        // A look-up never reloads; a forced reload does, and drops what no longer reads.
        project.writeJson(QStringLiteral("sheets/hero.json"),
                          {{"frames", QVariantMap{{"new.png", frameEntry(rect(0, 0, 2, 2), 2, 2)}}},
                           {"meta", QVariantMap{{"image", "hero.png"}}}});
        // The file now lists only new.png, yet arm.png is still found: true loads a missing sheet
        // but doesn't refresh one already held.
        QVERIFY(sheets->spriteSheet(QStringLiteral("sheets/hero.json"), true)->hasFrame("arm.png"));
        KelvaneSettings::appendSpriteSheet(QStringLiteral("sheets/hero.json"), true);
        QCOMPARE(sheets->spriteSheet(QStringLiteral("sheets/hero.json"), false)->frameNames(),
                 QStringList{"new.png"});
        // With the file gone, the forced reload can't read the sheet and removes its entry instead
        // of keeping the old one.
        QFile::remove(project.path("sheets/hero.json"));
        sheets->appendSpriteSheet(QStringLiteral("sheets/hero.json"), true);
        QCOMPARE(sheets->count(), 0);

        // Keys that leave the project folder are not loaded.
        project.writeAtlas();
        // The atlas is written again first, so "../sheets/hero.json" seen from "inner" names a
        // file that exists, and the null result comes from the key leaving the folder.
        project.document.setFilePath(project.path("inner"));
        QCOMPARE(sheets->spriteSheet(QStringLiteral("../sheets/hero.json"), true), nullptr);
        QCOMPARE(sheets->count(), 0);
    }
};

// Pixmaps need a GUI application object, which this macro sets up when the test is built with Qt
// Gui or Widgets. The moc output is included below it because the Q_OBJECT class is defined in a
// source file, not a header.
QTEST_MAIN(TestJsonSpriteSheet)
#include "tst_jsonspritesheet.moc"
