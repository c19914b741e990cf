/*
 * Exports the first animation of an example project to disk, then reads the results back with Qt
 * and Magick++ and compares them with expected names, sizes, pixels and delays. A test builds an
 * ExportExample, fills an ExportSettings and drives an ExportRun, either through run() with a list
 * of jobs or through exportAnim() with its own progress object. It then checks the output folder,
 * the recorded warnings and that the canvas is as it was before. The scene, the open project, the
 * pixel-art switch and the image budget are global state, so a test that alters one of the last
 * two restores it before its first check. initTestCase() comes first because it decides where
 * temporary files go.
 */
#include <QtTest>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <limits>
#include <numeric>

#include <Magick++.h>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/twolevelprogress.h"
#include "export/exportrun.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// The example open in a full editor, with scripted prompts and a folder for the output.
struct ExportExample : ExampleStart
{
    // The scene and the project are reached through statics on each call rather than kept in
    // members, so these helpers follow whatever the statics hold at that moment.
    KelvaneCanvasScene* scene() const { return EditorContext::mainScene; }
    EntityInstance* instance() const { return scene()->entityInstance(-1); }
    Entity* walker() const { return KelvaneWindow::kelx->entity(0); }
    Animation* walk() const { return walker()->animation(0); }
    QString path(const QString& name) const { return out.filePath(name); }
    // Lists one folder without its subfolders or hidden files; an empty argument means the output
    // folder itself. The sort is by character code, so expected lists must be written in that
    // order: an underscore comes before lower-case letters, which puts b_walker____x before
    // b_walker_walk.
    QStringList files(const QString& folder = QString()) const
    {
        QStringList names = QDir(out.filePath(folder)).entryList(QDir::Files);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Mind the order: the interval comes before the frame count here, while ExportRun::Job takes
    // the frame count first. Both are ints, so the compiler would not notice a swap.
    bool exportWalk(const ExportSettings& settings, const QString& base, int interval, int frames)
    {
        // The run ends with this call. Tests that need skippedFrames(), failure() or aborted()
        // afterwards build their own ExportRun.
        ExportRun run(settings, walk(), window);
        return run.run(path(base), {ExportRun::Job{walk(), frames, interval}}, false);
    }

    // Members are destroyed before the base, the last one first: the output folder goes, then the
    // prompts, and only then the ExampleStart part.
    ScriptedPrompts prompts;
    QTemporaryDir out;
};

ExportSettings settingsFor(ExportSettings::FileType type)
{
    ExportSettings settings;
    settings.fileType = type;
    return settings;
}

// A GIF's frame delays in ms as Qt reads them back (Qt shows a delay under 20 ms as 100 ms).
QList<int> qtDelays(const QString& path)
{
    QImageReader reader(path);
    QList<int> delays;
    // The delay is asked for after the read because Qt then gives the time to wait before the next
    // frame, which is how long the frame just read lasts. A frame that cannot be decoded ends the
    // loop, so it shows up as a list that is too short.
    while (reader.canRead() && !reader.read().isNull())
        delays << reader.nextImageDelay();
    return delays;
}

// The same in hundredths of a second as the file stores them.
QList<int> storedDelays(const QString& path)
{
    std::vector<Magick::Image> frames;
    // Magick++ reports an unreadable file by throwing, so a broken GIF does not come back as an
    // empty list.
    Magick::readImages(&frames, path.toStdString());
    QList<int> delays;
    for (const Magick::Image& frame : frames)
        delays << int(frame.animationDelay());
    return delays;
}

// Where a GIF frame read back differs from the PNG frame it was made from by more than its
// palette changes; empty when it does not. Adds the PNG's opaque pixels to opaque.
QString paletteDiff(const QImage& pngFrame, const QImage& gifFrame, int* opaque = nullptr)
{
    // Both sides are brought to the same format with unmultiplied colour, so the channel values
    // can be compared directly whatever format the readers chose.
    const QImage png = pngFrame.convertToFormat(QImage::Format_ARGB32);
    const QImage gif = gifFrame.convertToFormat(QImage::Format_ARGB32);
    // The size is settled first because the loops read both images at the same coordinates. A null
    // GIF frame, as from a reader that has run out of frames, ends here as 0x0.
    if (gif.size() != png.size())
        return QStringLiteral("%1x%2 for %3x%4").arg(gif.width()).arg(gif.height()).arg(png.width()).arg(png.height());
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            const QRgb want = png.pixel(x, y), got = gif.pixel(x, y);
            if (qAlpha(want) == 0 && qAlpha(got) != 0)
                return QStringLiteral("at %1,%2 should be transparent").arg(x).arg(y);
            // A GIF pixel is either opaque or transparent, so a partly transparent pixel of the
            // PNG may become either and is not judged.
            if (qAlpha(want) != 255)
                continue;
            // Counted so that the caller can tell a real match from a comparison that had no
            // opaque pixels to compare.
            if (opaque)
                ++*opaque;
            // The largest difference of any one channel decides. For a wanted 200,100,50 and a
            // read 170,120,50 the differences are 30, 20 and 0, so off is 30 and passes; 48 is the
            // last value that does.
            const int off = std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                      std::abs(qBlue(want) - qBlue(got))});
            if (qAlpha(got) != 255 || off > 48)
                return QStringLiteral("at %1,%2: %3 for %4").arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16);
        }
    }
    return QString();
}

// Stops at the first visible pixel. A null image has no pixels and so counts as transparent too.
bool allTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Asks to stop once the given frame is about to be written.
struct StopAt : TwoLevelProgress
{
    explicit StopAt(int frame) : stopFrame(frame) {}
    void setOverallProgress(int) override {}
    // The flag latches: once a value has reached stopFrame, a lower value later does not clear it.
    // With stopFrame 2, the values 0 and 1 pass and 2 asks for the stop.
    void setSubProgress(int value) override { stop = stop || value >= stopFrame; }
    void setOverallMaximum(int) override {}
    void setSubMaximum(int) override {}
    void setOverallText(QString) override {}
    void setSubText(QString) override {}
    void setAbortButtonVisible(bool) override {}
    // Only reports the flag; nothing here interrupts the export, which has to ask.
    bool wasCanceled() const override { return stop; }
    void showProgress() override {}
    int stopFrame;
    bool stop = false;
};

// Records which frames were about to be written.
struct FrameLog : StopAt
{
    // The limit passed on is never consulted, because the override below replaces the only method
    // that reads it. The stop flag stays false, so a logged run is not cancelled.
    FrameLog() : StopAt(std::numeric_limits<int>::max()) {}
    void setSubProgress(int value) override { frames << value; }
    QList<int> frames;
};

// The image library's temporary files in the temporary folder.
QStringList magickTemporaries()
{
    // Tests take this list before and after an export and compare the two, so files left by
    // earlier work do not disturb them. It finds the library's files only because initTestCase()
    // points both Qt and ImageMagick at the same folder.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("magick-*")}, QDir::Files);
}

}

// Exporting the example's animations: files written, read back, and the canvas put back.
class TestExportRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        // A temporary folder of our own, so that what the image library leaves is ours alone.
        QVERIFY(ownTemporaries.isValid());
        // QDir::tempPath() follows TMPDIR on Unix, and ImageMagick reads MAGICK_TEMPORARY_PATH.
        // Both must name one folder, or magickTemporaries() would look where the library does not
        // write and would pass without proving anything.
        qputenv("TMPDIR", QFile::encodeName(ownTemporaries.path()));
        qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(ownTemporaries.path()));
    }

    void numberedFrames_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QStringList>("names");
        QStringList ten;
        // Builds walk_000.png to walk_009.png; the rows below take the first names of this list.
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("walk_00%1.png").arg(i);
        QTest::newRow("ten at 100") << 100 << 10 << ten;
        QTest::newRow("first five") << 100 << 5 << QStringList(ten.mid(0, 5));
        // Ten frames are asked for, but steps of 300 ms give 0, 300, 600 and 900 before the
        // animation ends, so four files are expected.
        QTest::newRow("300 reaches 900") << 300 << 10 << QStringList(ten.mid(0, 4));
    }
    void numberedFrames()
    {
        QFETCH(int, interval);
        QFETCH(int, frames);
        ExportExample example;
        // An arbitrary time within the animation, set before the export so that the check at the
        // end can tell a restored canvas from one left at the last exported pose.
        example.instance()->setCurrentTime(250);
        QVERIFY(example.exportWalk(settingsFor(ExportSettings::NumberedPngs), QStringLiteral("walk"), interval, frames));
        QTEST(example.files(), "names");
        const QImage first(example.path(QStringLiteral("walk_000.png")));
        QVERIFY(!first.isNull() && !allTransparent(first));
        // Frames must share one size even though the pose changes, or they could not be played as
        // a sequence.
        for (const QString& name : example.files())
            QCOMPARE(QImage(example.path(name)).size(), first.size());
        QCOMPARE(example.instance()->currentTime(false), 250);
        QVERIFY(example.prompts.warnings.isEmpty());
    }

    // A GIF plays at the animation's speed in every viewer: each frame lasts 2 hundredths or
    // more (browsers play a shorter one as 10), each is shown from the time it was posed at,
    // and the delays, rounded from the running time, add up to the time walked. Intervals
    // under 20 ms take a frame every 20 ms; keys closer than that are merged.
    void gifPlaysItsLength_data()
    {
        QTest::addColumn<bool>("keyframesOnly");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("hundredths");
        QTest::addColumn<QList<int>>("delays");
        // The dialog's image count: length / interval, the leftover trimmed.
        QTest::newRow("16 ms") << false << 1000 << 16 << 62 << 50 << 100 << QList<int>();
        QTest::newRow("20 ms") << false << 1000 << 20 << 50 << 50 << 100 << QList<int>();
        // The 30 frames start at 0, 33 and so on up to 957. The last one holds to 1000, so it is
        // stored as 100 - 96 = 4 hundredths and the sum stays 100.
        QTest::newRow("33 ms, last frame longer") << false << 1000 << 33 << 30 << 30 << 100 << QList<int>();
        // Here and in the next two rows the interval is under 20 ms, so the GIF walks in steps of
        // 20 ms and 1000 / 20 = 50 frames come out, however many were asked for.
        QTest::newRow("10 ms") << false << 1000 << 10 << 100 << 50 << 100 << QList<int>();
        QTest::newRow("5 ms") << false << 1000 << 5 << 200 << 50 << 100 << QList<int>();
        QTest::newRow("1 ms") << false << 1000 << 1 << 1000 << 50 << 100 << QList<int>();
        // Steps of 20 ms up to 1234 end at 1220, but that frame would last only 123 - 122 = 1
        // hundredth. It is merged into the one at 1200, which leaves 61 frames.
        QTest::newRow("16 ms over 1234") << false << 1234 << 16 << 77 << 61 << 123 << QList<int>();
        QTest::newRow("33 ms over 1234") << false << 1234 << 33 << 37 << 37 << 123 << QList<int>();
        // The frame at 1000 would last 101 - 100 = 1 hundredth, since 1005 ms rounds up to 101. It
        // is merged, and the frame at 980 lasts 3 hundredths instead.
        QTest::newRow("5 ms over 1005, short tail merged") << false << 1005 << 5 << 201 << 50 << 101 << QList<int>();
        QTest::newRow("16 ms, more asked than the walk holds") << false << 1000 << 16 << 1000 << 50 << 100 << QList<int>();
        // Ten frames of 16 ms cover 160 ms, which the GIF shows as 8 frames of 20 ms. A partial
        // export keeps its playing time rather than its frame count.
        QTest::newRow("16 ms, first ten") << false << 1000 << 16 << 10 << 8 << 16 << QList<int>();
        // Each delay is the difference of two rounded times: 705 ms rounds to 71 hundredths and
        // 755 to 76, which gives 71 - 25 = 46, 76 - 71 = 5 and 100 - 76 = 24.
        QTest::newRow("keys") << true << 1000 << 100 << 62 << 4 << 100 << QList<int>{25, 46, 5, 24};
        // With the last key at 712 ms, both it and the key at 705 round to 71 hundredths. The
        // later one would last no time, so it is dropped and the earlier one holds for 100 - 71 =
        // 29.
        QTest::newRow("keys 7 ms apart merged") << true << 1000 << 100 << 62 << 3 << 100 << QList<int>{25, 46, 29};
    }
    void gifPlaysItsLength()
    {
        QFETCH(bool, keyframesOnly);
        QFETCH(int, length);
        QFETCH(int, interval);
        QFETCH(int, frames);
        QFETCH(int, written);
        QFETCH(QList<int>, delays);
        ExportExample example;
        example.walk()->setLength(length);
        example.walk()->mainlineKey(2)->setCurrentTime(705, true, true);
        // The tag is wrapped in a QByteArray so that its text is compared and not its address.
        // Only the row named exactly "keys" gets 755; the time-step rows move this key to 712 as
        // well.
        example.walk()->mainlineKey(3)->setCurrentTime(QTest::currentDataTag() == QByteArray("keys") ? 755 : 712,
                                                       true, true);
        ExportSettings settings = settingsFor(ExportSettings::Gif);
        settings.keyframesOnly = keyframesOnly;
        QVERIFY(example.exportWalk(settings, QStringLiteral("run"), interval, frames));
        QCOMPARE(example.files(), QStringList{"run.gif"});
        const QString gif = example.path(QStringLiteral("run.gif"));
        const QList<int> stored = storedDelays(gif);
        // Checked frame by frame before the sum, because a right total could still hide a frame
        // too short for browsers.
        for (int i = 0; i < stored.size(); ++i)
            QVERIFY2(stored.at(i) >= 2, qPrintable(QStringLiteral("frame %1 lasts %2").arg(i).arg(stored.at(i))));
        QTEST(std::accumulate(stored.begin(), stored.end(), 0), "hundredths");
        QCOMPARE(stored.size(), written);
        // The time-step rows leave the list empty and rely on the count, the sum and the minimum;
        // only the key rows state each delay.
        if (!delays.isEmpty())
            QCOMPARE(stored, delays);
        // Qt's reader plays them as they are stored, as browsers do.
        QList<int> played;
        // Hundredths to milliseconds. The plain factor of ten holds only because each stored delay
        // was found to be 2 or more; Qt would report a shorter one as 100 ms.
        for (int delay : stored)
            played << delay * 10;
        QCOMPARE(qtDelays(gif), played);
        // What follows applies only where the GIF replaced the asked interval by 20 ms steps. Key
        // poses and intervals of 20 ms or more are not compared with PNG frames here.
        if (keyframesOnly || interval >= 20)
            return;
        // Each frame is the pose at the time it is shown: the frames every 20 ms.
        QVERIFY(example.exportWalk(settingsFor(ExportSettings::NumberedPngs), QStringLiteral("at"), 20, written));
        // The reader moves on by one frame at each read(), so the loop must take the frames in
        // order and read exactly once per pass.
        QImageReader reader(gif);
        for (int frame = 0; frame < written; ++frame) {
            const QString diff =
                paletteDiff(QImage(example.path(QStringLiteral("at_%1.png").arg(frame, 3, 10, QLatin1Char('0')))),
                            reader.read());
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("frame %1 ").arg(frame) + diff));
        }
    }

    // Six frames on a 4 x 2 sheet fill the first row and two cells; the rest keep the fill.
    void spriteSheet()
    {
        ExportExample example;
        ExportSettings settings = settingsFor(ExportSettings::SpriteSheet);
        settings.columns = 4;
        settings.rows = 2;
        settings.fillBackground = true;
        // One numbered frame is exported first to learn the size of a cell, so the test holds no
        // pixel sizes of the example.
        QVERIFY(example.exportWalk(settingsFor(ExportSettings::NumberedPngs), QStringLiteral("frame"), 100, 1));
        const QSize cell = QImage(example.path(QStringLiteral("frame_000.png"))).size();
        QVERIFY(example.exportWalk(settings, QStringLiteral("sheet"), 100, 6));
        const QImage sheet(example.path(QStringLiteral("sheet.png")));
        QCOMPARE(sheet.size(), QSize(4 * cell.width(), 2 * cell.height()));
        const QColor fill = example.window->findChild<KelvaneGraphicsView*>()->backgroundBrush().color();
        // Column 3 of row 1 is the eighth cell, which six frames do not reach. It must therefore
        // show nothing but the fill, at the corner as well as in the middle.
        const QImage lastCell = sheet.copy(3 * cell.width(), cell.height(), cell.width(), cell.height());
        QCOMPARE(lastCell.pixel(0, 0), fill.rgba());
        QCOMPARE(lastCell.pixel(cell.width() / 2, cell.height() / 2), fill.rgba());
        // Column 1 of row 1 holds the sixth and last frame. It has to differ from the bare fill,
        // or a frame is missing.
        QVERIFY(sheet.copy(cell.width(), cell.height(), cell.width(), cell.height()) != lastCell);
    }

    // Pixel-art frames come out one pixel larger than their box; the sheet's cells step by
    // the frame as rendered, so neighbours neither overlap nor get cut.
    void pixelArtSheetCellsDoNotOverlap()
    {
        ExportExample example;
        // This switch is global. A failing QVERIFY returns from the test at once, so both exports
        // only store their results and the switch is turned off before the first check; otherwise
        // a failure would leave it on for later tests.
        KelvaneSettings::pixelArtMode = true;
        ExportRun measure(ExportSettings(), example.walk(), example.window);
        // This run writes nothing; it only serves to measure the animation's bounding box.
        measure.setBoxToAnimationBoundingBox(example.walk(), true, 100);
        ExportSettings settings = settingsFor(ExportSettings::NumberedPngs);
        settings.sourceMode = ExportSettings::CustomRect;
        // Moves the edges off whole pixels, adding 0.7 to the width and 0.9 to the height, so that
        // the rounding of the rendered size takes part in the test.
        settings.customRect = measure.sourceRect.adjusted(-0.3, -0.7, 0.4, 0.2);
        settings.widthPercent = settings.heightPercent = 100;
        // The same settings serve both runs with only the file type changed, so any difference
        // between a cell and its single frame comes from how the sheet is put together.
        settings.fileType = ExportSettings::SpriteSheet;
        settings.columns = 3;
        ExportRun sheetRun(settings, example.walk(), example.window);
        const bool sheetWritten = sheetRun.run(example.path(QStringLiteral("s")),
                                               {ExportRun::Job{example.walk(), 3, 300}}, false);
        settings.fileType = ExportSettings::NumberedPngs;
        ExportRun numbered(settings, example.walk(), example.window);
        const bool framesWritten = numbered.run(example.path(QStringLiteral("f")),
                                                {ExportRun::Job{example.walk(), 3, 300}}, false);
        KelvaneSettings::pixelArtMode = false;
        QVERIFY(measure.sourceRect.width() > 10);
        QVERIFY(framesWritten && sheetWritten);
        const QImage sheet = QImage(example.path(QStringLiteral("s.png"))).convertToFormat(QImage::Format_ARGB32);
        for (int frame = 0; frame < 3; ++frame) {
            const QImage alone = QImage(example.path(QStringLiteral("f_00%1.png").arg(frame)))
                                     .convertToFormat(QImage::Format_ARGB32);
            // The fraction is rounded up and one pixel is added: a box 100.7 wide gives 101 + 1 =
            // 102 pixels.
            QCOMPARE(alone.size(), QSize(int(std::ceil(settings.customRect.width())) + 1,
                                         int(std::ceil(settings.customRect.height())) + 1));
            QCOMPARE(sheet.width(), 3 * alone.width());
            // Cells are cut by the width of the rendered frame, not by that of the box. A sheet
            // that stepped by the box would drift further with each column.
            const QImage cell = sheet.copy(frame * alone.width(), 0, alone.width(), alone.height());
            QString diff;
            // Both conditions look at diff, so the search stops at the first wrong pixel. PNG
            // loses nothing, so the match must be exact.
            for (int y = 0; y < cell.height() && diff.isEmpty(); ++y)
                for (int x = 0; x < cell.width() && diff.isEmpty(); ++x)
                    if (cell.pixel(x, y) != alone.pixel(x, y))
                        diff = QStringLiteral("frame %1 at %2,%3: %4 vs %5 size %6x%7").arg(frame).arg(x).arg(y).arg(cell.pixel(x, y), 0, 16).arg(alone.pixel(x, y), 0, 16).arg(cell.width()).arg(cell.height());
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }

    // A write that fails ends the run: the user hears which file and why, and the canvas
    // is put back.
    void unwritableFolderStopsTheRun_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("numbered") << int(ExportSettings::NumberedPngs);
        QTest::newRow("sheet") << int(ExportSettings::SpriteSheet);
        QTest::newRow("gif") << int(ExportSettings::Gif);
    }
    void unwritableFolderStopsTheRun()
    {
        QFETCH(int, type);
        ExportExample example;
        // The time and the brush are noted before the run so that the checks below can tell that
        // the canvas was put back after a failure too.
        example.instance()->setCurrentTime(500);
        const QBrush brush = example.scene()->backgroundBrush();
        // The folder "missing" is never created, so a file inside it cannot be opened for writing.
        QVERIFY(!example.exportWalk(settingsFor(ExportSettings::FileType(type)), QStringLiteral("missing/walk"), 100, 10));
        // Ten frames were asked for, yet one warning is expected: the run must stop at the first
        // failure instead of reporting each frame.
        QCOMPARE(example.prompts.warnings.size(), 1);
        // Only the base path is looked for, which is the common beginning of walk_000.png,
        // walk.png and walk.gif, so one check serves all three types.
        QVERIFY2(example.prompts.warnings.first().contains(QDir::toNativeSeparators(example.path("missing/walk"))),
                 qPrintable(example.prompts.warnings.first()));
        QCOMPARE(example.instance()->currentTime(false), 500);
        QVERIFY(example.scene()->showBones);
        QCOMPARE(example.scene()->backgroundBrush(), brush);
        QVERIFY(example.files().isEmpty());
    }

    // Frames whose source box is empty are left out and counted; with none left, no GIF.
    void emptySourceBoxWritesNothing()
    {
        ExportExample example;
        ExportSettings settings = settingsFor(ExportSettings::Gif);
        settings.sourceMode = ExportSettings::CustomRect;
        // The box has a height but no width, so each of the ten frames has an area of zero.
        settings.customRect = QRectF(10, 10, 0, 40);
        ExportRun run(settings, example.walk(), example.window);
        // Nothing to draw is not an error: run() returns true, no warning is shown, and the user
        // learns of it from the status message.
        QVERIFY(run.run(example.path(QStringLiteral("empty")), {ExportRun::Job{example.walk(), 10, 100}}, false));
        QCOMPARE(run.skippedFrames(), 10);
        QVERIFY(example.files().isEmpty());
        QVERIFY(EditorFeedback::current().currentStatusMessage().contains(QStringLiteral("10 frames had nothing to draw")));
        QVERIFY(EditorFeedback::current().currentStatusMessage().contains(QStringLiteral("No frame to write")));
        QVERIFY(example.prompts.warnings.isEmpty());
    }

    // An abort before the third frame writes nothing: a sheet of that name stays as it was,
    // and no frame or temporary is left beside it; numbered frames and a GIF likewise.
    void abortWritesNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("kept");
        QTest::newRow("sheet") << int(ExportSettings::SpriteSheet) << QStringLiteral("cut.png");
        QTest::newRow("numbered") << int(ExportSettings::NumberedPngs) << QStringLiteral("cut_000.png");
        QTest::newRow("gif") << int(ExportSettings::Gif) << QStringLiteral("cut.gif");
    }
    void abortWritesNothing()
    {
        QFETCH(int, type);
        QFETCH(QString, kept);
        ExportExample example;
        {
            // The inner block closes the file, so its contents are on disk before the export
            // starts.
            QFile old(example.path(kept));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        ExportSettings settings = settingsFor(ExportSettings::FileType(type));
        ExportRun run(settings, example.walk(), example.window);
        run.baseFileName = example.path(QStringLiteral("cut"));
        // Frames count from 0, so 2 is the third. Two frames have been passed by then, which is
        // why files left from them would be found below.
        StopAt progress(2);
        // exportAnim() is called directly because it accepts a progress object. It takes no path,
        // so baseFileName has to be set on the run beforehand.
        QVERIFY(!run.exportAnim(4, 1, Qt::transparent, 100, example.walk(), 4, &progress));
        // An abort is told apart from a failure: the call returns false in both cases, but here
        // aborted() is true and there is no failure text.
        QVERIFY(run.aborted());
        QVERIFY(run.failure().isEmpty());
        // Hidden files are listed as well, so a temporary with a leading dot would not go
        // unnoticed.
        QCOMPARE(QDir(example.out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kept});
        QFile old(example.path(kept));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // Every GIF frame reads back as the frame itself, reduced to a palette: same size, same
    // transparent pixels, colours close; and the image library leaves no files behind.
    void gifFramesMatchNumberedFrames_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::newRow("transparent") << false;
        QTest::newRow("filled") << true;
    }
    void gifFramesMatchNumberedFrames()
    {
        QFETCH(bool, filled);
        ExportExample example;
        const QStringList temporaries = magickTemporaries();
        ExportSettings settings = settingsFor(ExportSettings::NumberedPngs);
        settings.fillBackground = filled;
        QVERIFY(example.exportWalk(settings, QStringLiteral("f"), 250, 4));
        // Only the type changes between the two exports, so both render the same four poses, at 0,
        // 250, 500 and 750 ms.
        settings.fileType = ExportSettings::Gif;
        QVERIFY(example.exportWalk(settings, QStringLiteral("g"), 250, 4));
        QImageReader reader(example.path(QStringLiteral("g.gif")));
        QCOMPARE(reader.imageCount(), 4);
        for (int frame = 0; frame < 4; ++frame) {
            const QImage png(example.path(QStringLiteral("f_00%1.png").arg(frame)));
            int opaque = 0;
            const QString diff = paletteDiff(png, reader.read(), &opaque);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("frame %1 ").arg(frame) + diff));
            // Partly transparent pixels are skipped in the comparison, so a frame without opaque
            // pixels would match almost anything. This makes sure each frame had enough to
            // compare.
            QVERIFY(opaque > 100);
        }
        QCOMPARE(storedDelays(example.path(QStringLiteral("g.gif"))), (QList<int>{25, 25, 25, 25}));
        QCOMPARE(magickTemporaries(), temporaries);
    }

    // A GIF whose frames would not fit in memory is refused before any frame is rendered,
    // with a message that names the size; nothing is written and no temporary file is left.
    void oversizedGifRefusedBeforeTheWalk_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<int>("frames");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QString>("message");
        // A budget of 0 stands for leaving the default limit in force.
        QTest::newRow("over the default budget") << QRectF(0, 0, 2000, 2000) << 800 << qint64(0)
                                                 << QStringLiteral("800 frames of 2000 x 2000 pixels may take 4.9 GB");
        QTest::newRow("over a small budget") << QRectF(0, 0, 200, 200) << 100 << qint64(1024 * 1024)
                                             << QStringLiteral("100 frames of 200 x 200 pixels may take 6.3 MB");
        // With only two frames, it is the size of the single frame that is refused, and the
        // message has to say so instead of giving a total.
        QTest::newRow("frame too large") << QRectF(0, 0, 30000, 30000) << 2 << qint64(0)
                                         << QStringLiteral("frame of 30000 x 30000 pixels is too large");
    }
    void oversizedGifRefusedBeforeTheWalk()
    {
        QFETCH(QRectF, box);
        QFETCH(int, frames);
        QFETCH(qint64, budget);
        QFETCH(QString, message);
        ExportExample example;
        const QStringList temporaries = magickTemporaries();
        ExportSettings settings = settingsFor(ExportSettings::Gif);
        settings.sourceMode = ExportSettings::CustomRect;
        settings.customRect = box;
        ExportRun run(settings, example.walk(), example.window);
        run.baseFileName = example.path(QStringLiteral("big"));
        // Long enough for that many GIF frames of the shortest one every viewer plays.
        example.walk()->setLength(frames * 20);
        FrameLog log;
        // The limit is global, like the pixel-art switch, so it is put back before the first check
        // can leave the test.
        const qint64 defaultLimit = ImageBudget::limit();
        // The budget is added to what is already in use, so the images of the open example do not
        // eat into it and the row's figure is what the GIF really has left.
        if (budget > 0)
            ImageBudget::setLimit(ImageBudget::used() + budget);
        const bool written = run.exportAnim(1, 1, Qt::transparent, 20, example.walk(), frames, &log);
        ImageBudget::setLimit(defaultLimit);
        QVERIFY(!written);
        QVERIFY2(run.failure().contains(message), qPrintable(run.failure()));
        QVERIFY(run.failure().startsWith(QDir::toNativeSeparators(example.path(QStringLiteral("big.gif")))));
        // An empty log means that no frame was even announced, so the refusal came before the walk
        // and not partway through.
        QCOMPARE(log.frames, QList<int>());
        QVERIFY(example.files().isEmpty());
        QCOMPARE(magickTemporaries(), temporaries);
    }

    // A frame too large to make fails the run with the file and the reason; it is not a
    // frame with nothing to draw.
    void frameTooLargeFailsTheRun_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("file");
        QTest::newRow("numbered") << int(ExportSettings::NumberedPngs) << QStringLiteral("huge_000.png");
        QTest::newRow("gif") << int(ExportSettings::Gif) << QStringLiteral("huge.gif");
    }
    void frameTooLargeFailsTheRun()
    {
        QFETCH(int, type);
        QFETCH(QString, file);
        ExportExample example;
        ExportSettings settings = settingsFor(ExportSettings::FileType(type));
        settings.sourceMode = ExportSettings::CustomRect;
        // The box is not empty and is centred on the origin, so the frames cannot pass as having
        // nothing to draw. The skip count of 0 confirms that they are treated as a failure.
        settings.customRect = QRectF(-15000, -15000, 30000, 30000);
        ExportRun run(settings, example.walk(), example.window);
        QVERIFY(!run.run(example.path(QStringLiteral("huge")), {ExportRun::Job{example.walk(), 3, 100}}, false));
        QCOMPARE(run.skippedFrames(), 0);
        QCOMPARE(example.prompts.warnings.size(), 1);
        const QString warning = example.prompts.warnings.first();
        QVERIFY2(warning.contains(QDir::toNativeSeparators(example.path(file))) && warning.contains("30000 x 30000"),
                 qPrintable(warning));
        QVERIFY(example.files().isEmpty());
    }

    // A link at an output's name, leading out of the chosen folder, is not written through:
    // the run fails and the link's target keeps its contents.
    void linkAtOutputNameIsRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("link");
        QTest::newRow("numbered") << int(ExportSettings::NumberedPngs) << QStringLiteral("walk_000.png");
        // Puts the link at the third frame, so the check for links has to be made for each file
        // and not just for the first.
        QTest::newRow("later frame") << int(ExportSettings::NumberedPngs) << QStringLiteral("walk_002.png");
        QTest::newRow("sheet") << int(ExportSettings::SpriteSheet) << QStringLiteral("walk.png");
        QTest::newRow("gif") << int(ExportSettings::Gif) << QStringLiteral("walk.gif");
    }
    void linkAtOutputNameIsRefused()
    {
        QFETCH(int, type);
        QFETCH(QString, link);
        ExportExample example;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("keep.txt"));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        // The link exists before the export and has exactly the name the run will want to write.
        QVERIFY(QFile::link(target, example.path(link)));
        QVERIFY(!example.exportWalk(settingsFor(ExportSettings::FileType(type)), QStringLiteral("walk"), 100, 4));
        QCOMPARE(example.prompts.warnings.size(), 1);
        QVERIFY2(example.prompts.warnings.first().contains(QDir::toNativeSeparators(example.path(link))),
                 qPrintable(example.prompts.warnings.first()));
        QCOMPARE(TestSupport::fileBytes(target), QByteArray("kept"));
        // The link must still be a link: replacing it by a regular file would leave the target
        // intact and yet not be a refusal.
        QVERIFY(QFileInfo(example.path(link)).isSymLink());
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"keep.txt"});
    }

    // Without a stored export box, the preset still has to yield a usable area instead of an empty
    // one.
    void presetBox()
    {
        ExportExample example;
        // A QRect made from two points includes both corners, so the width is 109 - 10 + 1 = 100
        // and the height 69 - 20 + 1 = 50.
        example.walk()->setExportBox(QRect(QPoint(10, 20), QPoint(109, 69)));
        ExportRun run(ExportSettings(), example.walk(), example.window);
        run.setBoxToAnimationPreset(example.walk(), 100);
        QCOMPARE(run.sourceRect, QRectF(10, 20, 100, 50));
        example.walk()->setExportBox(QRect());
        run.setBoxToAnimationPreset(example.walk(), 100);
        QVERIFY(run.sourceRect.width() > 10 && run.sourceRect.height() > 10);
    }

    // Stack files as variations: names carry the stack, unsafe names stay inside the
    // folder, and afterwards the canvas's entity has its own maps in force again.
    void batchWithStackFiles()
    {
        ExportExample example;
        Entity* walker = example.walker();
        File* arm = KelvaneWindow::kelx->file(QStringLiteral("images/arm.png"), false);
        walker->makeCharMapActive(QStringLiteral("armless"), true);
        walker->applyMaps();
        // The arm now resolves to no file under the "armless" map. The same check at the end shows
        // that the map is in force again and not merely listed.
        QCOMPARE((*arm->charMapTarget())->file(false), nullptr);
        // A copy, taken before the export, to compare the entity's list with afterwards.
        const QVector<int> active = walker->activeCharMaps();
        Entity* hero = new Entity(*walker, false);
        hero->setName(QStringLiteral("hero"));
        hero->activeCharMaps().clear();
        KelvaneWindow::kelx->appendEntity(hero, -1);
        // Each of the two dots and the slash becomes an underscore, so the name part is ___x; with
        // the separator before it, the file name has four underscores in a row.
        walker->animation(1)->setName(QStringLiteral("../x"));
        // Writes a small stack file whose cm list holds the given map names, and returns its path.
        // The QFile is local, so it is closed and flushed on return, before the run reads it.
        const auto kelm = [&](const QString& name, const QString& maps) {
            QFile file(example.path(name));
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("{\"kelm\": {\"cm\": [%1], \"ps\": []}}").arg(maps).toUtf8());
            return file.fileName();
        };
        const QStringList stacks{kelm(QStringLiteral("red.kelm"), QString()),
                                 kelm(QStringLiteral("blue.kelm"), QStringLiteral("\"armless\""))};
        QDir().mkpath(example.path(QStringLiteral("out")));
        ExportSettings settings = settingsFor(ExportSettings::SpriteSheet);
        // The column count is fixed and the rows follow each job's frame count: 10 frames in 5
        // columns take 2 rows, 12 take 3.
        settings.batchFixed = ExportSettings::FixedColumns;
        settings.columns = 5;
        ExportRun run(settings, example.walk(), example.window);
        // Three jobs times two stack files give six sheets.
        QVERIFY(run.run(example.path(QStringLiteral("out/b")),
                        {ExportRun::Job{walker->animation(0), 10, 100}, ExportRun::Job{walker->animation(1), 4, 500},
                         ExportRun::Job{hero->animation(0), 12, 100}},
                        true, stacks));
        QCOMPARE(example.files(QStringLiteral("out")),
                 (QStringList{"b_hero_walk_blue.png", "b_hero_walk_red.png", "b_walker____x_blue.png",
                              "b_walker____x_red.png", "b_walker_walk_blue.png", "b_walker_walk_red.png"}));
        const QImage walkSheet(example.path(QStringLiteral("out/b_walker_walk_red.png")));
        const QImage heroSheet(example.path(QStringLiteral("out/b_hero_walk_red.png")));
        QCOMPARE(heroSheet.width(), walkSheet.width());
        // Dividing each sheet by its own number of rows must give the same cell height for both
        // entities.
        QCOMPARE(heroSheet.height() / 3, walkSheet.height() / 2);
        QCOMPARE(walker->activeCharMaps(), active);
        QCOMPARE((*arm->charMapTarget())->file(false), nullptr);
        // The last job belonged to the other entity, so the canvas must have been switched back to
        // the animation it showed before.
        QCOMPARE(example.instance()->animation(), example.walk());
    }

private:
    // Lives as long as the test object, since the environment variables name this folder during
    // all tests. It is removed when the object is destroyed.
    QTemporaryDir ownTemporaries;
};

// QTEST_MAIN sets up the application object that the editor window needs. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestExportRun)
#include "tst_exportrun.moc"
