/*
 * Checks how a document turns a path into a File and its Folder: the project path is normalised, a
 * given path is made relative and cleaned, and the entry is then found or created. The look-up
 * rows work on a project folder on disk, because the result depends on which pictures can be read
 * there. Look-ups by name, id and position are compared with plain scans of the lists after each
 * change, so an answer left over from before the change is noticed. Where a name or id is held
 * twice, the first holder in list order must win.
 */
#include <QtTest>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "support/projectfolderfixture.h"

class TestFileLookup : public QObject
{
    Q_OBJECT

private slots:
    void setFilePath_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // Backslashes become slashes and a missing final slash is added, so "C:\proj\hero" ends as
        // "C:/proj/hero/". The empty path is the exception: a slash added to it would name the
        // root of the file system.
        QTest::newRow("backslashes") << "C:\\proj\\hero" << "C:/proj/hero/";
        QTest::newRow("trailing slash kept") << "/home/u/p/" << "/home/u/p/";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void setFilePath()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        KelxData document;
        document.setFilePath(given);
        QCOMPARE(document.filePath(), expected);
    }

    void validatePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("expected");
        // The project path is "/home/u/p/" in these rows. With `relative` set that prefix is cut
        // off; without it the same path loses just its leading slash. The row with "v1.2" holds a
        // directory with a dot in its name, which must come through unchanged.
        QTest::newRow("inside the project") << "/home/u/p/images/arm.png" << true << "images/arm.png";
        QTest::newRow("leading slashes") << "//images/arm.png" << true << "images/arm.png";
        QTest::newRow("backslashes") << "images\\arm.png" << true << "images/arm.png";
        QTest::newRow("not made relative") << "/home/u/p/images/arm.png" << false << "home/u/p/images/arm.png";
        QTest::newRow("already relative") << "images/v1.2/arm.png" << true << "images/v1.2/arm.png";
    }
    void validatePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, relative);
        QFETCH(QString, expected);
        KelxData document;
        document.setFilePath(QStringLiteral("/home/u/p/"));
        QCOMPARE(document.validatePath(path, relative), expected);
    }

    void cleanRelativePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "images/arm.png" << true << "images/arm.png";
        // The "." segments drop out and ".." takes back "x", which leaves "images/arm.png". The
        // closing "/." after a sheet name in the next row must survive the same cleaning.
        QTest::newRow("dot segments") << "./images/./x/../arm.png" << true << "images/arm.png";
        QTest::newRow("sheet root kept") << "<hero.json>/." << true << "<hero.json>/.";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("parent") << "../arm.png" << false << "../arm.png";
        // The first ".." takes back "images" and the second would climb above the project, so the
        // path is refused. The sheet row below works out the same way, with the sheet name as the
        // one segment to take back.
        QTest::newRow("parent after descent") << "images/../../arm.png" << false << "images/../../arm.png";
        QTest::newRow("parent after sheet") << "<hero.json>/../../x.png" << false << "<hero.json>/../../x.png";
        QTest::newRow("drive") << "C:/x.png" << false << "C:/x.png";
    }
    void cleanRelativePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QFETCH(QString, cleaned);
        // The function rewrites the string through the pointer, so the call has to come before the
        // comparison of `path`. For a refused path the string must still be exactly as it was
        // given.
        QCOMPARE(KelxData::cleanRelativePath(&path), inside);
        QCOMPARE(path, cleaned);
    }

    // Project folder: a.png, images/b.png, images/indexed.png, sounds/step.wav
    // and sheets/hero.json; folders "." and "images" exist, plus "images/hero"
    // holding only hero/leg.png, after "images".
    void lookUp_data()
    {
        // `newFolders` is how many folders the look-up itself adds, and `picture` tells whether
        // the file found has a non-null pixmap. An empty `found` means that no file may be
        // returned; `type` and `picture` are then not checked.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("newFolders");
        QTest::addColumn<bool>("picture");

        // "@" stands for the project folder.
        QTest::newRow("bare name") << "a.png" << false << "a.png" << "." << 0 << 0 << true;
        QTest::newRow("dot slash") << "./a.png" << false << "a.png" << "." << 0 << 0 << true;
        // No slash follows "@", since the row relies on filePath() already ending in one.
        QTest::newRow("absolute inside") << "@images/b.png" << false << "images/b.png" << "images" << 0 << 0 << true;
        QTest::newRow("deeper folder exact") << "images/hero/leg.png" << false << "images/hero/leg.png"
                                             << "images/hero" << 0 << 0 << true;
        // A file "a.png" is present in the root folder, but a matching base name is not enough:
        // the directory has to match as well. The next row asks the same of a folder that does
        // exist.
        QTest::newRow("same base in another directory") << "images/v1.2/a.png" << false << "" << "" << 0 << 0 << false;
        QTest::newRow("not a root file by base") << "images/a.png" << false << "" << "" << 0 << 0 << false;
        QTest::newRow("empty path") << "" << true << "" << "" << 0 << 0 << false;
        QTest::newRow("leaves the project") << "../outside.png" << true << "" << "" << 0 << 0 << false;
        // The picture is on disk but not yet in the document. It must land in "images/hero" and
        // not in "images", which comes earlier in the list and begins with the same text.
        QTest::newRow("create in the exact folder") << "images/hero/b.png" << true << "images/hero/b.png"
                                                    << "images/hero" << 0 << 0 << true;
        // Nothing on disk has this name, yet the file is created along with its folder and simply
        // has no picture.
        QTest::newRow("create a new folder") << "new/ghost.png" << true << "new/ghost.png" << "new" << 0 << 1 << false;
        // The upper-case ending still makes it a sound. The document has no "sounds" folder yet,
        // so one is added.
        QTest::newRow("sound by extension") << "sounds/step.WAV" << true << "sounds/step.WAV" << "sounds" << 1 << 1
                                            << false;
        // This row and the next differ only in the folder. An unreadable file is turned down where
        // the folder already exists, but is entered, without a picture, where the folder is new.
        QTest::newRow("unreadable in an existing folder") << "images/notes.txt" << true << "" << "" << 0 << 0 << false;
        QTest::newRow("unreadable in a new folder") << "docs/notes.txt" << true << "docs/notes.txt" << "docs" << 0
                                                    << 1 << false;
        // The part in angle brackets acts as the folder name, so the sheet becomes a folder of its
        // own and the frame a file in it.
        QTest::newRow("sheet frame") << "<sheets/hero.json>/arm.png" << true << "<sheets/hero.json>/arm.png"
                                     << "<sheets/hero.json>" << 0 << 1 << true;
    }
    void lookUp()
    {
        QFETCH(QString, path);
        QFETCH(bool, create);
        QFETCH(QString, found);
        QFETCH(QString, folder);
        QFETCH(int, type);
        QFETCH(int, newFolders);
        QFETCH(bool, picture);

        ProjectFolderFixture project;
        project.writeStandardProject();
        project.writeImage(QStringLiteral("images/hero/leg.png"), ProjectFolderFixture::solid(2, 2, 0xff0000ff));
        project.writeImage(QStringLiteral("images/hero/b.png"), ProjectFolderFixture::solid(2, 2, 0xff00ff00));
        KelxData& document = project.document;
        // The order of these three calls gives the folder order ".", "images", "images/hero" that
        // the rows count on.
        QVERIFY(document.file(QStringLiteral("a.png"), true));
        QVERIFY(document.file(QStringLiteral("images/b.png"), true));
        QVERIFY(document.file(QStringLiteral("images/hero/leg.png"), true));
        const int folders = document.folderCount();
        // Taken before the look-up, so that a file it creates can be told from one that was there:
        // a new file has an id at or above this value.
        const int nextId = File::nextUniqueId;

        path.replace(QLatin1Char('@'), document.filePath());
        File* result = document.file(path, create);
        QCOMPARE(result ? result->fileName(false) : QString(), found);
        QCOMPARE(result && result->parentFolder() ? result->parentFolder()->name(false) : QString(), folder);
        // Checked even when no file comes back, so a refused path must not leave an empty folder
        // behind.
        QCOMPARE(document.folderCount(), folders + newFolders);
        if (!result)
            return;
        QCOMPARE(result->type(), type);
        QCOMPARE(result->model(), &document);
        // No character map is applied here, so the file's map target has to be the file itself.
        QCOMPARE(*result->charMapTarget()->address(), result->address());
        // Asking again without permission to create must give the same object, which shows that
        // the new file is reachable under the path that made it.
        QCOMPARE(document.file(path, false), result);
        QCOMPARE(!result->pixmap().isNull(), picture);
        // Only files made by this look-up are held to a pivot of (0, 0); those entered earlier are
        // passed over.
        if (result->id() >= nextId)
            QCOMPARE(result->pivot(false), QPointF(0, 0));
    }

    void sheetFrameCutOnCreation()
    {
        ProjectFolderFixture project;
        project.writeAtlas();
        File* frame = project.document.file(QStringLiteral("<sheets/hero.json>/arm.png"), true);
        QVERIFY(frame);
        QCOMPARE(frame->pixmap().size(), QSize(4, 2));
        // Pixel (3, 1) is the bottom right corner of the 4 by 2 frame, so the colour check reaches
        // the far edge of the cut-out and not only its origin.
        QCOMPARE(frame->pixmap().toImage().pixel(3, 1), qRgba(255, 0, 0, 255));
        // In an existing sheet folder a frame the sheet lacks is not created.
        QCOMPARE(project.document.file(QStringLiteral("<sheets/hero.json>/none.png"), true), nullptr);
    }

    void folderByExactName()
    {
        KelxData document;
        document.setFilePath(QStringLiteral("/home/u/p"));
        document.appendFolder(new Folder(QStringLiteral("images/hero")));
        QVERIFY(document.folder(QStringLiteral("images/hero")));
        // An absolute path is accepted because it lies below the project path, which is set above
        // without its final slash. A trailing slash on the folder name, or just its first part,
        // must find nothing.
        QVERIFY(document.folder(QStringLiteral("/home/u/p/images/hero")));
        QCOMPARE(document.folder(QStringLiteral("images/hero/")), nullptr);
        QCOMPARE(document.folder(QStringLiteral("images")), nullptr);
    }

    // The look-ups by name, by id and of positions agree with a scan of the
    // folders' files in order after every change: renames, new ids, removals,
    // deletions, moves, and names or ids held twice.
    void folderLookUpFollowsChanges()
    {
        KelxData document;
        document.setFilePath(QStringLiteral("/p"));
        Folder* folder = new Folder(QStringLiteral("f"));
        Folder* other = new Folder(QStringLiteral("g"));
        document.appendFolder(folder);
        document.appendFolder(other);
        const QStringList names{"a.png", "b.png", "c.png", "d.png", "x.png"};
        // The reference answer for names: the first file in list order with that name, or null. It
        // goes through the list on each call and keeps nothing, so it cannot go stale.
        auto scan = [](Folder* in, const QString& name) -> File* {
            for (int i = 0; i < in->fileCount(); ++i) {
                if (in->file(i) && in->file(i)->fileName(false) == name)
                    return in->file(i);
            }
            return nullptr;
        };
        QVector<int> ids;
        auto scanId = [](Folder* in, int id) -> File* {
            for (int i = 0; i < in->fileCount(); ++i) {
                if (in->file(i) && in->file(i)->id() == id)
                    return in->file(i);
            }
            return nullptr;
        };
        auto scanFolder = [&document](int id) -> Folder* {
            for (int i = 0; i < document.folderCount(); ++i) {
                if (document.folder(i) && document.folder(i)->id() == id)
                    return document.folder(i);
            }
            return nullptr;
        };
        // Returns an empty string when the look-ups agree with the scans, otherwise a text naming
        // the step and the first mismatch. QCOMPARE leaves its function with a bare return, which
        // a lambda returning a string cannot use, so the caller compares the result instead.
        auto agree = [&](const char* step) {
            for (Folder* in : {folder, other}) {
                for (const QString& name : names) {
                    if (in->file(name) != scan(in, name))
                        return QString("%1: %2 in %3").arg(step, name, in->name(false));
                }
                // Positions, of the folder's own files and of those of the other one.
                for (Folder* holder : {folder, other}) {
                    for (int i = 0; i < holder->fileCount(); ++i) {
                        File* listed = holder->file(i);
                        // Stays -1 for a file held by the other folder, which is the answer
                        // expected from both position look-ups. The loop ends at the first hit, so
                        // a file listed twice would count at its earlier place.
                        int first = -1;
                        for (int j = 0; first < 0 && j < in->fileCount(); ++j)
                            first = in->file(j) == listed ? j : -1;
                        if (in->indexOfFile(listed) != first || in->indexOfChild(listed) != first)
                            return QString("%1: position of %2 in %3").arg(step).arg(i).arg(in->name(false));
                    }
                }
                for (int id : ids) {
                    if (in->fileFromId(id) != scanId(in, id))
                        return QString("%1: id %2 in %3").arg(step).arg(id).arg(in->name(false));
                }
            }
            for (int id : ids) {
                Folder* scanned = scanFolder(id);
                if (document.folderFromId(id) != scanned)
                    return QString("%1: folder id %2").arg(step).arg(id);
                // Both ids have to fit together: the folder is found first, then the file inside
                // it. With no folder of that id the answer must be null, even if some file has the
                // second id.
                for (int fileId : ids) {
                    if (document.fileFromIds(id, fileId) != (scanned ? scanId(scanned, fileId) : nullptr))
                        return QString("%1: ids %2, %3").arg(step).arg(id).arg(fileId);
                }
            }
            return QString();
        };
        QVector<File*> files;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            files.append(new File(QString::fromLatin1(name)));
            folder->appendFile(files.last());
        }
        File* a = files.at(0);
        File* b = files.at(1);
        File* c = files.at(2);
        // File and folder ids share one list, so each kind of look-up is also asked for ids of the
        // other kind. The -1 is held by no file at first and by `a` for a while further down. The
        // lambdas capture the list by reference and see it filled from here on.
        ids = {a->id(), b->id(), c->id(), folder->id(), other->id(), -1};
        // Asks by name and by id before anything changes, so the later steps also cover look-ups
        // that have answered once already.
        QVERIFY(folder->file(QStringLiteral("b.png")) == b);
        QCOMPARE(folder->fileFromId(b->id()), b);
        QCOMPARE(agree("appended"), QString());

        // Ids held twice, in files and in folders, then given back.
        const int idOfC = c->id();
        // Now `a` and `c` share an id and `a`, being first, is the one found. Once `a` moves to
        // -1, `c` must be found under it, while the former id of `c` belongs to no file.
        c->setId(a->id());
        QCOMPARE(agree("file id taken twice"), QString());
        a->setId(-1);
        QCOMPARE(folder->fileFromId(idOfC), nullptr);
        QCOMPARE(agree("first of an id changed"), QString());
        c->setId(idOfC);
        QCOMPARE(agree("file id given back"), QString());
        a->setId(ids.at(0));
        const int idOfOther = other->id();
        // Both folders answer to one id and `folder` wins by its place. After its removal `other`
        // must be found under that id, and its own former id must find nothing.
        other->setId(folder->id());
        QCOMPARE(document.folderFromId(folder->id()), folder);
        QCOMPARE(agree("folder id taken twice"), QString());
        document.removeFolder(folder);
        QCOMPARE(document.folderFromId(idOfOther), nullptr);
        QCOMPARE(document.folderFromId(folder->id()), other);
        // removeFolder() only takes the folder out of the document, so the object can go back in.
        // It now comes after `other`.
        document.appendFolder(folder);
        other->setId(idOfOther);
        QCOMPARE(agree("folder id given back"), QString());

        b->setFileName(QStringLiteral("d.png"));
        QCOMPARE(agree("renamed"), QString());
        // The absolute name lies in the project folder "/p", so the file must be found under the
        // relative name "x.png".
        b->setFileName(QStringLiteral("/p/x.png"));
        QCOMPARE(folder->file(QStringLiteral("x.png")), b);
        QCOMPARE(agree("renamed with the project folder"), QString());

        // The list order is a, b, c, so `a` keeps the name until it is removed and `c` takes over.
        // Appended again, `a` stands last, and `c` stays the one found.
        c->setFileName(QStringLiteral("a.png"));
        QCOMPARE(folder->file(QStringLiteral("a.png")), a);
        QCOMPARE(agree("renamed onto a taken name"), QString());
        folder->removeFile(a);
        QCOMPARE(folder->file(QStringLiteral("a.png")), c);
        QCOMPARE(agree("first of a name removed"), QString());
        folder->appendFile(a);
        QCOMPARE(folder->file(QStringLiteral("a.png")), c);
        QCOMPARE(agree("appended again, last"), QString());

        // The file is not removed from `folder` first: appending it elsewhere must take it out of
        // its old folder, or both would list it.
        other->appendFile(b);
        QCOMPARE(folder->file(QStringLiteral("x.png")), nullptr);
        QCOMPARE(other->file(QStringLiteral("x.png")), b);
        QCOMPARE(agree("moved to another folder"), QString());
        b->setFileName(QStringLiteral("b.png"));
        QCOMPARE(agree("renamed in the other folder"), QString());

        // From here `c` no longer exists, and after the delete below neither does `a`. The vector
        // `files` still holds both pointers and must not be read again; agree() goes through the
        // folders and does not touch it.
        folder->deleteFile(folder->indexOfFile(c));
        QCOMPARE(agree("deleted"), QString());
        // The file is destroyed directly, without going through its folder, and has to disappear
        // from the folder's list all the same.
        delete a;
        QCOMPARE(folder->fileCount(), 0);
        QCOMPARE(agree("destroyed"), QString());
        other->clearAllLinksAndChildren();
        QCOMPARE(other->fileCount(), 0);
        QCOMPARE(agree("cleared"), QString());
    }

    void fileNames_data()
    {
        QTest::addColumn<bool>("folderEntries");
        QTest::addColumn<bool>("withDirectory");
        QTest::addColumn<bool>("imagesOnly");
        QTest::addColumn<QStringList>("expected");
        // With folder entries, the root folder "." gives its own files and the other folder only
        // its name. The sound is left out because this row asks for images only.
        QTest::newRow("folders") << true << false << true << QStringList{"a.png", "images"};
        QTest::newRow("images") << false << false << true << QStringList{"a.png", "images/b.png"};
        // The expected names follow folder order first and file order within a folder, so the
        // sound stands between the two pictures.
        QTest::newRow("all with directory") << false << true << false
                                            << QStringList{"/p/a.png", "/p/s.wav", "/p/images/b.png"};
    }
    void fileNames()
    {
        QFETCH(bool, folderEntries);
        QFETCH(bool, withDirectory);
        QFETCH(bool, imagesOnly);
        QFETCH(QStringList, expected);
        KelxData document;
        document.setFilePath(QStringLiteral("/p"));
        Folder* root = new Folder(QStringLiteral("."));
        Folder* images = new Folder(QStringLiteral("images"));
        document.appendFolder(root);
        document.appendFolder(images);
        root->appendFile(new File(QStringLiteral("a.png")));
        File* sound = new File(QStringLiteral("s.wav"));
        // The file is built directly and not by a document look-up, so its type is set by hand.
        sound->setType(File::SoundType);
        root->appendFile(sound);
        images->appendFile(new File(QStringLiteral("images/b.png")));
        QCOMPARE(document.fileNames(folderEntries, withDirectory, imagesOnly), expected);
    }
};

// The look-up tests load pixmaps, which need a GUI application object; this macro creates one
// before running them.
QTEST_MAIN(TestFileLookup)
#include "tst_filelookup.moc"
