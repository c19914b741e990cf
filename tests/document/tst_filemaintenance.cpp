#include <QtTest>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/projectfolderfixture.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// One entity with a sprite timeline whose keys name project files.
struct KeyedEntity
{
    explicit KeyedEntity(KelxData& document) : entity(new Entity(true))
    {
        document.appendEntity(entity, -1);
        Object* sprite = new Object(QStringLiteral("arm"), SpriteObjectType);
        entity->appendObject(sprite, -1, true);
        timeline = entity->animation(0)->appendObjectAsTimeline(sprite);
    }

    TimelineKey* key(File* image, File* pivotLink = nullptr)
    {
        TimelineKey* key = new TimelineKey(DisplayInfo(), 100 * timeline->keyCount());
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
    return document.fileNames(false, false, false);
}

}

class TestFileMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
    }

    void removeUnusedFilesKeepsWhatIsPresentOrUsed()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        const QStringList vanishing{"images/gone.png", "images/mapped.png", "images/pivot.png", "lost/x.png",
                                    "late/y.png"};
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
        for (const QString& name : vanishing)
            QVERIFY(QFile::remove(project.path(name)));

        KeyedEntity keyed(document);
        keyed.key(files.value("images/b.png"), files.value("images/pivot.png"));
        keyed.key(files.value("images/gone.png"));
        keyed.key(files.value("<sheets/hero.json>/arm.png"));
        CharacterMap map;
        map.addMap(files.value("a.png")->address(), files.value("images/mapped.png")->address());
        keyed.entity->appendCharMap(map, -1);

        document.refreshAllPixmaps();
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), vanishing.size());
        const int lostFolder = document.indexOfFolder(files.value("lost/x.png")->parentFolder());

        document.removeUnusedFiles();

        QCOMPARE(projectFileNames(document),
                 QStringList({"a.png", "images/b.png", "images/gone.png", "images/mapped.png", "sounds/step.wav",
                              "<sheets/hero.json>/arm.png"}));
        QCOMPARE(document.folder(QStringLiteral("lost")), nullptr);
        QCOMPARE(document.folder(QStringLiteral("late")), nullptr);
        QVERIFY(document.folder(lostFolder));
        QCOMPARE(document.file(QStringLiteral("images/gone.png"), false)->pixmap().size(), QSize(2, 2));
        QCOMPARE(document.file(QStringLiteral("<sheets/hero.json>/arm.png"), false)->pixmap().size(), QSize(4, 2));
        QVERIFY(KelvaneSettings::hasMissingImages);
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
        prompts.showMissingImagesAgain = false;
        KelvaneSettings::showMessageAboutMissingImages = true;

        lost->refreshPixmapToFile(QString());
        document.attemptMissingImageResolution();
        document.attemptMissingImageResolution();
        QCOMPARE(prompts.missingImageReports, QStringList{project.path("lost/x.png")});
        QVERIFY(KelvaneSettings::shownMissingImagesOnceForThisFile);
        QVERIFY(!KelvaneSettings::showMessageAboutMissingImages);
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

    // Work queued to run inside the event loop that the reload yields to.
    void refreshAllPixmapsSurvivesTheEventLoop_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("foldersAfter");
        QTest::addColumn<int>("missingLoads");
        QTest::newRow("re-entered") << 0 << 2 << 1;
        QTest::newRow("document cleared") << 1 << 0 << 0;
        QTest::newRow("current folder deleted") << 2 << 1 << 1;
    }
    void refreshAllPixmapsSurvivesTheEventLoop()
    {
        QFETCH(int, action);
        QFETCH(int, foldersAfter);
        QFETCH(int, missingLoads);
        ProjectFolderFixture project;
        project.writeStandardProject();
        project.writeImage(QStringLiteral("lost/x.png"), ProjectFolderFixture::solid(2, 2, 0xff0000ff));
        KelxData& document = project.document;
        QVERIFY(document.file(QStringLiteral("images/b.png"), true));
        QVERIFY(document.file(QStringLiteral("images/indexed.png"), true));
        QVERIFY(document.file(QStringLiteral("lost/x.png"), true));
        QFile::remove(project.path("lost/x.png"));

        bool ran = false;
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
        QVERIFY(ran);
        QCOMPARE(document.folderCount(), foldersAfter);
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), missingLoads);

        // The guard is released for the next reload.
        KelvaneSettings::missingImageFullPaths.clear();
        document.refreshAllPixmaps();
        QCOMPARE(KelvaneSettings::missingImageFullPaths.size(), foldersAfter > 0 ? 1 : 0);
    }

    void replaceFileReferences_data()
    {
        QTest::addColumn<bool>("withStack");
        QTest::newRow("no undo stack: changed directly") << false;
        QTest::newRow("undo stack: map edit undoable") << true;
    }
    void replaceFileReferences()
    {
        QFETCH(bool, withStack);
        QUndoStack stack;
        KelxData document(withStack ? &stack : nullptr);
        Folder* folder = new Folder(QStringLiteral("."));
        document.appendFolder(folder);
        File* oldFile = new File(QStringLiteral("old.png"));
        File* newFile = new File(QStringLiteral("new.png"));
        File* other = new File(QStringLiteral("other.png"));
        for (File* file : {oldFile, newFile, other})
            folder->appendFile(file);
        KeyedEntity keyed(document);
        TimelineKey* both = keyed.key(oldFile, oldFile);
        TimelineKey* linkOnly = keyed.key(other, oldFile);
        TimelineKey* untouched = keyed.key(other, other);
        CharacterMap map;
        map.name = QStringLiteral("swap");
        map.addMap(oldFile->address(), other->address());
        map.addMap(other->address(), oldFile->address());
        keyed.entity->appendCharMap(map, -1);

        document.replaceFileReferences(oldFile->address(), newFile->address(), true);

        QCOMPARE(both->fileInfo().file(false), newFile);
        QCOMPARE(both->displayInfo().file(false), newFile);
        QCOMPARE(linkOnly->fileInfo().file(false), other);
        QCOMPARE(linkOnly->displayInfo().file(false), newFile);
        QCOMPARE(untouched->displayInfo().file(false), other);
        const CharacterMap& edited = keyed.entity->charMaps().at(0);
        QCOMPARE(edited.instructions.at(0).original->file(false), newFile);
        QCOMPARE(edited.instructions.at(1).replacement->file(false), newFile);
        QCOMPARE(edited.id, map.id);
        QCOMPARE(stack.count(), withStack ? 1 : 0);
        if (withStack) {
            stack.undo();
            QCOMPARE(keyed.entity->charMaps().at(0).instructions.at(0).original->file(false), oldFile);
        }
    }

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
