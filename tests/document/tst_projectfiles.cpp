/*
 * Loads folders and files from XML and JSON fragments, and checks the names, pivots, sizes and
 * pictures they end up with, along with the map from written positions to live ids. Two helpers
 * stand in for the project reader: they find or create a folder, then let it load its own files
 * under the position they pass. Further tests work on folders and files directly, covering
 * removal, addresses that outlive their items, and the way a given path becomes a name relative to
 * the project folder. That last step needs the document's path to be set first.
 */
#include <QtTest>

#include <QXmlStreamReader>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "support/projectfolderfixture.h"

namespace {

// Reads the folder elements of an XML fragment the way the project reader
// hands them over: one folder per element, numbered by position.
QVector<Folder*> readXmlFolders(KelxData& document, const QString& xml, FileIdMap& map)
{
    QVector<Folder*> read;
    QXmlStreamReader reader(xml);
    int number = 0;
    // The reader also counts as being at its end after a parse error, so malformed input stops the
    // loop.
    while (!reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("folder")) {
            const QString name = reader.attributes().value(QLatin1String("name")).toString();
            // Looked up under the name as written. A folder already in the document is filled
            // further, so two elements can share one folder and still get a number each.
            Folder* folder = document.folder(name);
            if (!folder) {
                folder = new Folder(QString());
                document.appendFolder(folder);
            }
            // The name was copied above because the attributes belong to the current token; the
            // folder starts reading just past its own start tag. No further step follows the load,
            // as the next round goes on from wherever it stopped.
            reader.readNext();
            folder->loadFromStream(&reader, name, map, number++);
            read.append(folder);
        } else {
            reader.readNext();
        }
    }
    return read;
}

QVector<Folder*> readJsonFolders(KelxData& document, const QVariantList& list, FileIdMap& map)
{
    QVector<Folder*> read;
    for (int number = 0; number < list.size(); ++number) {
        // An entry that is not a map turns into an empty one, so it still uses up its position.
        const QVariantMap entry = list.at(number).toMap();
        const QString name = entry.value(QStringLiteral("name")).toString();
        // As in the XML helper, the folder is attached before it loads, so that names can be
        // compared with the document's path.
        Folder* folder = document.folder(name);
        if (!folder) {
            folder = new Folder(QString());
            document.appendFolder(folder);
        }
        folder->loadFromJsonMap(entry, name, map, number);
        read.append(folder);
    }
    return read;
}

}

class TestProjectFiles : public QObject
{
    Q_OBJECT

private slots:
    // The same project in both forms: ids as written are ignored, positions count.
    void folderFragmentsFillTheFileIdMapByPosition_data()
    {
        QTest::addColumn<bool>("xml");
        QTest::newRow("xml") << true;
        QTest::newRow("json") << false;
    }
    void folderFragmentsFillTheFileIdMapByPosition()
    {
        QFETCH(bool, xml);
        ProjectFolderFixture project;
        project.writeStandardProject();
        KelxData& document = project.document;
        FileIdMap map;
        QVector<Folder*> folders;
        if (xml) {
            // The fragment mixes in what must not count: a file element nested in another element,
            // a name that climbs out of the project folder, and a second entry for the same
            // picture. The %1 makes the second folder's name absolute.
            folders = readXmlFolders(document, QStringLiteral(R"(<kelvane_data>
                <folder id="7" name="">
                  <file id="40" name="a.png" pivot_x="0.5" pivot_y="0.25"><extra><file name="x"/></extra></file>
                  <file id="41" name="../../etc/passwd"/>
                  <file id="42" name="a.png"/>
                </folder>
                <folder id="3" name="%1images"><file id="9" name="images/indexed.png"/>
                  <file name="sounds/step.wav" type="sound"/></folder>
                <folder id="1" name="empty"/>
                </kelvane_data>)").arg(document.filePath()),
                                      map);
        } else {
            // The same content for the JSON reader. The last folder's "file" is a string, which
            // must read as no files at all.
            const QVariantList list{
                QVariantMap{{"id", 7},
                            {"name", ""},
                            {"file", QVariantList{QVariantMap{{"id", 40}, {"name", "a.png"}, {"pivot_x", 0.5},
                                                              {"pivot_y", 0.25}},
                                                  QVariantMap{{"id", 41}, {"name", "../../etc/passwd"}},
                                                  QVariantMap{{"id", 42}, {"name", "a.png"}}}}},
                QVariantMap{{"id", 3},
                            {"name", document.filePath() + "images"},
                            {"file", QVariantList{QVariantMap{{"id", 9}, {"name", "images/indexed.png"}},
                                                  QVariantMap{{"name", "sounds/step.wav"}, {"type", "sound"}}}}},
                QVariantMap{{"id", 1}, {"name", "empty"}, {"file", "not a list"}}};
            folders = readJsonFolders(document, list, map);
        }

        QCOMPARE(folders.size(), 3);
        // An empty name stands for the project folder itself, and the absolute name has lost the
        // project path.
        QCOMPARE(folders.at(0)->name(false), QStringLiteral("."));
        QCOMPARE(folders.at(1)->name(false), QStringLiteral("images"));
        QCOMPARE(folders.at(2)->name(false), QStringLiteral("empty"));
        QCOMPARE(folders.at(0)->fileCount(), 1);
        QCOMPARE(folders.at(1)->fileCount(), 2);
        QCOMPARE(folders.at(2)->fileCount(), 0);

        File* a = folders.at(0)->file(0);
        File* indexed = folders.at(1)->file(0);
        File* step = folders.at(1)->file(1);
        using Key = QPair<int, int>;
        // Keys are positions as written, values are live ids. In folder 0 the climbing name takes
        // position 1 but gets no entry, and position 2, the repeated a.png, leads to the same file
        // as position 0. References by written position therefore still find their file.
        const QMap<Key, Key> expected{{{0, 0}, {folders.at(0)->id(), a->id()}},
                                      {{0, 2}, {folders.at(0)->id(), a->id()}},
                                      {{1, 0}, {folders.at(1)->id(), indexed->id()}},
                                      {{1, 1}, {folders.at(1)->id(), step->id()}}};
        QCOMPARE(map, expected);

        QCOMPARE(a->fileName(false), QStringLiteral("a.png"));
        // The written y runs the other way: 0.25 becomes 1 - 0.25 = 0.75, while x stays as it is.
        QCOMPARE(a->pivot(false), QPointF(0.5, 0.75));
        QCOMPARE(a->pixmap().size(), QSize(8, 8));
        // Until something maps it elsewhere, a file's character map target is the file itself.
        QCOMPARE(*a->charMapTarget()->address(), a->address());
        QVERIFY(a->isImage());
        QCOMPARE(indexed->size(), QSize(4, 4));
        QVERIFY(step->isSound());
        QVERIFY(step->pixmap().isNull());
        // Neither the name that was turned away nor the sound counts as a missing image.
        QVERIFY(!KelvaneSettings::hasMissingImages);
    }

    void xmlFileAttributes()
    {
        ProjectFolderFixture project;
        FileIdMap map;
        const QVector<Folder*> folders = readXmlFolders(project.document, QStringLiteral(R"(
            <folder name="images">
              <file name="images/gone.png" width="64" height="32" pivot_y="not a number"/>
              <file name="images/kept.png" type="image" pivot_x="nan"/>
            </folder>)"),
                                                        map);
        File* gone = folders.at(0)->file(0);
        // The first load shows the general missing-image picture, while size() already gives the
        // recorded 64 by 32.
        QCOMPARE(gone->pixmap().size(), QSize(123, 128));
        QCOMPARE(gone->size(), QSize(64, 32));
        // An unreadable pivot_y reads as 0 and is then turned over: 1 - 0 = 1. The absent pivot_x
        // stays 0.
        QCOMPARE(gone->pivot(false), QPointF(0, 1));
        QVERIFY(KelvaneSettings::hasMissingImages);
        QCOMPARE(KelvaneSettings::missingImageFullPaths, QVector<QString>{project.path("images/gone.png")});
        gone->refreshPixmapToFile(QString());
        QCOMPARE(gone->pixmap().size(), QSize(64, 32));
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), 2);

        // A "type" other than "sound" keeps the type and loads nothing.
        File* kept = folders.at(0)->file(1);
        QVERIFY(kept->pixmap().isNull());
        // Here pivot_y is absent, not unreadable, so y stays 0 instead of becoming 1. The "nan"
        // for x does not get through either.
        QCOMPARE(kept->pivot(false), QPointF(0, 0));
    }

    void sheetFramesByForm()
    {
        ProjectFolderFixture project;
        project.writeAtlas();
        KelxData& document = project.document;
        FileIdMap map;
        Folder* fromXml = new Folder;
        document.appendFolder(fromXml);
        QXmlStreamReader reader(QStringLiteral(
            R"(<folder><file name="arm.png"/><file name="arm.png"/><file name="leg.png"/></folder>)"));
        // The reader starts before the root element. It is moved onto the folder's start tag and
        // then past it, where the load expects to begin.
        while (!reader.isStartElement())
            reader.readNext();
        reader.readNext();
        fromXml->loadFromStream(&reader, QStringLiteral("<sheets/hero.json>/."), map, 0);
        // The look-up compares the name as read with names stored with their prefix.
        QCOMPARE(fromXml->fileCount(), 3);
        // The fragment gives bare frame names; the sheet prefix comes from the folder name passed
        // to the load.
        QCOMPARE(fromXml->file(0)->fileName(false), QStringLiteral("<sheets/hero.json>/arm.png"));
        QCOMPARE(fromXml->file(0)->pixmap().size(), QSize(4, 2));
        QCOMPARE(fromXml->file(2)->pixmap().size(), QSize(5, 4));
        // The folder's own name is the part after the sheet prefix, and the sheet is kept beside
        // it.
        QCOMPARE(fromXml->name(true), QStringLiteral("."));
        QVERIFY(fromXml->spriteSheet());

        Folder* fromJson = new Folder;
        document.appendFolder(fromJson);
        // The entry carries no name of its own, so the folder name comes from the argument alone.
        // Position 1 keeps its map entries apart from those of the XML folder.
        fromJson->loadFromJsonMap(QVariantMap{{"file", QVariantList{QVariantMap{{"name", "arm.png"}}}}},
                                  QStringLiteral("<sheets/hero.json>/."), map, 1);
        // Both forms name and draw sheet frames alike.
        File* frame = fromJson->file(0);
        QCOMPARE(frame->fileName(false), QStringLiteral("<sheets/hero.json>/arm.png"));
        QCOMPARE(frame->pixmap().toImage(), fromXml->file(0)->pixmap().toImage());
    }

    void folderListOperations()
    {
        KelxData document;
        Folder* folder = new Folder(QStringLiteral("images"));
        document.appendFolder(folder);
        QCOMPARE(folder->file(-1), nullptr);
        // Deleting the last file of an empty folder does nothing.
        folder->deleteFile(-1);
        File* a = new File(QStringLiteral("images/a.png"));
        File* b = new File(QStringLiteral("images/b.png"));
        folder->appendFile(a);
        folder->appendFile(b);
        File stranger(QStringLiteral("x.png"));
        // A file of no folder is not handed back, so null tells the caller that nothing was
        // removed. It lives on the stack and must not be taken over.
        QCOMPARE(folder->removeFile(&stranger), nullptr);

        // Both addresses are taken while their items live. Later they must resolve to null and not
        // to freed memory.
        Address toB = b->address();
        Address toFolder = folder->address();
        QCOMPARE(folder->removeFile(a), a);
        QCOMPARE(a->parent(), nullptr);
        QCOMPARE(folder->fileCount(), 1);
        // Removal passed the file to the caller, who frees it.
        delete a;
        // With the first file gone, -1 means the second one, the one the address points to.
        folder->deleteFile(-1);
        QCOMPARE(folder->fileCount(), 0);
        QCOMPARE(toB.cachedNode(), nullptr);
        QCOMPARE(toB.file(), nullptr);

        // The folder still holds a file when it is deleted by index, and its address must go dead
        // all the same.
        folder->appendFile(new File(QStringLiteral("images/c.png")));
        document.deleteFolder(-1);
        QCOMPARE(document.folderCount(), 0);
        QCOMPARE(toFolder.folder(), nullptr);
    }

    void namesAndPaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("relative") << "images/a.png" << "images/a.png";
        QTest::newRow("leading slashes") << "///images/a.png" << "images/a.png";
        // The project folder is cut off without regard to case, while the rest of the name keeps
        // its own.
        QTest::newRow("project folder, other case") << "c:/P/images/a.png" << "images/a.png";
        // Leading slashes are dropped first, which leaves "C:/p/images/a.png", and only that
        // starts with the project folder.
        QTest::newRow("slashes go before the comparison") << "/C:/p/images/a.png" << "images/a.png";
        QTest::newRow("slashes only") << "//" << "";
    }
    void namesAndPaths()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        KelxData document;
        // Set before the name is given, since setFileName() compares the name with this path.
        document.setFilePath(QStringLiteral("C:/p/"));
        Folder* folder = new Folder(QStringLiteral("images"));
        document.appendFolder(folder);
        File* file = new File(QString());
        folder->appendFile(file);
        // The file must already be in a folder of the document, or there would be no path to
        // compare with.
        file->setFileName(given);
        QCOMPARE(file->fileName(false), stored);
        QCOMPARE(file->fileName(true), "C:/p/" + stored);
        QCOMPARE(file->fullPath(), "C:/p/" + stored);
    }

    void absoluteNameInsideAnAbsoluteProjectFolder()
    {
        KelxData document;
        document.setFilePath(QStringLiteral("/home/u/p/"));
        Folder* folder = new Folder(QStringLiteral("images"));
        document.appendFolder(folder);
        File* file = new File(QString());
        folder->appendFile(file);
        // This project folder starts with a slash itself, so dropping leading slashes must not
        // keep the path from matching. The second name lies outside the folder and merely loses
        // its slash.
        file->setFileName(QStringLiteral("/home/u/p/images/a.png"));
        QCOMPARE(file->fileName(false), QStringLiteral("images/a.png"));
        file->setFileName(QStringLiteral("/images/b.png"));
        QCOMPARE(file->fileName(false), QStringLiteral("images/b.png"));
    }

    void checkFileIndexed_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("indexed");
        QTest::newRow("palette png") << "images/indexed.png" << true;
        QTest::newRow("true colour png") << "a.png" << false;
        QTest::newRow("too short") << "short.bin" << false;
        QTest::newRow("missing") << "none.png" << false;
    }
    void checkFileIndexed()
    {
        QFETCH(QString, relative);
        QFETCH(bool, indexed);
        ProjectFolderFixture project;
        project.writeStandardProject();
        // In a PNG the colour type is the byte at offset 25, and 3 there means a palette. These 20
        // bytes are all 3 but end before that offset, so the answer must be no.
        project.writeBytes(QStringLiteral("short.bin"), QByteArray(20, '\3'));
        QCOMPARE(File::checkFileIndexed(project.path(relative)), indexed);
    }

    void missingImagePicture()
    {
        const QImage picture = File::missingImagePixmap().toImage();
        QCOMPARE(picture.size(), QSize(123, 128));
        // Two differing pixels show that something is drawn and the picture is not one flat
        // colour.
        QVERIFY(picture.pixel(1, 1) != picture.pixel(60, 20));
        // A file without a name or folder takes the size of that same picture.
        QCOMPARE(File().size(), QSize(123, 128));
    }
};

// The tests make pixmaps, which need a GUI application object; this macro creates it before the
// slots run.
QTEST_MAIN(TestProjectFiles)
#include "tst_projectfiles.moc"
