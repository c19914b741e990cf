/*
 * Packs small generated images into sprite sheets and checks where they land, how a set splits
 * over several sheets, and what is written to disk. A test fills a temporary project folder, hands
 * its document to a PNGPacker with setKelxFile, runs findSmallestFitForSettings, and then either
 * inspects the placements or writes the result with createJsonSpriteSheet. Images are added before
 * setKelxFile, and the fit is run before anything is written. Written sheets are checked through
 * their JSON, through the atlas reader and through the table that records which sheet a file went
 * to.
 */
#include <QtTest>

#include <QDir>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cmath>
#include <random>

#include "document/file.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "model/editorqueries.h"
#include "packing/folderfilereplacemer.h"
#include "packing/jsonspritesheet.h"
#include "packing/pngpacker.h"
#include "support/filesizelimit.h"

namespace {

// The open project, as the editor would answer it.
struct ProjectHooks : EditorQueries
{
    // The hook is installed for the whole program, not per document, so only one of these should
    // be alive at a time. The destructor puts back nullptr, because this object lives inside a
    // Project and is gone when the test function returns.
    explicit ProjectHooks(KelxData* document) : open(document) { EditorQueries::install(this); }
    ~ProjectHooks() override { EditorQueries::install(nullptr); }
    KelxData* document() override { return open; }
    KelxData* open;
};

// A project folder whose images are distinct: each pixel tells where it is.
struct Project
{
    // The string "r10" comes out again as the "version" in the meta block of a written sheet,
    // which rotatedFrameReadsBackUpright checks.
    Project() : document(&undo, QStringLiteral("r10")), hooks(&document)
    {
        // The helpers join filePath() and a relative name with nothing in between, so they count
        // on filePath() ending in a slash.
        document.setFilePath(dir.path());
    }

    // Red grows with x and green with y, so a picture that comes back mirrored, shifted or turned
    // the wrong way differs from its source. With transparentBorder the top 2 rows and the left 3
    // columns are cleared, while the right and bottom edges stay opaque: a 20 × 12 image keeps 17
    // × 10 pixels starting at 3,2.
    QString add(const QString& relative, int w, int h, bool transparentBorder = false)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, (w + h) % 256, 255));
        if (transparentBorder) {
            QPainter painter(&image);
            // Source mode overwrites the pixels. In the default mode, painting with a transparent
            // colour would leave them as they were.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(0, 0, w, 2, Qt::transparent);
            painter.fillRect(0, 0, 3, h, Qt::transparent);
        }
        const QString path = document.filePath() + relative;
        // Saving an image does not create folders, so the subfolders of names such as
        // "a/sub/z.png" have to exist first.
        QDir().mkpath(QFileInfo(path).path());
        image.save(path, "PNG");
        // The file is on disk before the document is asked for it.
        document.file(relative, true);
        return path;
    }

    // An image that barely compresses: its sheet is larger than its pixels.
    void addNoise(const QString& relative, int side)
    {
        // The generator starts from a fixed state, so each run gets the same picture. The unsigned
        // arithmetic wraps at 32 bits, and each state serves as a whole pixel, alpha included. At
        // side 64 that is 64 × 64 × 4 = 16384 bytes of pixels, well over the 6000 byte limit used
        // below. No folder is created here, so the name must not lie in a new subfolder.
        QImage image(side, side, QImage::Format_ARGB32);
        quint32 state = 12345;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, state = state * 1664525u + 1013904223u);
        image.save(document.filePath() + relative, "PNG");
        document.file(relative, true);
    }

    // The order of these members matters: the document takes the undo stack's address and the
    // hooks take the document's, so each must be declared after what it points to. Destruction
    // runs backwards, which removes the hooks before the document goes. Sheets are written to the
    // second folder, so they never mix with the project's own images.
    QTemporaryDir dir;
    QTemporaryDir out;
    QUndoStack undo;
    KelxData document;
    ProjectHooks hooks;
};

// A sheet of exactly w × h packed by rule 0. The modes used here are 0 for a single sheet, 1 for
// overflow into further sheets, 2 for a row per folder and 3 for a row per main subfolder. Padding
// keeps the default of PackSettings unless the test sets it.
PackSettings fixedSettings(int w, int h, int mode = 0, bool rotate = false)
{
    PackSettings settings;
    settings.widthType = QStringLiteral("fixed");
    settings.heightType = QStringLiteral("fixed");
    settings.width = w;
    settings.height = h;
    settings.heuristic = 0;
    settings.multipleSheetsMode = mode;
    settings.allowFlipping = rotate;
    return settings;
}

// Covers this one sheet only; the other sheets of a chain have to be asked one by one. The names
// are cut by length, so folder must be the exact prefix of every file name.
QStringList names(const PNGPacker& sheet, const QString& folder)
{
    QStringList list;
    for (const PackedImage& image : sheet.images())
        list << image.fileName().mid(folder.size());
    return list;
}

}

// The tests share no members, so none depends on what another left behind. Where a sheet is given
// a document and a scene, it is declared after both and is therefore destroyed before them.
class TestPngPacker : public QObject
{
    Q_OBJECT

private slots:
    void halfwaySteps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("side");
        // (100 + 51) / 2 is 75.5 and gives 75; the next row's 12.5 gives 12. The fraction is
        // dropped in both directions, and a side already at its bound stays there.
        QTest::newRow("down, truncated") << 100 << 51 << 75;
        QTest::newRow("up") << 10 << 15 << 12;
        QTest::newRow("at the bound") << 40 << 40 << 40;
    }
    void halfwaySteps()
    {
        QFETCH(int, from);
        QFETCH(int, bound);
        QFETCH(int, side);
        QCOMPARE(PNGPacker::halfway(from, bound), side);
    }

    void adjustmentCountSkipsAllBits()
    {
        PNGPacker sheet(0, 0, nullptr, nullptr);
        for (quint32 i = 0; i < 3; ++i)
            sheet.incrementAdjustmentCount();
        QCOMPARE(sheet.adjustmentCount(), 3u);
    }

    // A 30 × 10 image placed turned with padding 2 takes a 14 × 34 cell; it
    // is kept turned, 10 × 30, and drawn 2 pixels into its cell.
    void turnedImageWithPadding()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        project.add(QStringLiteral("long.png"), 30, 10);
        project.add(QStringLiteral("square.png"), 12, 12);
        sheet.setKelxFile(&project.document, &scene, true);
        // 14 is 12 + 2 and 46 is 30 + 12 with 2 more for each image. After updateSidesToImages the
        // same sums come without the extra 2s: 12 and 42.
        QCOMPARE(sheet.shortestPossibleSide(false), 14);
        QCOMPARE(sheet.longestPossibleSide(false), 46);
        sheet.updateSidesToImages();
        QCOMPARE(sheet.shortestPossibleSide(false), 12);
        QCOMPARE(sheet.longestPossibleSide(false), 42);

        // The sheet holds both cells with nothing to spare: the turned image takes 14 × 34 and the
        // square 16 × 16, and 34 + 16 = 50. Upright, the long image would need a width of 34, so
        // it can only go in turned.
        PackSettings settings = fixedSettings(16, 50, 0, true);
        settings.padding = 2;
        // The packer gets the same padding and turning flag as the settings, and gets them before
        // the search runs.
        sheet.setPaddingFlippingJustBeforePerformingSpriteSheetGen(2, true);
        // The result tells whether the sheet changed, not whether the images fit: the same
        // settings return false at the end of this test. That is why doesntFit is asked
        // separately.
        QVERIFY(sheet.findSmallestFitForSettings(settings, false));
        QVERIFY(!sheet.doesntFit(true));
        const PackedImage& turned = sheet.images().at(0);
        QCOMPARE(turned.fileName(), project.document.filePath() + "long.png");
        QVERIFY(turned.rotated());
        QCOMPARE(turned.result().size(), QSize(10, 30));
        QCOMPARE(turned.finalX(), 2);
        QCOMPARE(turned.finalY(), 2);
        // A square is never turned.
        QVERIFY(!sheet.images().at(1).rotated());
        // The same settings again change nothing.
        QVERIFY(!sheet.findSmallestFitForSettings(settings, false));
    }

    // Written and read back through the atlas reader: the turned image comes back upright.
    void rotatedFrameReadsBackUpright()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        const QString path = project.add(QStringLiteral("hero/arm.png"), 10, 4);
        sheet.setKelxFile(&project.document, &scene, true);
        // A 10 × 4 image fits a 4 × 10 sheet only when turned, so the frame below is certain to be
        // a rotated one.
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(4, 10, 0, true), false));
        QVERIFY(!sheet.doesntFit(true));

        const QString atlas = project.out.path() + "/atlas.json";
        FolderFileReplacemer table;
        QString error;
        // The first of the two flags is false here, which makes "frames" a map keyed by file name.
        // The trimmed test passes true and reads a list whose entries carry a "filename".
        QVERIFY2(sheet.createJsonSpriteSheet(atlas, 0, &table, 0, false, false, &error), qPrintable(error));
        const QVariantMap root = Json::fromFile(atlas);
        const QVariantMap frame = root.value("frames").toMap().value("hero/arm.png").toMap();
        // The frame gives the upright size, 10 × 4, although the image covers 4 × 10 pixels of the
        // sheet. Both maps are encoded so that they are compared as JSON text.
        QCOMPARE(Json::encode(frame.value("frame").toMap()), Json::encode({{"x", 0}, {"y", 0}, {"w", 10}, {"h", 4}}));
        QCOMPARE(frame.value("rotated"), QVariant("true"));
        QCOMPARE(frame.value("trimmed"), QVariant("true"));
        QCOMPARE(root.value("meta").toMap().value("image"), QVariant("atlas.png"));
        QCOMPARE(root.value("meta").toMap().value("version"), QVariant("r10"));
        QCOMPARE(sheet.spriteSheetFileName(), QStringLiteral("atlas.json"));
        // The table is keyed by the file's address in the document, and index 0 is the first sheet
        // recorded.
        QCOMPARE(table.getNewFile(project.document.file(QStringLiteral("hero/arm.png"), false)->address()).atlasIndex,
                 0);

        JsonSpriteSheet read(atlas);
        QVERIFY(!read.isEmpty());
        // Both sides are brought to one format, since a pixmap may hold its pixels in another. The
        // test images use only alpha 0 and 255, so the conversion loses nothing.
        QCOMPARE(read.pixmapFromFileName("hero/arm.png").toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(path).convertToFormat(QImage::Format_ARGB32));
    }

    // Trimmed images: the offsets name the kept part inside the source image.
    void trimmedFrameKeepsItsPlace()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        const QString path = project.add(QStringLiteral("a.png"), 20, 12, true);
        sheet.setKelxFile(&project.document, &scene, true);
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(64, 64, 0, true), false));
        const QString atlas = project.out.path() + "/t.json";
        QVERIFY(sheet.createJsonSpriteSheet(atlas, 0, nullptr, 0, true, false));
        const QVariantMap entry = Json::fromFile(atlas).value("frames").toList().value(0).toMap();
        QCOMPARE(entry.value("filename"), QVariant("a.png"));
        QCOMPARE(Json::encode(entry.value("spriteSourceSize").toMap()),
                 Json::encode({{"x", 3}, {"y", 2}, {"w", 17}, {"h", 10}}));
        QCOMPARE(Json::encode(entry.value("sourceSize").toMap()), Json::encode({{"w", 20}, {"h", 12}}));
        JsonSpriteSheet read(atlas);
        // The comparison is with the whole 20 × 12 source, so the reader has to put the cut-off
        // transparent border back around the 17 × 10 part.
        QCOMPARE(read.pixmapFromFileName("a.png").toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(path).convertToFormat(QImage::Format_ARGB32));
    }

    void folderRows()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        // The file of folder b is added between the two of folder a, and one of those sits a level
        // deeper. Rows go by the first folder of the path, and files directly in the project
        // folder get a row of their own at the end.
        for (const QString& name : QStringList{"a/x.png", "b/y.png", "a/sub/z.png", "root.png"})
            project.add(name, 8, 8);
        sheet.setKelxFile(&project.document, &scene, true);
        sheet.setToFolderFormat();
        const QString folder = project.document.filePath();
        QCOMPARE(names(sheet, folder), QStringList({"a/x.png", "a/sub/z.png"}));
        QVERIFY(sheet.nextFolderPacker());
        QCOMPARE(names(*sheet.nextFolderPacker(), folder), QStringList({"b/y.png"}));
        QVERIFY(sheet.nextFolderPacker()->nextFolderPacker());
        QCOMPARE(names(*sheet.nextFolderPacker()->nextFolderPacker(), folder), QStringList({"root.png"}));
        // The count covers the whole chain, including the sheet it is called on.
        QCOMPARE(sheet.packerCount(), 3);
        // Leaving the folder modes merges every row back.
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(64, 64, 2), false));
        // Both searches return true because the mode differs from the one before. Afterwards all
        // four images are back on the first sheet.
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(64, 64, 0), false));
        QCOMPARE(sheet.packerCount(), 1);
        QCOMPARE(sheet.images().size(), 4);
    }

    // A row of three sheets: the nearer sheets weigh more than in a plain mean.
    void overflowChain()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        project.add(QStringLiteral("big.png"), 20, 20);
        project.add(QStringLiteral("wide.png"), 20, 15);
        project.add(QStringLiteral("small.png"), 10, 10);
        sheet.setKelxFile(&project.document, &scene, true);
        // On 20 × 20 sheets the first image fills one completely. The second leaves a strip of 20
        // × 5, too low for the 10 × 10 image, which therefore needs a third sheet.
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(20, 20, 1), false));
        QCOMPARE(sheet.packerCount(), 3);
        QVERIFY(!sheet.doesntFit(true));
        PNGPacker* second = sheet.nextOverflowPacker();
        PNGPacker* third = second->nextOverflowPacker();
        QCOMPARE(second->x(), 40);
        QCOMPARE(third->x(), 80);
        QCOMPARE(second->y(), 0);
        const double a = sheet.efficiency();
        const double b = second->efficiency();
        const double c = third->efficiency();
        // Used area over sheet area: 400 / 400, then 300 / 400, then 100 / 400.
        QCOMPARE(a, 1.0);
        QCOMPARE(b, 0.75);
        QCOMPARE(c, 0.25);
        // Each sheet counts half and the rest of the chain the other half: 0.5 + 0.1875 + 0.0625 =
        // 0.75, where a plain mean would give about 0.67.
        QCOMPARE(sheet.efficiencyRatio(), a / 2 + b / 4 + c / 4);
        QCOMPARE(sheet.packedImagesCount(), 3);
    }

    // Rows per main subfolder, the first overflowing: written depth first,
    // every sheet in list form with the Quarvel names.
    void chainNamesAndForms()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        project.add(QStringLiteral("Assets/p.png"), 16, 16);
        project.add(QStringLiteral("Assets/q.png"), 16, 16);
        project.add(QStringLiteral("b/y.png"), 8, 8);
        sheet.setKelxFile(&project.document, &scene, true);
        // Each image in Assets fills a 16 × 16 sheet, so that row needs two sheets and the row for
        // b needs one.
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(16, 16, 3), false));
        QCOMPARE(sheet.packerCount(), 3);
        QVERIFY(!sheet.doesntFit(true));

        const QString out = project.out.path() + "/x.json";
        FolderFileReplacemer table;
        QVERIFY(sheet.createJsonSpriteSheet(out, 0, &table, 0, true, true));
        // The folder name is appended to the base name, and a three-digit number follows only
        // where the row has more than one sheet. In the frame names the leading "Assets/" is
        // dropped, while "b/" stays.
        const QStringList expected{"x_Assets_000", "x_Assets_001", "x_b"};
        const QStringList frames{"p.png", "q.png", "b/y.png"};
        QStringList written;
        for (int i = 0; i < expected.size(); ++i) {
            const QString base = project.out.path() + "/" + expected.at(i);
            QVERIFY2(QFile::exists(base + ".png"), qPrintable(base));
            const QVariantMap root = Json::fromFile(base + ".json");
            QCOMPARE(root.value("frames").type(), QVariant::List);
            written << root.value("frames").toList().value(0).toMap().value("filename").toString();
            QCOMPARE(root.value("meta").toMap().value("image").toString(), expected.at(i) + ".png");
        }
        // Compared as sets, because p.png and q.png are the same size and the test leaves open
        // which of the two Assets sheets holds which.
        QCOMPARE(QSet<QString>(written.begin(), written.end()), QSet<QString>(frames.begin(), frames.end()));
        // Recorded in the order written.
        QMap<QString, QVariant> root;
        table.saveToKeljFile(root, nullptr);
        QStringList atlases;
        for (const QVariant& atlas : root.value("atlas").toList())
            atlases << atlas.toMap().value("name").toString();
        QCOMPARE(atlases, QStringList({"x_Assets_000.json", "x_Assets_001.json", "x_b.json"}));
    }

    // A sheet that cannot be written stops the walk and records nothing.
    void failedWriteStops()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        project.add(QStringLiteral("a.png"), 8, 8);
        sheet.setKelxFile(&project.document, &scene, true);
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(8, 8), false));
        FolderFileReplacemer table;
        QString error;
        // The folder in this path does not exist and is not created, so the write fails. The
        // message has to name the path, and the table must stay empty.
        QVERIFY(!sheet.createJsonSpriteSheet(project.out.path() + "/missing/folder/a.json", 0, &table, 0,
                                             false, false, &error));
        QVERIFY(error.contains("missing/folder"));
        QCOMPARE(table.folderCount(), 0);
        // A suffix in capitals is refused as well, and no image may be left behind from the
        // attempt.
        QVERIFY(!sheet.createJsonSpriteSheet(project.out.path() + "/a.JSON", 0, &table, 0, false, false));
        QVERIFY(!QFile::exists(project.out.path() + "/a.png"));
    }

    // A sheet that cannot be written completely (a full disk) or is refused
    // (a link at its name) leaves every old sheet and description of the
    // chain as it was, and no temporary files.
    void failedWriteKeepsTheOldSheets_data()
    {
        QTest::addColumn<int>("sheets");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("error");
        // The full disk is imitated with a limit on file size, so the expected text is the
        // system's own message for EFBIG.
        QTest::newRow("one sheet, disk full") << 1 << false << qt_error_string(EFBIG);
        QTest::newRow("two sheets, disk full") << 2 << false << qt_error_string(EFBIG);
        QTest::newRow("image name a link") << 1 << true << "is a link";
    }
    void failedWriteKeepsTheOldSheets()
    {
        QFETCH(int, sheets);
        QFETCH(bool, linked);
        QFETCH(QString, error);
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        project.addNoise(QStringLiteral("noise.png"), 64);
        if (sheets == 2)
            project.add(QStringLiteral("plain.png"), 64, 64);
        sheet.setKelxFile(&project.document, &scene, true);
        // Both images are 64 × 64 and fill a sheet each, so with two of them mode 1 is needed to
        // give the second its own sheet.
        QVERIFY(sheet.findSmallestFitForSettings(fixedSettings(64, 64, sheets == 2 ? 1 : 0), false));
        QCOMPARE(sheet.packerCount(), sheets);
        QVERIFY(!sheet.doesntFit(true));

        QDir out(project.out.path());
        // A single sheet keeps the plain name, while the sheets of a chain are numbered from 000.
        QStringList bases{"a"};
        if (sheets == 2)
            bases = QStringList{"a_000", "a_001"};
        // For each base the .json name comes before the .png name. That is also the sorted order,
        // which the directory listing at the end is compared with, so the order here must not
        // change.
        QStringList old;
        for (const QString& base : qAsConst(bases))
            old << base + ".json" << base + ".png";
        QTemporaryDir elsewhere;
        for (const QString& name : qAsConst(old)) {
            // The file object ends with each pass of the loop, which flushes and closes it before
            // the packer touches the same name.
            QFile file(out.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old " + name.toUtf8()) > 0);
        }
        // The link's target lies in a separate folder, so it does not show up in the listing of
        // the output folder, and its content reveals a write that followed the link.
        if (linked) {
            QFile kept(elsewhere.filePath("kept.png"));
            QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
            QVERIFY(QFile::remove(out.filePath("a.png")));
            QVERIFY(QFile::link(elsewhere.filePath("kept.png"), out.filePath("a.png")));
        }

        FolderFileReplacemer table;
        // Success and reason travel in one string, such as "0|reason", so the same callback can
        // run directly or under the size limit and still hand back both.
        auto run = [&]() {
            QString reason;
            const bool written =
                sheet.createJsonSpriteSheet(out.filePath("a.json"), 0, &table, 0, false, false, &reason);
            return QStringLiteral("%1|%2").arg(written).arg(reason);
        };
        // The descriptions fit under the limit; the noise sheet does not.
        const QString answer = linked ? run() : withFileSizeLimit(6000, run);
        QVERIFY2(answer.startsWith("0|") && answer.contains(error), qPrintable(answer));
        for (const QString& name : qAsConst(old)) {
            QFile file(out.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Opening a.png in the linked case follows the link, so this checks that the target
            // still reads "kept".
            QCOMPARE(file.readAll(), name == "a.png" && linked ? QByteArray("kept") : "old " + name.toUtf8());
        }
        // Hidden and system entries are listed too, so a leftover temporary file is noticed even
        // if its name starts with a dot.
        QCOMPARE(out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
                 old);
        QCOMPARE(table.folderCount(), 0);
    }

    // Free sizes: the searches end at the smallest sheet that holds everything.
    void searchFindsASmallFit()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        for (int i = 0; i < 6; ++i)
            project.add(QStringLiteral("i%1.png").arg(i), 10 + i, 10);
        sheet.setKelxFile(&project.document, &scene, true);
        PackSettings settings = fixedSettings(1024, 1024);
        // With "max" the 1024 is an upper bound on each side rather than the size itself, which
        // leaves the search free to shrink the sheet.
        settings.widthType = settings.heightType = QStringLiteral("max");
        QVERIFY(sheet.findSmallestFitForSettings(settings, false));
        QVERIFY(!sheet.doesntFit(true));
        QVERIFY(sheet.widthLabelValue() <= 1024 && sheet.heightLabelValue() <= 1024);
        // Every side is within a step of the smallest that still fits.
        const int area = sheet.widthLabelValue() * sheet.heightLabelValue();
        // The images cover 75 × 10 = 750 pixels, so the sheet must stay under 2 × 750 + 400 =
        // 1900, against more than a million for the full 1024 × 1024.
        QVERIFY2(area < 2 * (10 + 11 + 12 + 13 + 14 + 15) * 10 + 400, qPrintable(QString::number(area)));
    }

    // "Optimal" packs every rule (on several threads with this many images) and keeps the
    // first of those with the best efficiency, placed as that rule alone places them; at
    // sides where the rules disagree on what fits, a later rule wins where the first fails.
    void optimalTakesTheFirstBestRule()
    {
        Project project;
        QGraphicsScene scene;
        PNGPacker sheet(0, 0, nullptr, nullptr);
        // The seed is fixed, but the standard leaves the distribution's method open, so another
        // standard library may produce other sides. The expected results are therefore computed in
        // the test and not written down as numbers.
        std::mt19937 random(41);
        std::uniform_int_distribution<int> side(4, 24);
        int area = 0;
        for (int i = 0; i < 90; ++i) {
            const int w = side(random);
            const int h = side(random);
            area += w * h;
            project.add(QStringLiteral("i%1.png").arg(i), w, h);
        }
        sheet.setKelxFile(&project.document, &scene, true);
        // Records position and size for each image in list order, so two runs are equal only if
        // every image landed in the same place and the same images were left out.
        const auto placements = [&sheet]() {
            QStringList list;
            // Where an image did not fit, only that it did not.
            for (const PackedImage& image : sheet.images())
                list << (image.fits() ? QStringLiteral("%1,%2 %3x%4")
                                            .arg(image.finalX())
                                            .arg(image.finalY())
                                            .arg(image.finalWidth())
                                            .arg(image.finalHeight())
                                      : QStringLiteral("out"));
            return list;
        };
        QSet<int> winners;
        // Below the square root of the total area the images cannot fit even without gaps. The 40
        // sides from there lead from sheets that are too tight to roomier ones, and the rules
        // differ most around the point where they begin to fit.
        const int smallest = int(std::sqrt(double(area)));
        for (int binSide = smallest; binSide < smallest + 40; ++binSide) {
            int expected = -1;
            double best = 0.0;
            QStringList expectedPlaced[5];
            for (int rule = 0; rule < 5; ++rule) {
                // Each run replaces the placements of the one before, so they are copied out
                // before the next rule is tried.
                sheet.packRects(binSide, binSide, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(rule), 0, true);
                expectedPlaced[rule] = placements();
                // The strict comparison keeps the earlier rule when two are equally efficient. A
                // rule that leaves an image out is not considered, however full its sheet is.
                if (!sheet.doesntFit(false) && sheet.efficiencyRatio() > best) {
                    best = sheet.efficiencyRatio();
                    expected = rule;
                }
            }
            // If no rule fits everything, the search is expected to end with rule 0 and its
            // placements.
            expected = qMax(expected, 0);
            PackSettings settings = fixedSettings(binSide, binSide, 0, true);
            // The rules are numbered 0 to 4, and 5 asks for all of them to be tried.
            settings.heuristic = 5;
            QVERIFY(sheet.findSmallestFitForSettings(settings, true));
            QCOMPARE(sheet.lastUsedHeuristic(), expected);
            QCOMPARE(placements(), expectedPlaced[expected]);
            winners.insert(expected);
        }
        // Were the same rule to win at every side, the loop would also pass for a search that
        // ignores the others, so at least two different winners are required.
        QVERIFY2(winners.size() > 1, "no side where a later rule wins");
    }
};

// Pixmaps and a graphics scene need a GUI application object, which this macro creates and
// QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TestPngPacker)
#include "tst_pngpacker.moc"
