/*
 * Drives a project document without any window: its list of entities, its look-ups by address,
 * index and name, what a clear drops and keeps, and the undoable move of a mainline key. Most of
 * the tests build their model in memory, and the sprite sheet test works with files on disk. Items
 * handed to the document or to one of its children belong to it from then on; an item that is
 * removed or refused belongs to the caller again. Folder ids come from a counter shared by all
 * documents, so tests compare ids with each other and not with fixed numbers.
 */
#include <QtTest>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/commands/keys/setmainlinekeytimecommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "packing/spritesheetcollection.h"
#include "support/projectfolderfixture.h"

namespace {

// The name is set before the append because the append is what makes it unique: a second "hero"
// enters the list as "hero_000". The document owns the entity; the returned pointer is for looking
// at it.
Entity* namedEntity(KelxData& document, const QString& name)
{
    Entity* entity = new Entity(true);
    entity->setName(name);
    document.appendEntity(entity, -1);
    return entity;
}

// Turns the document's vector of names into the list type of the data columns, since QCOMPARE
// needs both sides to be of one type. Passing null leaves no entity out.
QStringList entityNames(const KelxData& document)
{
    QStringList names;
    for (const QString& name : document.entityNames(nullptr))
        names << name;
    return names;
}

}

class TestProjectDocument : public QObject
{
    Q_OBJECT

private slots:
    void entityListOperations()
    {
        KelxData document;
        // -1 stands for the last item, and an empty list has none, so the answer is null.
        QCOMPARE(document.entity(-1), nullptr);
        QCOMPARE(document.folder(-1), nullptr);
        Entity* first = namedEntity(document, QStringLiteral("hero"));
        Entity* second = namedEntity(document, QStringLiteral("foe"));
        Entity* third = namedEntity(document, QStringLiteral("bird"));
        // Renaming, unlike appending, does not number a taken name. Two entities are now called
        // "hero": the look-up by name returns the first, and leaving out the first still lists the
        // second's "hero".
        second->setName(QStringLiteral("hero"));
        QCOMPARE(document.entity(-1), third);
        QCOMPARE(document.entity(3), nullptr);
        QCOMPARE(document.entity(QStringLiteral("hero")), first);
        QCOMPARE(document.entityNames(first), QVector<QString>({"hero", "bird"}));
        QCOMPARE(document.entityFromId(third->id()), third);
        // Each entity made by namedEntity() brings one animation, so three entities give 3.
        QCOMPARE(document.fullAnimationCount(), 3);

        // An index past the end deletes nothing.
        document.deleteEntity(5);
        QCOMPARE(document.entityCount(), 3);
        // Removal hands the entity over without a parent, so deleting it afterwards must not
        // change the document's count again.
        Entity* removed = document.removeEntity(-1);
        QCOMPARE(removed, third);
        QCOMPARE(removed->parent(), nullptr);
        QCOMPARE(document.entityCount(), 2);
        delete removed;
        QCOMPARE(document.entityCount(), 2);

        // After the removal above, the last entity is the second one, so the first stays.
        document.deleteEntity(-1);
        QCOMPARE(document.entityCount(), 1);
        QCOMPARE(document.entity(0), first);
        document.clearEntities();
        QCOMPARE(document.entityCount(), 0);
    }

    // Existing entities: hero, hero_000. Appended: the given name at an index.
    void appendEntity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        // An empty name falls back to "entity" with a number. A name that already ends in a number
        // counts on from it: "hero_000" becomes "hero_001" and not "hero_000_000".
        QTest::newRow("empty name") << "" << -1 << QStringList{"hero", "hero_000", "entity_000"};
        QTest::newRow("taken name") << "hero" << -1 << QStringList{"hero", "hero_000", "hero_001"};
        QTest::newRow("counts on") << "hero_000" << -1 << QStringList{"hero", "hero_000", "hero_001"};
        QTest::newRow("first") << "bird" << 0 << QStringList{"bird", "hero", "hero_000"};
        // An index equal to the count appends, as -1 does. Anything above it or below -1 is
        // refused and leaves the list as it was.
        QTest::newRow("at the count") << "bird" << 2 << QStringList{"hero", "hero_000", "bird"};
        QTest::newRow("outside") << "bird" << 5 << QStringList{"hero", "hero_000"};
        QTest::newRow("negative") << "bird" << -2 << QStringList{"hero", "hero_000"};
    }
    void appendEntity()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        KelxData document;
        namedEntity(document, QStringLiteral("hero"));
        // The same name twice is what produces "hero_000".
        namedEntity(document, QStringLiteral("hero"));
        Entity* entity = new Entity(false);
        entity->setName(name);
        // Numbering may change the name on the way in, but the id must stay, since addresses are
        // made of ids.
        const int id = entity->id();
        document.appendEntity(entity, index);
        QCOMPARE(entityNames(document), expected);
        QCOMPARE(entity->id(), id);
        const bool added = document.indexOfEntity(entity) >= 0;
        // The cast gives both branches, and so both sides of the comparison, one pointer type.
        QCOMPARE(entity->parent(), added ? static_cast<KelvaneModelItem*>(&document) : nullptr);
        // A refused entity was not taken over, so it is freed here.
        if (!added)
            delete entity;
    }

    void addressLookUps()
    {
        KelxData document;
        Entity* entity = namedEntity(document, QStringLiteral("hero"));
        Object* sprite = new Object(QStringLiteral("arm"), SpriteObjectType);
        entity->appendObject(sprite, -1, true);
        Animation* animation = entity->animation(0);
        Timeline* timeline = animation->appendObjectAsTimeline(sprite);
        TimelineKey* first = new TimelineKey(DisplayInfo(), 0);
        TimelineKey* last = new TimelineKey(DisplayInfo(), 100);
        timeline->appendTimelineKey(first, false, false);
        timeline->appendTimelineKey(last, false, false);
        // The animation already has a mainline key, though none was appended here.
        MainlineKey* key = animation->mainlineKey(0);
        ZRef* z = new ZRef(timeline);
        key->appendZRef(z, -1);

        const int e = entity->id();
        const int a = animation->id();
        // An address holds ids from the entity downwards. For a timeline key the last part is an
        // index, where -1 takes the last key; without that part there is no key to find.
        QCOMPARE(document.keyFromAddress({e, a, sprite->id(), -1}), last);
        QCOMPARE(document.keyFromAddress({e, a, sprite->id()}), nullptr);
        // The fourth part chooses among the kinds of reference: 1 finds the one just added, while
        // 2 finds nothing although the rest of the address is right.
        QCOMPARE(document.refFromAddress({e, a, key->id(), 1, 0}), static_cast<ObjectRef*>(z));
        QCOMPARE(document.refFromAddress({e, a, key->id(), 2, 0}), nullptr);
        // The look-up of a timeline ignores the part after the object, so a key index of 99 does
        // no harm.
        QCOMPARE(document.timelineFromAddress({e, a, sprite->id(), 99}), timeline);
        QCOMPARE(document.keyFromNumericIndexes(0, 0, 0, -1), last);
        QCOMPARE(document.animationFromNames(QStringLiteral("hero"), animation->name()), animation);
        QCOMPARE(document.animationFromNames(QStringLiteral("nobody"), animation->name()), nullptr);

        Folder* folder = new Folder(QStringLiteral("."));
        document.appendFolder(folder);
        File* file = new File(QStringLiteral("a.png"));
        folder->appendFile(file);
        QCOMPARE(document.fileFromIndexes(-1, -1), file);
        QCOMPARE(document.fileFromAddress({folder->id(), file->id()}), file);
        QCOMPARE(document.fileFromAddress({folder->id()}), nullptr);
        // Only direct children count: the file lies one level further down, inside the folder.
        QCOMPARE(document.indexOfChild(file), -1);
        QCOMPARE(document.indexOfChild(folder), 0);
    }

    void clearWithoutWindowSceneOrStack()
    {
        KelxData document;
        document.setFilePath(QStringLiteral("/p"));
        document.projectFileName = QStringLiteral("/p/x.kelx");
        namedEntity(document, QStringLiteral("hero"));
        document.appendFolder(new Folder(QStringLiteral(".")));
        // Kept to show that a clear does not set the counter back, so the ids of folders that are
        // gone are not given out again.
        const int nextFolder = Folder::nextUniqueId;
        document.clear();
        QCOMPARE(document.entityCount(), 0);
        QCOMPARE(document.folderCount(), 0);
        // The path was set without a closing slash and is returned with one. The clear keeps it,
        // and the project file name too.
        QCOMPARE(document.filePath(), QStringLiteral("/p/"));
        QCOMPARE(document.projectFileName, QStringLiteral("/p/x.kelx"));
        QCOMPARE(Folder::nextUniqueId, nextFolder);
        QCOMPARE(document.copyType(), 0);
        QCOMPARE(document.undoCount(), 0);
    }

    // Sheets are keyed relative to the project folder: a project opened later
    // must not be shown the frames of the one before.
    void clearDropsTheSpriteSheets()
    {
        ProjectFolderFixture project;
        project.writeAtlas();
        KelxData& document = project.document;
        // A pushed command makes the stack unclean, so the checks after the clear show that it was
        // emptied and not merely left untouched.
        document.undoStack()->push(new QUndoCommand(QStringLiteral("edit")));
        // Asking for a frame by its sheet name also loads the sheet, which puts it in the
        // collection.
        QVERIFY(document.file(QStringLiteral("<sheets/hero.json>/arm.png"), true));
        QCOMPARE(document.spriteSheetCollection()->count(), 1);

        document.clear();
        QCOMPARE(document.spriteSheetCollection()->count(), 0);
        QCOMPARE(document.undoCount(), 0);
        QVERIFY(document.undoStack()->isClean());

        QTemporaryDir other;
        document.setFilePath(other.path());
        project.writeImage(QStringLiteral("sheets/hero.png"), ProjectFolderFixture::solid(6, 6, qRgba(0, 0, 255, 255)));
        // The same sheet and frame names as before, now a single blue frame covering the whole 6
        // by 6 image. A frame kept from the first atlas would differ in size and colour.
        const QVariantMap frame{{"frame", QVariantMap{{"x", 0}, {"y", 0}, {"w", 6}, {"h", 6}}},
                                {"sourceSize", QVariantMap{{"w", 6}, {"h", 6}}}};
        project.writeJson(QStringLiteral("sheets/hero.json"),
                          {{"frames", QVariantMap{{"arm.png", frame}}}, {"meta", QVariantMap{{"image", "hero.png"}}}});
        const QImage shown =
            KelvaneSettings::pixmapFromFileName(QStringLiteral("<sheets/hero.json>/arm.png")).toImage();
        QCOMPARE(shown.size(), QSize(6, 6));
        QCOMPARE(shown.pixel(0, 0), qRgba(0, 0, 255, 255));
    }

    void structureSignal()
    {
        KelxData document;
        QSignalSpy spy(&document, &KelxData::entityAnimationStructureChanged);
        document.emitEntityAnimationStructureChanged();
        QCOMPARE(spy.count(), 1);
    }

    // Keys at 0 and 500; the command moves the key at 500 to newTime.
    void mainlineKeyTimeCommand_data()
    {
        QTest::addColumn<int>("newTime");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("afterRedo");
        QTest::newRow("free time") << 700 << false << 700;
        // The animation's own key holds time 0, so an unforced move there is turned down and the
        // key stays at 500.
        QTest::newRow("taken time, not forced") << 0 << false << 500;
        QTest::newRow("taken time, forced") << 0 << true << 0;
        QTest::newRow("own time") << 500 << false << 500;
    }
    void mainlineKeyTimeCommand()
    {
        QFETCH(int, newTime);
        QFETCH(bool, force);
        QFETCH(int, afterRedo);
        // Declared before the document, so it is destroyed after it.
        QUndoStack stack;
        KelxData document(&stack);
        Entity* entity = namedEntity(document, QStringLiteral("hero"));
        Object* sprite = new Object(QStringLiteral("arm"), SpriteObjectType);
        entity->appendObject(sprite, -1, true);
        Animation* animation = entity->animation(0);
        Timeline* timeline = animation->appendObjectAsTimeline(sprite);
        MainlineKey* key = new MainlineKey;
        QVERIFY(animation->appendMainlineKey(key, 500, true, true, false) != Animation::REFUSED);
        // A timeline key at the same time is linked to the mainline key, and has to move and come
        // back with it.
        TimelineKey* linked = new TimelineKey(DisplayInfo(), 500);
        timeline->appendTimelineKey(linked, false, true);
        QCOMPARE(linked->mainKey(), key);

        // Pushing runs the command's redo at once, so the first checks see its result.
        document.pushUndo(new SetMainlineKeyTimeCommand(*key, 500, newTime, true, force));
        QCOMPARE(key->currentTime(), afterRedo);
        QCOMPARE(linked->storedTime(), afterRedo);
        // The command is on the stack in each case, also when the move was turned down.
        QVERIFY(stack.command(0)->text().isEmpty());
        stack.undo();
        QCOMPARE(key->currentTime(), 500);
        QCOMPARE(linked->storedTime(), 500);

        // The key goes without the stack's knowledge. Redo and undo must then neither touch it nor
        // bring it back, which leaves the one key the animation started with.
        animation->deleteMainlineKey(key, false);
        stack.redo();
        stack.undo();
        QCOMPARE(animation->mainlineKeyCount(), 1);
    }
};

QTEST_MAIN(TestProjectDocument)
#include "tst_projectdocument.moc"
