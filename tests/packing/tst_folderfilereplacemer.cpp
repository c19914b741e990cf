/*
 * Checks the numbers FolderFileReplacemer gives to files (folder, file and atlas index) and what
 * the table then writes as XML and as a QVariant map. A numbering test builds a project with
 * ProjectFolderFixture, takes File pointers from its KelxData, records their addresses in a table
 * and reads the numbers back. The results depend on the order of recording and on the sheets
 * appended before each call, so moving a call changes the expected strings. No state passes
 * between the tests.
 */
#include <QtTest>

#include <QXmlStreamWriter>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "packing/folderfilereplacemer.h"
#include "support/projectfolderfixture.h"

namespace {

// The writer keeps its default settings, so no line breaks or indentation appear and the XML can
// be compared as one run of text. No document start or end is written here: an empty table gives
// an empty string.
QString written(FolderFileReplacemer& table)
{
    QString text;
    QXmlStreamWriter writer(&text);
    table.saveToFile(writer, nullptr);
    return text;
}

// Folds the three indexes into one string such as "1,0,-1" (folder 1, file 0, no sheet), so a
// failed QCOMPARE shows all of them. A file without an entry gives "-1,-1,-1". The file must not
// be null.
QString answer(const FolderFileReplacemer& table, File* file)
{
    const FoldFileAdd added = table.getNewFile(file->address());
    return QStringLiteral("%1,%2,%3").arg(added.folderIndex).arg(added.fileIndex).arg(added.atlasIndex);
}

}

class TestFolderFileReplacemer : public QObject
{
    Q_OBJECT

private slots:
    void writtenNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "body/arm.png" << "body/arm.png";
        QTest::newRow("double slash collapses") << "a//b.png" << "a/b.png";
        QTest::newRow("leading dot slash") << "./arm.png" << "arm.png";
        QTest::newRow("inner dot segment") << "body/./arm.png" << "body/arm.png";
        // Only whole "." segments go. Cutting each "./" out of the text would turn this name into
        // armx.png.
        QTest::newRow("dot slash inside a name stays") << "arm./x.png" << "arm./x.png";
        QTest::newRow("sheet frame") << "<sheets/hero.json>/arm/upper.png" << "arm/upper.png";
    }
    void writtenNames()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QCOMPARE(FolderFileReplacemer::writtenFileName(stored), name);
    }

    void emptyTableAnswersNothing()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        File* a = project.document.file(QStringLiteral("a.png"), true);
        FolderFileReplacemer table;
        QCOMPARE(answer(table, a), QStringLiteral("-1,-1,-1"));
        QCOMPARE(written(table), QString());
        QMap<QString, QVariant> root;
        table.saveToKeljFile(root, nullptr);
        // Unlike the XML, the map gets its "folder" key even with nothing recorded, holding an
        // empty list. There is no "atlas" key, as no sheet was appended.
        QCOMPARE(root.keys(), QStringList{"folder"});
        QCOMPARE(root.value("folder").toList().size(), 0);
    }

    // Repair: a folder per directory in order of first use, dense numbers,
    // files of the same name merged into the first one.
    void repairRule()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        KelxData& document = project.document;
        File* b = document.file(QStringLiteral("images/b.png"), true);
        File* a = document.file(QStringLiteral("a.png"), true);
        File* indexed = document.file(QStringLiteral("images/indexed.png"), true);
        File* step = document.file(QStringLiteral("sounds/step.wav"), true);
        // A second file of the same name in another folder object.
        Folder* twin = new Folder(QStringLiteral("images"), false);
        document.appendFolder(twin);
        // The pivot 0.25, 0.75 differs on purpose from that of the first b.png: the XML below has
        // pivot 0, 1, so the merged entry is written from the first file.
        File* duplicate = new File(QStringLiteral("images/b.png"), 0.25, 0.75, File::ImageType, QString(), false);
        twin->appendFile(duplicate);

        FolderFileReplacemer table;
        // Traced: b opens folder 0 for images, a opens folder 1 for the root, indexed returns to
        // folder 0 as file 1 and step opens folder 2. The duplicate gets b's numbers 0,0, and
        // recording b a second time adds nothing.
        for (File* file : {b, a, indexed, step, duplicate, b})
            table.autoAppendReplacementFile2(file->address());
        QCOMPARE(answer(table, b), QStringLiteral("0,0,-1"));
        QCOMPARE(answer(table, a), QStringLiteral("1,0,-1"));
        QCOMPARE(answer(table, indexed), QStringLiteral("0,1,-1"));
        QCOMPARE(answer(table, step), QStringLiteral("2,0,-1"));
        QCOMPARE(answer(table, duplicate), QStringLiteral("0,0,-1"));
        QCOMPARE(table.folderCount(), 3);

        QCOMPARE(written(table),
                 QStringLiteral("<folder id=\"0\" name=\"images\">"
                                "<file id=\"0\" name=\"images/b.png\" width=\"4\" height=\"4\" pivot_x=\"0\" pivot_y=\"1\"/>"
                                "<file id=\"1\" name=\"images/indexed.png\" width=\"4\" height=\"4\" pivot_x=\"0\" "
                                "pivot_y=\"1\"/></folder>"
                                "<folder id=\"1\" name=\".\">"
                                "<file id=\"0\" name=\"a.png\" width=\"8\" height=\"8\" pivot_x=\"0\" pivot_y=\"1\"/>"
                                "</folder>"
                                "<folder id=\"2\" name=\"sounds\">"
                                "<file id=\"0\" name=\"sounds/step.wav\" type=\"sound\"/></folder>"));

        // A file removed before writing leaves a gap in its folder's ids.
        document.folder(QStringLiteral("images"))->deleteFile(0);
        // images/indexed.png keeps id 1 and does not move up to 0, so the written id still matches
        // the number the table answered before the removal.
        QVERIFY(written(table).contains("<folder id=\"0\" name=\"images\"><file id=\"1\" name=\"images/indexed.png\""));
    }

    // Packing: a table folder per sheet and old folder; entries carry the
    // sheet appended last, sounds included.
    void packingRule()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        KelxData& document = project.document;
        File* b = document.file(QStringLiteral("images/b.png"), true);
        File* indexed = document.file(QStringLiteral("images/indexed.png"), true);
        File* a = document.file(QStringLiteral("a.png"), true);
        File* step = document.file(QStringLiteral("sounds/step.wav"), true);

        FolderFileReplacemer table;
        table.autoAppendReplacementFile(a->address());
        QCOMPARE(answer(table, a), QStringLiteral("0,0,-1"));
        table.appendSpriteSheet(QStringLiteral("sheet_0.json"));
        table.autoAppendReplacementFile(b->address());
        table.appendSpriteSheet(QStringLiteral("sheet_1.json"));
        table.autoAppendReplacementFile(indexed->address());
        table.autoAppendReplacementFile(step->address());
        // b is already recorded under sheet_0. Recording it again while sheet_1 is the last sheet
        // must leave it at 1,0,0 and not move it to atlas 1.
        table.autoAppendReplacementFile(b->address());

        QCOMPARE(answer(table, b), QStringLiteral("1,0,0"));
        QCOMPARE(answer(table, indexed), QStringLiteral("2,0,1"));
        QCOMPARE(answer(table, step), QStringLiteral("3,0,1"));
        const QString xml = written(table);
        QVERIFY(xml.startsWith("<atlas><i name=\"sheet_0.json\"/><i name=\"sheet_1.json\"/></atlas>"));
        // Two table folders are named images and only the atlas index tells them apart. File
        // numbers start again in each, so b.png and indexed.png both have id 0.
        QVERIFY(xml.contains("<folder id=\"1\" name=\"images\" atlas=\"0\">"));
        QVERIFY(xml.contains("<folder id=\"2\" name=\"images\" atlas=\"1\"><file id=\"0\" name=\"images/indexed.png\""));
        QVERIFY(xml.contains("<folder id=\"3\" name=\"sounds\" atlas=\"1\"><file id=\"0\" name=\"sounds/step.wav\" "
                             "type=\"sound\"/>"));

        QMap<QString, QVariant> root;
        table.saveToKeljFile(root, nullptr);
        QCOMPARE(root.value("atlas").toList().size(), 2);
        const QVariantMap sounds = root.value("folder").toList().at(3).toMap();
        QCOMPARE(sounds.value("atlas").toInt(), 1);
        QCOMPARE(sounds.value("file").toList().first().toMap().value("type").toString(), QStringLiteral("sound"));
    }

    // Files on no sheet: a real folder per old folder, named like it and with
    // no sheet, even after sheets were appended; a sheet's frame is left out.
    void unpackedFiles()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        // The length is given because the bytes hold zeros: without it QByteArray would stop at
        // the first zero and keep 5 of the 16 bytes.
        project.writeBytes(QStringLiteral("sounds/jump.wav"), QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
        KelxData& document = project.document;
        File* b = document.file(QStringLiteral("images/b.png"), true);
        File* indexed = document.file(QStringLiteral("images/indexed.png"), true);
        File* a = document.file(QStringLiteral("a.png"), true);
        File* step = document.file(QStringLiteral("sounds/step.wav"), true);
        File* jump = document.file(QStringLiteral("sounds/jump.wav"), true);
        File* frame = document.file(QStringLiteral("<sheets/hero.json>/arm.png"), true);
        // With the pointer known to be real, the -1,-1,-1 expected below means a frame left out of
        // the table, not a file the document did not find.
        QVERIFY(frame);

        FolderFileReplacemer table;
        table.appendSpriteSheet(QStringLiteral("sheet.json"));
        table.autoAppendReplacementFile(b->address());
        // Folder 0 is already images on the sheet. step opens folder 1; indexed opens folder 2
        // although it also comes from images, because folder 0 belongs to the sheet; a opens
        // folder 3. frame takes no number, and jump, though last, returns to folder 1 as file 1.
        for (File* file : {step, indexed, a, frame, jump})
            table.autoAppendUnpackedFile(file->address());
        QCOMPARE(answer(table, b), QStringLiteral("0,0,0"));
        QCOMPARE(answer(table, step), QStringLiteral("1,0,-1"));
        QCOMPARE(answer(table, jump), QStringLiteral("1,1,-1"));
        QCOMPARE(answer(table, indexed), QStringLiteral("2,0,-1"));
        QCOMPARE(answer(table, a), QStringLiteral("3,0,-1"));
        QCOMPARE(answer(table, frame), QStringLiteral("-1,-1,-1"));

        const QString xml = written(table);
        QVERIFY(xml.contains("<folder id=\"0\" name=\"images\" atlas=\"0\">"));
        QVERIFY(xml.contains("<folder id=\"1\" name=\"sounds\"><file id=\"0\" name=\"sounds/step.wav\" type=\"sound\"/>"
                             "<file id=\"1\" name=\"sounds/jump.wav\" type=\"sound\"/></folder>"));
        QVERIFY(xml.contains("<folder id=\"2\" name=\"images\"><file id=\"0\" name=\"images/indexed.png\""));
        QVERIFY(xml.contains("<folder id=\"3\" name=\".\"><file id=\"0\" name=\"a.png\""));
        QMap<QString, QVariant> root;
        table.saveToKeljFile(root, nullptr);
        const QVariantList folders = root.value("folder").toList();
        QCOMPARE(folders.size(), 4);
        QCOMPARE(folders.at(0).toMap().value("atlas").toInt(), 0);
        // "No sheet" is told by a missing key, not by -1. toInt on a missing value gives 0, which
        // would read as the first sheet, so the key itself is looked for.
        for (int f = 1; f < 4; ++f)
            QVERIFY(!folders.at(f).toMap().contains("atlas"));
        QCOMPARE(folders.at(1).toMap().value("name").toString(), QStringLiteral("sounds"));
    }

    // A file answers by its own document and path: the same ids in another
    // document name another file. The first recording of an address answers.
    void addressesAnswerByDocumentAndPath()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        File* a = project.document.file(QStringLiteral("a.png"), true);
        File* b = project.document.file(QStringLiteral("images/b.png"), true);
        File* indexed = project.document.file(QStringLiteral("images/indexed.png"), true);
        KelxData other;
        Folder* otherFolder = new Folder(QStringLiteral("."));
        // With equal folder ids, file ids and paths, the document is the one difference left, so a
        // lookup by ids or path alone would mix up a and otherA.
        otherFolder->setId(a->parentFolder()->id());
        other.appendFolder(otherFolder);
        File* otherA = new File(QStringLiteral("a.png"));
        otherA->setId(a->id());
        otherFolder->appendFile(otherA);
        QCOMPARE(a->address().path(), otherA->address().path());

        FolderFileReplacemer table;
        table.appendFolder(QStringLiteral("x"));
        table.appendReplacement(a->address(), 0, 0, -1);
        QCOMPARE(answer(table, otherA), QStringLiteral("-1,-1,-1"));
        table.appendReplacement(otherA->address(), 0, 1, -1);
        table.appendReplacement(indexed->address(), 0, 2, -1);
        // A second entry for a, with file number 3. Lookups still answer 0,0 from the first one,
        // yet the entry is counted, which makes four replacements for three files.
        table.appendReplacement(a->address(), 0, 3, -1);
        QCOMPARE(answer(table, a), QStringLiteral("0,0,-1"));
        QCOMPARE(answer(table, otherA), QStringLiteral("0,1,-1"));
        QCOMPARE(answer(table, indexed), QStringLiteral("0,2,-1"));
        QCOMPARE(answer(table, b), QStringLiteral("-1,-1,-1"));
        QCOMPARE(table.replacementCount(), 4);
    }
};

QTEST_MAIN(TestFolderFileReplacemer)
#include "tst_folderfilereplacemer.moc"
