/*
 * Checks the calculations an export relies on, with plain values and without opening a window or
 * writing a file. Most tests come in pairs: a slot ending in _data fills a table, and the slot of
 * the same name runs once per row and compares results with the columns named in QTEST. The GIF
 * tests belong together, since both the choice of frames and their delays rest on times rounded to
 * hundredths of a second. The sheet limits are compared with ImageLimits rather than with fixed
 * answers, so the two must change together.
 */
#include <QtTest>

#include "document/pictures/imagelimits.h"
#include "export/exporttiming.h"

// The arithmetic behind the export's fields, sheets, GIF delays, frame sizes and names.
class TestExportTiming : public QObject
{
    Q_OBJECT

private slots:
    // One field decides, the other two follow, for an animation of 1000 ms.
    void framesFromOneField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("interval");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("leftover");
        // 1000 / 16 is 62.5, cut to 62 images. They cover 62 * 16 = 992 ms, so 8 ms are left over.
        QTest::newRow("interval 16") << "interval" << 16.0 << 62 << 16 << 62.5 << "trimming 8 ms";
        QTest::newRow("interval 100") << "interval" << 100.0 << 10 << 100 << 10.0 << "";
        // 1000 / 24 is cut to 41 ms, and 24 whole steps of 41 make 984, leaving 16. The rate stays
        // at the 24 that was entered and does not become 1000 / 41, about 24.4.
        QTest::newRow("fps 24 keeps 24") << "fps" << 24.0 << 24 << 41 << 24.0 << "trimming 16 ms";
        // A rate of 0 must not divide by zero; it gives the shortest interval, 1 ms, and the field
        // keeps its 0.
        QTest::newRow("fps 0") << "fps" << 0.0 << 1000 << 1 << 0.0 << "";
        // The interval would be 1e12 ms, so it is held at MaximumField. Not one whole step fits,
        // so the single image leaves all 1000 ms as leftover.
        QTest::newRow("fps tiny clamps") << "fps" << 1e-9 << 1 << int(ExportTiming::MaximumField) << 1e-9
                                         << "trimming 1000 ms";
        QTest::newRow("images 3") << "images" << 3.0 << 3 << 333 << 1000.0 / 333 << "trimming 1 ms";
        // Half a millisecond per image is raised to 1 ms, while the entered count of 2000 stays,
        // although only 1000 such steps fit.
        QTest::newRow("images 2000") << "images" << 2000.0 << 2000 << 1 << 1000.0 << "";
    }
    void framesFromOneField()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        const int length = 1000;
        // Any field other than "interval" or "fps" is taken as an image count. The value is a
        // double in the table and is cut to an int where whole numbers are needed.
        const ExportTiming::Frames frames = field == QLatin1String("interval") ? ExportTiming::fromInterval(length, int(value))
            : field == QLatin1String("fps")                                    ? ExportTiming::fromFps(length, value)
                                                                               : ExportTiming::fromImages(length, int(value));
        QTEST(frames.images, "images");
        QTEST(frames.interval, "interval");
        // QTEST compares doubles with a small tolerance, so a rate such as 1000 / 333 need not
        // match to the last bit.
        QTEST(frames.fps, "fps");
        QTEST(ExportTiming::leftoverText(length, frames.interval), "leftover");
    }

    // 0 / 16 would give no images; the count is raised to 1 so that a single pose can still be
    // exported.
    void zeroLengthStillTakesOneImage() { QCOMPARE(ExportTiming::fromInterval(0, 16).images, 1); }

    void tiles_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("other");
        // The division rounds up: 62 frames fill six rows of 10 and start a seventh. The same
        // function gives the columns when the rows are fixed.
        QTest::newRow("62 in 10 columns") << 10 << 62 << 7;
        QTest::newRow("12 in 5") << 5 << 12 << 3;
        QTest::newRow("10 in 5") << 5 << 10 << 2;
        QTest::newRow("10 in 3 rows") << 3 << 10 << 4;
        QTest::newRow("9 in 3 rows") << 3 << 9 << 3;
        QTest::newRow("one each") << 10 << 10 << 1;
        QTest::newRow("no frames") << 4 << 0 << 0;
    }
    void tiles()
    {
        QFETCH(int, tiles);
        QFETCH(int, frames);
        QTEST(ExportTiming::otherTiles(tiles, frames), "other");
    }

    // A GIF keeps the frames that last 2 hundredths or more from their own rounded time.
    void gifFrameTimes_data()
    {
        QTest::addColumn<QVector<int>>("starts");
        QTest::addColumn<int>("end");
        QTest::addColumn<QVector<int>>("kept");
        QTest::newRow("none") << QVector<int>() << 1000 << QVector<int>();
        // 10 ms is only 1 hundredth, but there is no earlier frame to merge it into, and a GIF
        // needs at least one.
        QTest::newRow("a lone short frame stays") << QVector<int>{0} << 10 << QVector<int>{0};
        QTest::newRow("exactly 2 apart") << QVector<int>{0, 20, 40} << 60 << QVector<int>{0, 20, 40};
        // 14 ms rounds to 1 hundredth and is merged into the frame at 0; 15 ms rounds to 2 and is
        // kept. The original times are returned, not the rounded ones.
        QTest::newRow("1.5 rounds to 2") << QVector<int>{0, 14, 15, 40} << 60 << QVector<int>{0, 15, 40};
        // From 40 to 54 ms is 5 - 4 = 1 hundredth, so the last frame goes and the one at 20 lasts
        // until the end.
        QTest::newRow("short last merged") << QVector<int>{0, 20, 40} << 54 << QVector<int>{0, 20};
        // 990 lasts 1 hundredth before the end and 1200 lies after it, so both are dropped and 500
        // holds to 1000.
        QTest::newRow("past the end merged") << QVector<int>{0, 500, 990, 1200} << 1000 << QVector<int>{0, 500};
    }
    void gifFrameTimes()
    {
        QFETCH(QVector<int>, starts);
        QFETCH(int, end);
        QTEST(ExportTiming::gifFrameTimes(starts, end), "kept");
    }

    // A time-step GIF's frames: 20 ms apart or more, starting where the walk's do, the last
    // holding the leftover the dialog trims.
    void gifStepFrames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("frameCount");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("end");
        QTest::newRow("16 ms, leftover held") << 1000 << 16 << 62 << 50 << 1000;
        // The 20 steps end at 980. The remaining 20 ms would be long enough for one more frame,
        // but the last one holds them instead, so the count stays as asked.
        QTest::newRow("49 ms, 20 ms leftover held") << 1000 << 49 << 20 << 20 << 1000;
        // Fewer frames than the animation holds end the walk at 10 * 16 = 160 ms, not at the full
        // length.
        QTest::newRow("first ten") << 1000 << 16 << 10 << 8 << 160;
        QTest::newRow("past the length") << 1000 << 300 << 10 << 4 << 1000;
        QTest::newRow("shorter than a frame") << 10 << 16 << 1 << 1 << 10;
        // With no interval or no length there is nothing to walk: no frames and an end of 0,
        // rather than a division by zero or an endless loop.
        QTest::newRow("no interval") << 1000 << 0 << 62 << 0 << 0;
        QTest::newRow("no length") << 0 << 16 << 1 << 0 << 0;
    }
    void gifStepFrames()
    {
        QFETCH(int, length);
        QFETCH(int, interval);
        QFETCH(int, frameCount);
        QTEST(ExportTiming::gifStepFrames(length, interval, frameCount), "frames");
        QTEST(ExportTiming::walkedEnd(length, interval, frameCount), "end");
        // The count and the list of times are worked out by separate calls, so they are held to
        // the same number.
        QTEST(ExportTiming::gifStepTimes(length, interval, frameCount).size(), "frames");
    }

    // Delays come from the rounded running time, so they add up to the whole length.
    void gifDelaysFollowTheRunningTime()
    {
        QList<int> delays;
        int sum = 0;
        for (int frame = 0; frame < 62; ++frame) {
            const int delay = ExportTiming::gifDelay(frame * 16, frame * 16 + 16);
            delays << delay;
            sum += delay;
        }
        // The running times 16, 32, 48, 64, 80 and 96 ms round to 2, 3, 5, 6, 8 and 10 hundredths;
        // the delays are the steps between them.
        QCOMPARE(delays.mid(0, 6), (QList<int>{2, 1, 2, 1, 2, 2}));
        // 62 * 16 = 992 ms gives 99. Rounding each frame by itself would give 62 * 2 = 124 and
        // play a quarter too slowly.
        QCOMPARE(sum, 99);
        QCOMPARE(ExportTiming::gifDelay(0, 250), 25);
        QCOMPARE(ExportTiming::gifDelay(250, 700), 45);
        QCOMPARE(ExportTiming::gifDelay(700, 1000), 30);
        QCOMPARE(ExportTiming::gifDelay(0, 5), 1);
        // 5 ms already rounds up to 1 hundredth and 10 ms is 1 as well, so nothing is left for
        // this frame. A delay of 0 is possible, which is why short frames are merged first.
        QCOMPARE(ExportTiming::gifDelay(5, 10), 0);
    }

    void renderedSize_data()
    {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<bool>("pixelArt");
        QTest::addColumn<QSize>("size");
        QTest::newRow("plain") << QRectF(0, 0, 320, 240) << false << QSize(320, 240);
        QTest::newRow("fraction truncates") << QRectF(0, 0, 99.9, 50) << false << QSize(99, 50);
        QTest::newRow("pixel art counts both edges") << QRectF(0, 0, 200, 100) << true << QSize(201, 101);
        // The edges are rounded outwards and both are counted: -50.3 to 50.3 becomes -51 to 51,
        // which is 103 pixels, and -80.7 to 39.5 becomes -81 to 40, which is 122.
        QTest::newRow("pixel art fraction") << QRectF(-50.3, -80.7, 100.6, 120.2) << true << QSize(103, 122);
        // A side under one pixel is cut to 0 while the other keeps its value, so a caller has to
        // test both sides.
        QTest::newRow("nothing") << QRectF(0, 0, 0.5, 10) << false << QSize(0, 10);
        QTest::newRow("not finite") << QRectF(0, 0, qInf(), 10) << false << QSize(0, 10);
    }
    void renderedSize()
    {
        QFETCH(QRectF, target);
        QFETCH(bool, pixelArt);
        QTEST(ExportTiming::renderedSize(target, pixelArt), "size");
    }

    // The snapped source has the same 103 x 122 size as the rendered target for this box, so one
    // source unit falls on one pixel.
    void pixelSnappedSource() { QCOMPARE(ExportTiming::pixelSnapped(QRectF(-50.3, -80.7, 100.6, 120.2)), QRectF(-51, -81, 103, 122)); }

    // A sheet too large for memory or for the painter is refused before anything is made.
    void imageSizeLimits()
    {
        QString why;
        QVERIFY(ExportTiming::imageSizeFits(4096, 4096, &why));
        // 70000 * 40000 is 2800000000, more than a 32-bit int holds. The first factor is widened
        // before the product is made, and the message must show the full number.
        QVERIFY(!ExportTiming::imageSizeFits(qint64(70000) * 40000, 10, &why));
        QVERIFY(why.contains(QStringLiteral("2800000000 x 10")));
        QVERIFY(!ExportTiming::imageSizeFits(30000, 30000, nullptr));
        QVERIFY(!ExportTiming::imageSizeFits(0, 10, nullptr));
    }

    // A sprite sheet keeps within what the program's own reader loads, and agrees with it at
    // every edge.
    void sheetSizeLimits_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::newRow("longest side") << qint64(16384) << qint64(1);
        QTest::newRow("a pixel past the side") << qint64(1) << qint64(16385);
        // At 4 bytes a pixel, 16384 * 4096 is exactly 256 MB and still allowed; the next row adds
        // one line and is not.
        QTest::newRow("256 MB exactly") << qint64(16384) << qint64(4096);
        QTest::newRow("a row past 256 MB") << qint64(16384) << qint64(4097);
        // About 102 MB, so the memory limit is not the reason: the side of 32550 is past 16384.
        QTest::newRow("within the painter, past the reader") << qint64(785) << qint64(32550);
        QTest::newRow("no pixels") << qint64(0) << qint64(10);
    }
    void sheetSizeLimits()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        // The expected answer comes from the reader's own rule, not from a column. The casts to
        // int lose nothing for the sizes in the table.
        const bool readable = ImageLimits::sizeAllowed(QSize(int(width), int(height)));
        QString why;
        QCOMPARE(ExportTiming::sheetSizeFits(width, height, &why), readable);
        // The wording is checked only for sheets that are too large; the row without pixels is
        // refused too, but not held to this text.
        if (!readable && width > 0)
            QCOMPARE(why, QStringLiteral("A sprite sheet of %1 x %2 pixels is too large to load: at most 16384 pixels "
                                         "a side and 256 MB.")
                              .arg(width)
                              .arg(height));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "idle" << "idle";
        QTest::newRow("parent") << "../x" << "___x";
        QTest::newRow("backslash") << "a\\b" << "a_b";
        QTest::newRow("control") << QStringLiteral("a\nb\tc") << "a_b_c";
        QTest::newRow("dots") << ".." << "__";
        // A single dot between other characters stays; it is two in a row that are replaced.
        QTest::newRow("one dot") << "v1.2" << "v1.2";
    }
    void names()
    {
        QFETCH(QString, name);
        QTEST(ExportTiming::safeNamePart(name), "safe");
    }

    // A batch output's base: stack files keep everything up to their last suffix.
    void batchBaseNames_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("animation");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("base");
        QTest::newRow("no stack") << "hero" << "idle" << "" << "/o/b_hero_idle";
        QTest::newRow("cleaned") << "he/ro" << "x/y" << "" << "/o/b_he_ro_x_y";
        QTest::newRow("stack") << "hero" << "idle" << "/k/red.kelm" << "/o/b_hero_idle_red";
        // The folder and the last suffix are dropped, so skin.red.kelm gives skin.red and is not
        // shortened to skin.
        QTest::newRow("dotted stack") << "hero" << "idle" << "/k/skin.red.kelm" << "/o/b_hero_idle_skin.red";
    }
    void batchBaseNames()
    {
        QFETCH(QString, entity);
        QFETCH(QString, animation);
        QFETCH(QString, stack);
        QTEST(ExportTiming::batchBaseName(QStringLiteral("/o/b"), entity, animation, stack), "base");
    }

    // Equal planned names are numbered, never onto a name another output already has.
    void distinctNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QStringList>("distinct");
        QTest::addColumn<QList<int>>("renamed");
        QTest::newRow("none equal") << QStringList{"a", "b"} << true << QStringList{"a", "b"} << QList<int>{};
        QTest::newRow("two") << QStringList{"b_w_x_y", "b_w_x_y"} << true << QStringList{"b_w_x_y", "b_w_x_y_2"}
                             << QList<int>{1};
        QTest::newRow("three") << QStringList{"a", "a", "a"} << true << QStringList{"a", "a_2", "a_3"}
                               << QList<int>{1, 2};
        // The second "a" cannot become a_2, because a later entry already has that name, so it
        // takes a_3. All planned names must be known before any is changed.
        QTest::newRow("number already planned") << QStringList{"a", "a", "a_2"} << true
                                                << QStringList{"a", "a_3", "a_2"} << QList<int>{1};
        QTest::newRow("case differs, case-sensitive") << QStringList{"Walk", "walk"} << true
                                                      << QStringList{"Walk", "walk"} << QList<int>{};
        // Without regard to case, walk equals Walk, and walk_2 would meet WALK_2, so it becomes
        // walk_3. The spelling of each name is kept.
        QTest::newRow("case differs, case-insensitive") << QStringList{"Walk", "walk", "WALK_2"} << false
                                                        << QStringList{"Walk", "walk_3", "WALK_2"} << QList<int>{1};
    }
    void distinctNames()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, caseSensitive);
        // Receives the positions, counted from 0, of the names that were changed.
        QList<int> renamed;
        QTEST(ExportTiming::distinctNames(names, &renamed, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive),
              "distinct");
        QTEST(renamed, "renamed");
    }

    void frameFileNames()
    {
        QCOMPARE(ExportTiming::frameFileName(QStringLiteral("/tmp/B"), 0), QStringLiteral("/tmp/B_000.png"));
        QCOMPARE(ExportTiming::frameFileName(QStringLiteral("/tmp/B"), 9), QStringLiteral("/tmp/B_009.png"));
        // Three digits are the least, not the most: from 1000 on, the number simply grows wider
        // and is not cut.
        QCOMPARE(ExportTiming::frameFileName(QStringLiteral("/tmp/B"), 1000), QStringLiteral("/tmp/B_1000.png"));
    }
};

// No application object is created, which is enough for code that only handles numbers, strings
// and rectangles. A test that needs widgets does not belong here.
QTEST_APPLESS_MAIN(TestExportTiming)
#include "tst_exporttiming.moc"
