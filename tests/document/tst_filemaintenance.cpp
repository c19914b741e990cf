/*
 * Checks the operations that clean up or rewrite a document's file references: removing unused
 * files, reloading pixmaps, reporting missing images, replacing one file by another, saving and
 * numbering files. The tests enter files into a document, let keys and character maps refer to
 * some of them, delete pictures from disk and compare what is left. Missing images are collected
 * in static members of KelvaneSettings, which outlive a single document, so several tests set or
 * clear those by hand. For undo, the state of an entity is written out as text and compared before
 * and after.
 */
#include <QtTest>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/projectfolderfixture.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// One entity with a sprite timeline whose keys name project files.
struct KeyedEntity
{
    // Needs an Entity(true) to come with an animation, because the timeline is made in
    // animation(0). The struct has no destructor and frees nothing itself; its pointers serve only
    // while the document is alive.
    explicit KeyedEntity(KelxData& document) : entity(new Entity(true))
    {
        document.appendEntity(entity, -1);
        Object* sprite = new Object(QStringLiteral("arm"), SpriteObjectType);
        entity->appendObject(sprite, -1, true);
        timeline = entity->animation(0)->appendObjectAsTimeline(sprite);
    }

    TimelineKey* key(File* image, File* pivotLink = nullptr)
    {
        // The time grows with the number of keys, giving 0, 100, 200 and so on, so that no two
        // keys fall on the same time.
        TimelineKey* key = new TimelineKey(DisplayInfo(), 100 * timeline->keyCount());
        // A key can refer to files in two separate places: the image it shows and the file whose
        // pivot it follows. Either may be null and is then left as the key was built.
        if (image)
            key->fileInfo().setFile(image);
        if (pivotLink)
            key->displayInfo().pivotLink() = pivotLink->address();
        timeline->appendTimelineKey(key, false, false);
        return key;
    }

    Entity* entity;
    Timeline* timeline;
};

QStringList projectFileNames(KelxData& document)
{
    // With the three flags off the list holds files, not folder names, with project-relative
    // names, and includes sounds.
    return document.fileNames(false, false, false);
}

QString fileName(File* file)
{
    // The dash keeps a missing reference apart from a file with an empty name in the state texts.
    return file ? file->fileName(false) : QStringLiteral("-");
}

// Every key's image and transform, and every character map, of an entity.
QStringList documentState(Entity* entity)
{
    // Gives one line per key and one per map instruction, in a fixed order, so two states can be
    // compared as lists. The pivot, flag and position are included because replacing a file can
    // change more than the reference.
    QStringList state;
    entity->forEachTimelineKey([&state](TimelineKey* key) {
        const DisplayInfo& info = key->displayInfo();
        state << QStringLiteral("key %1: image %2, link %3, pivot %4 %5, flag %6, at %7 %8")
                     .arg(state.size())
                     .arg(fileName(key->fileInfo().file(false)), fileName(info.file(false)))
                     .arg(info.pivXConst())
                     .arg(info.pivYConst())
                     .arg(info.defaultPivotFlag())
                     .arg(info.x())
                     .arg(info.y());
    });
    for (const CharacterMap& map : entity->charMaps()) {
        for (const MapInstruction& instruction : map.instructions)
            state << QStringLiteral("map %1: %2 -> %3")
                         .arg(map.name, fileName(instruction.original->file(false)),
                              fileName(instruction.replacement->file(false)));
    }
    return state;
}

}

class TestFileMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, ahead of the test that stores its
    // answer in QSettings.
    void initTestCase()
    {
        TestSupport::isolateSettings();
    }

    // Being on disk or being used is enough to stay. "images/gone.png" is gone but shown by a key,
    // and "images/mapped.png" is gone but is a map's replacement, so both are kept.
    // "images/pivot.png" is gone and only a pivot link, which does not count as use. Of the two
    // sheet frames only the one shown by a key stays, although the sheet itself is still there.
    void removeUnusedFilesKeepsWhatIsPresentOrUsed()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        const QStringList vanishing{"images/gone.png", "images/mapped.png", "images/pivot.png", "lost/x.png",
                                    "late/y.png"};
        // The pictures must exist while they are entered, since an unreadable image is not created
        // in a folder the document already has. "sounds/gone.wav" is never written and is entered
        // without a file.
        for (const QString& name : vanishing)
            project.writeImage(name, ProjectFolderFixture::solid(2, 2, 0xff0000ff));
        KelxData& document = project.document;
        const QStringList names{"a.png", "images/b.png", "images/gone.png", "images/mapped.png", "images/pivot.png",
                                "lost/x.png", "sounds/step.wav", "sounds/gone.wav", "late/y.png",
                                "<sheets/hero.json>/arm.png", "<sheets/hero.json>/leg.png"};
        QHash<QString, File*> files;
        for (const QString& name : names) {
            files.insert(name, document.file(name, true));
            QVERIFY2(files.value(name), qPrintable(name));
        }
        // Deleted only now, so the document holds entries with pictures already loaded whose files
        // are gone.
        for (const QString& name : vanishing)
            QVERIFY(QFile::remove(project.path(name)));

        KeyedEntity keyed(document);
        keyed.key(files.value("images/b.png"), files.value("images/pivot.png"));
        keyed.key(files.value("images/gone.png"));
        keyed.key(files.value("<sheets/hero.json>/arm.png"));
        CharacterMap map;
        map.addMap(files.value("a.png")->address(), files.value("images/mapped.png")->address());
        keyed.entity->appendCharMap(map, -1);

        // The reload fills the list of missing images. It counts the five deleted pictures, but
        // neither the absent sound nor the sheet frames.
        document.refreshAllPixmaps();
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), vanishing.size());
        // Remembers the place of a folder that is about to go. A later folder has to move up into
        // it, so the check by index below would catch an empty slot left in the list.
        const int lostFolder = document.indexOfFolder(files.value("lost/x.png")->parentFolder());

        document.removeUnusedFiles();

        QCOMPARE(projectFileNames(document),
                 QStringList({"a.png", "images/b.png", "images/gone.png", "images/mapped.png", "sounds/step.wav",
                              "<sheets/hero.json>/arm.png"}));
        QCOMPARE(document.folder(QStringLiteral("lost")), nullptr);
        QCOMPARE(document.folder(QStringLiteral("late")), nullptr);
        QVERIFY(document.folder(lostFolder));
        // The file is gone from disk, but the reload and the clean-up leave its entry with a
        // pixmap of the old size.
        QCOMPARE(document.file(QStringLiteral("images/gone.png"), false)->pixmap().size(), QSize(2, 2));
        QCOMPARE(document.file(QStringLiteral("<sheets/hero.json>/arm.png"), false)->pixmap().size(), QSize(4, 2));
        QVERIFY(KelvaneSettings::hasMissingImages);
        // Entries removed from the document must also leave the missing list, while the one still
        // used by a key stays on it.
        QVERIFY(!KelvaneSettings::missingImageFullPaths.contains(project.path("images/pivot.png")));
        QVERIFY(!KelvaneSettings::missingImageFullPaths.contains(project.path("lost/x.png")));
        QVERIFY(KelvaneSettings::missingImageFullPaths.contains(project.path("images/gone.png")));

        // The sound that no key uses is still there for a later undo to use.
        QVERIFY(QFileInfo::exists(project.path("sounds/step.wav")));
    }

    void missingImagesDialogOncePerProject()
    {
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("lost/x.png"), ProjectFolderFixture::solid(2, 2, 0xff0000ff));
        KelxData& document = project.document;
        File* lost = document.file(QStringLiteral("lost/x.png"), true);
        QFile::remove(project.path("lost/x.png"));
        ScriptedPrompts prompts;
        // The scripted answer to the report is not to show it again. The prompts object records
        // the paths it is given, so the test can count reports without a real dialog.
        prompts.showMissingImagesAgain = false;
        KelvaneSettings::showMessageAboutMissingImages = true;

        // The reload of this single file finds it gone and notes it as missing. Two attempts then
        // follow, and only the first may lead to a report.
        lost->refreshPixmapToFile(QString());
        document.attemptMissingImageResolution();
        document.attemptMissingImageResolution();
        QCOMPARE(prompts.missingImageReports, QStringList{project.path("lost/x.png")});
        QVERIFY(KelvaneSettings::shownMissingImagesOnceForThisFile);
        QVERIFY(!KelvaneSettings::showMessageAboutMissingImages);
        // The answer has to reach the stored settings as well as the static member, or it would be
        // lost at the next start.
        QCOMPARE(QSettings().value(QStringLiteral("showMessageAboutMissingImages")).toBool(), false);

        // When the file goes with the clean-up, nothing is missing any more.
        KelvaneSettings::shownMissingImagesOnceForThisFile = false;
        KelvaneSettings::showMessageAboutMissingImages = true;
        document.removeUnusedFiles();
        QCOMPARE(document.folderCount(), 0);
        QVERIFY(!KelvaneSettings::hasMissingImages);
        document.attemptMissingImageResolution();
        QCOMPARE(prompts.missingImageReports.size(), 1);
    }

    // The reload handles no event: work queued meanwhile runs after it, on a document it left
    // whole, and a reload from that work runs in full.
    void refreshAllPixmapsHandlesNoEvent_data()
    {
        // The action is what the queued work does: 0 reloads, 1 clears the document, 2 deletes the
        // first folder. The second column is the number of folders left after it.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("foldersAfter");
        QTest::newRow("reloaded again") << 0 << 2;
        QTest::newRow("document cleared") << 1 << 0;
        QTest::newRow("a folder deleted") << 2 << 1;
    }
    void refreshAllPixmapsHandlesNoEvent()
    {
        QFETCH(int, action);
        QFETCH(int, foldersAfter);
        ProjectFolderFixture project;
        project.writeStandardProject();
        project.writeImage(QStringLiteral("lost/x.png"), ProjectFolderFixture::solid(2, 2, 0xff0000ff));
        KelxData& document = project.document;
        QVERIFY(document.file(QStringLiteral("images/b.png"), true));
        QVERIFY(document.file(QStringLiteral("images/indexed.png"), true));
        QVERIFY(document.file(QStringLiteral("lost/x.png"), true));
        QFile::remove(project.path("lost/x.png"));

        bool ran = false;
        // A zero timer fires only when the event loop runs. If the reload below handled events,
        // the lambda would run in the middle of it and `ran` would already be true at the first
        // check.
        QTimer::singleShot(0, &document, [&] {
            ran = true;
            if (action == 0)
                document.refreshAllPixmaps();
            else if (action == 1)
                document.clear();
            else
                document.deleteFolder(0);
        });
        document.refreshAllPixmaps();
        QVERIFY(!ran);
        // The folders are "images" and "lost", still untouched by the queued work, and the one
        // missing image is "lost/x.png".
        QCOMPARE(document.folderCount(), 2);
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), 1);
        // This wait runs the event loop, so the queued action takes place here, after the reload
        // has returned.
        QTRY_VERIFY(ran);
        QCOMPARE(document.folderCount(), foldersAfter);

        // The guard is released for the next reload.
        KelvaneSettings::missingImageFullPaths.clear();
        document.refreshAllPixmaps();
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), foldersAfter > 0 ? 1 : 0);
    }

    void replaceFileReferences_data()
    {
        QTest::addColumn<bool>("withStack");
        QTest::newRow("no undo stack: changed directly") << false;
        QTest::newRow("undo stack: one undoable step") << true;
    }
    void replaceFileReferences()
    {
        QFETCH(bool, withStack);
        // Declared before the document, so it is destroyed after it and the pointer the document
        // was given stays valid for the document's whole life.
        QUndoStack stack;
        KelxData document(withStack ? &stack : nullptr);
        Folder* folder = new Folder(QStringLiteral("."));
        document.appendFolder(folder);
        File* oldFile = new File(QStringLiteral("old.png"));
        File* newFile = new File(QStringLiteral("new.png"));
        File* other = new File(QStringLiteral("other.png"));
        for (File* file : {oldFile, newFile, other})
            folder->appendFile(file);
        // Three different pivots, so the pivot values in the state texts show which file a key
        // follows.
        oldFile->setPivotPoint(0.25, 0.5);
        newFile->setPivotPoint(0.75, 1.0);
        other->setPivotPoint(0.5, 0.5);
        KeyedEntity keyed(document);
        // Image, pivot link, use-file-pivot flag; then the image and link expected.
        struct KeyCase
        {
            File* image;
            File* link;
            bool flag;
            File* expectedImage;
            File* expectedLink;
        };
        // A transform with a pivot link follows the linked file's pivot.
        const QVector<KeyCase> cases{
            {oldFile, oldFile, true, newFile, newFile},
            {other, oldFile, true, other, newFile},
            {other, other, true, other, other},
            {oldFile, nullptr, true, newFile, nullptr},
            {oldFile, nullptr, false, newFile, nullptr},
            // Through the image command a key that follows its image's pivot follows the new image.
            {oldFile, other, true, newFile, withStack ? newFile : other},
        };
        QVector<TimelineKey*> keys;
        for (const KeyCase& row : cases) {
            TimelineKey* key = keyed.key(row.image);
            // The link is set before the flag, so the flag a key starts with is the one in its
            // row, whatever setting the link does to it.
            if (row.link)
                key->displayInfo().setPivotFile(row.link);
            key->displayInfo().setDefaultPivotFlag(row.flag);
            keys.append(key);
        }
        CharacterMap map;
        map.name = QStringLiteral("swap");
        // The old file appears once as the original and once as the replacement, so both sides of
        // an instruction are tested. The second map names the new file but not the old one, and so
        // has nothing to replace.
        map.addMap(oldFile->address(), other->address());
        map.addMap(other->address(), oldFile->address());
        keyed.entity->appendCharMap(map, -1);
        CharacterMap untouchedMap;
        untouchedMap.name = QStringLiteral("plain");
        untouchedMap.addMap(other->address(), newFile->address());
        keyed.entity->appendCharMap(untouchedMap, -1);
        const QStringList before = documentState(keyed.entity);

        // Take the last row: the key shows the old file, is linked to `other` and has the flag
        // set. With a stack both its image and its link end at the new file; without one the image
        // changes and the link stays at `other`.
        document.replaceFileReferences(oldFile->address(), newFile->address(), true);

        for (int i = 0; i < cases.size(); ++i) {
            QCOMPARE(keys.at(i)->fileInfo().file(false), cases.at(i).expectedImage);
            QCOMPARE(keys.at(i)->displayInfo().file(false), cases.at(i).expectedLink);
        }
        const CharacterMap& edited = keyed.entity->charMaps().at(0);
        QCOMPARE(edited.instructions.at(0).original->file(false), newFile);
        QCOMPARE(edited.instructions.at(0).replacement->file(false), other);
        QCOMPARE(edited.instructions.at(1).original->file(false), other);
        QCOMPARE(edited.instructions.at(1).replacement->file(false), newFile);
        QCOMPARE(edited.id, map.id);
        // Six keys and one map are affected in different ways, yet the stack may grow by a single
        // step. Without a stack the changes apply at once and the local stack stays empty.
        QCOMPARE(stack.count(), withStack ? 1 : 0);
        if (!withStack)
            return;

        // One undo puts back every key, every link and every map as it was.
        const QStringList after = documentState(keyed.entity);
        stack.undo();
        QCOMPARE(documentState(keyed.entity), before);
        stack.redo();
        QCOMPARE(documentState(keyed.entity), after);

        // Nothing to replace: no step at all.
        document.replaceFileReferences(oldFile->address(), newFile->address(), true);
        QCOMPARE(stack.count(), 1);
    }

    // A save prunes once, whether it writes one form or the JSON form with
    // its XML twin: a used image that is gone is reported missing once.
    void saveRemovesUnusedFilesOnce_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("twin");
        QTest::newRow("xml") << "project.kelx" << false;
        QTest::newRow("json") << "project.kelj" << false;
        QTest::newRow("json with its xml twin") << "project.kelj" << true;
    }
    void saveRemovesUnusedFilesOnce()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, twin);
        ProjectFolderFixture project;
        project.writeStandardProject();
        project.writeImage(QStringLiteral("images/used.png"), ProjectFolderFixture::solid(2, 2, 0xff0000ff));
        project.writeImage(QStringLiteral("images/unused.png"), ProjectFolderFixture::solid(2, 2, 0xff0000ff));
        KelxData& document = project.document;
        // Entered first, which puts "images" ahead of "." and explains why "images/used.png" comes
        // before "a.png" in the list expected below.
        File* used = document.file(QStringLiteral("images/used.png"), true);
        QVERIFY(document.file(QStringLiteral("images/unused.png"), true));
        QVERIFY(document.file(QStringLiteral("a.png"), true));
        KeyedEntity keyed(document);
        keyed.key(used);
        QVERIFY(QFile::remove(project.path("images/used.png")));
        QVERIFY(QFile::remove(project.path("images/unused.png")));
        // This static setting is put back right after the save and before its result is checked: a
        // failing check returns at once and would leave it on for the tests that follow.
        KelvaneSettings::alsoSaveKelxWithKelj = twin;

        const bool saved = document.saveFile(document.filePath(), project.path(fileName), false, false);
        KelvaneSettings::alsoSaveKelxWithKelj = false;
        QVERIFY(saved);
        // The XML file must exist when it was the target or was written as the twin, and must be
        // absent when only JSON was asked for.
        QCOMPARE(QFileInfo::exists(project.path("project.kelx")), fileName.endsWith("kelx") || twin);
        QCOMPARE(projectFileNames(document), QStringList({"images/used.png", "a.png"}));
        // The whole list is compared, so neither a second entry for the used image nor one for the
        // removed unused image would pass.
        QCOMPARE(KelvaneSettings::missingImageFullPaths, QVector<QString>{project.path("images/used.png")});
    }

    // Numbering runs on across folders, pictures first. The sound `s` stands in the first folder,
    // ahead of `c` in the second, yet the numbers are 0 and 1 for `a` and `b`, 2 for `c` and 3 for
    // `s`.
    void flattenedSortsPutSoundsLast()
    {
        KelxData document;
        Folder* first = new Folder(QStringLiteral("."));
        Folder* second = new Folder(QStringLiteral("more"));
        document.appendFolder(first);
        document.appendFolder(second);
        File* a = new File(QStringLiteral("a.png"));
        File* b = new File(QStringLiteral("b.png"));
        File* s = new File(QStringLiteral("s.wav"));
        s->setType(File::SoundType);
        File* c = new File(QStringLiteral("more/c.png"));
        for (File* file : {a, b, s})
            first->appendFile(file);
        second->appendFile(c);
        document.setFileFlattenedSorts();
        QCOMPARE(QVector<int>({a->flattenedSort(), b->flattenedSort(), c->flattenedSort(), s->flattenedSort()}),
                 QVector<int>({0, 1, 2, 3}));
    }
};

QTEST_MAIN(TestFileMaintenance)
#include "tst_filemaintenance.moc"
