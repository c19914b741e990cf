/*
 * Sends made-up drag events to a canvas scene and checks what they leave in the model, on the undo
 * stack and on the canvas. DropCanvas supplies the scene, the image files and the widgets a drag
 * can come from, and the small helpers pack the payloads. The source widget decides how a drag is
 * read: one from the canvas's own view carries a payload, one from the animation list takes its
 * animation from the held source, and one without a source comes from another program and is
 * refused. An accepted enter makes a preview or a sub-entity, which the later move, leave and drop
 * events work on.
 */
#include <QtTest>
#include <QDataStream>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUndoStack>

#include <limits>

#include "canvas/animationdragsource.h"
#include "canvas/canvasdroppayload.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/boneref.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"
#include "support/scenecanvas.h"

namespace {

// A scene showing the fixture's animation at a time, images in a folder "parts" (id 0: arm.png
// id 0, hand.left.png id 1) and the frames
// walk/walk_01.png .. walk_07.png, a widget of our own to start drags from, and the animation
// list's view with what it holds.
struct DropCanvas : SceneCanvas
{
    explicit DropCanvas(int time = 0)
    {
        scene.setSceneRect(-500, -500, 1000, 1000);
        // Has to be the first folder added: ids follow the order of adding, and the payload rows
        // in hostileDrop_data count on parts being folder 0.
        parts = addFolder("parts", {"arm.png", "hand.left.png"});
        addFolder("walk", {"walk_01.png", "walk_02.png", "walk_03.png", "walk_04.png", "walk_05.png",
                           "walk_06.png", "walk_07.png"});
        // Ties the list widget to the holder, so a drag with this widget as its source is looked
        // up in held and not in the mime data.
        scene.setAnimationDragSource(&animationList, &held);
        show(time);
    }
    Folder* addFolder(const QString& name, const QStringList& files)
    {
        Folder* folder = new Folder(name);
        // The count before appending is the index the folder is about to get, so id and position
        // agree: parts becomes 0 and walk becomes 1.
        folder->setId(fixture.document.folderCount());
        fixture.document.appendFolder(folder);
        for (const QString& file : files) {
            // The name includes the folder, as in "walk/walk_01.png"; frameNames builds the same
            // form, and the frame lists find files by it.
            File* added = new File(name + QLatin1Char('/') + file);
            added->setId(folder->fileCount());
            folder->appendFile(added);
            // A small picture made in memory, so the tests need no image files on disk.
            QImage picture(20, 10, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            added->setPixmap(QPixmap::fromImage(picture));
        }
        return folder;
    }
    File* part(int index) const { return parts->file(index); }

    // One drag event sent to the scene; answers whether the scene accepted it.
    bool send(QEvent::Type type, const QMimeData* data, QWidget* source, QPointF at)
    {
        QGraphicsSceneDragDropEvent event(type);
        event.setScenePos(at);
        event.setMimeData(const_cast<QMimeData*>(data));
        event.setSource(source);
        event.setPossibleActions(Qt::CopyAction);
        event.setProposedAction(Qt::CopyAction);
        // Events start out accepted. Clearing the flag first makes a true answer mean that the
        // scene itself accepted the drag.
        event.setAccepted(false);
        // sendEvent handles the event before it returns, so the event can live on the stack and
        // its answer can be read at once.
        QCoreApplication::sendEvent(&scene, &event);
        return event.isAccepted();
    }
    // Enter, a move to the drop point and the drop.
    void drop(const QMimeData* data, QPointF at, QWidget* source)
    {
        // The enter lies 5 units off the drop point in both directions, so an object keyed at the
        // enter position would fail the position checks.
        send(QEvent::GraphicsSceneDragEnter, data, source, at + QPointF(5, 5));
        send(QEvent::GraphicsSceneDragMove, data, source, at);
        send(QEvent::GraphicsSceneDrop, data, source, at);
    }
    void drop(const QMimeData* data, QPointF at) { drop(data, at, &ourView); }

    QStringList objectNames() const
    {
        QStringList names;
        for (int i = 0; i < fixture.entity->objectCount(); ++i)
            names << fixture.entity->object(i)->name();
        return names;
    }
    // Adds the mainline keys to the keys of the timelines. After an undo, 0 therefore means that
    // the mainline key made for the drop is gone too.
    int keyCount() const
    {
        int count = fixture.animation->mainlineKeyCount();
        for (int i = 0; i < fixture.animation->timelineCount(); ++i)
            count += fixture.animation->timeline(i)->keyCount();
        return count;
    }
    QList<int> keyTimes(const QString& objectName) const
    {
        QList<int> times;
        Timeline* line = fixture.animation->timelineFromObjectName(objectName);
        // A missing timeline ends the loop before it starts, so an object without one gives an
        // empty list.
        for (int i = 0; line && i < line->keyCount(); ++i)
            times << line->key(i)->time(true);
        return times;
    }

    // Plain widgets that serve as drag sources; the scene has to tell them apart by address.
    QWidget ourView;
    QWidget animationList;
    // The tests fill it with hold() just before an enter, as the start of a drag in the animation
    // list would.
    AnimationDragSource held;
    Folder* parts = nullptr;
};

// The caller owns the result; the tests put it into a unique_ptr and may send it in several
// events.
QMimeData* mime(const QString& format, const QByteArray& bytes)
{
    QMimeData* data = new QMimeData;
    data->setData(format, bytes);
    return data;
}

// The payload names the file by the ids of its folder and itself. The two zeros are the pivot, and
// sprite chooses between a sprite and a skin.
QMimeData* imageMime(File* file, bool sprite)
{
    return mime(CanvasDropPayload::imageFileFormat,
                CanvasDropPayload::imageFile(file->parentFolder()->id(), file->id(), 0.0, 0.0, sprite));
}

QMimeData* framesMime(int start, int end, const QStringList& names)
{
    return mime(CanvasDropPayload::imageFileNameListFormat,
                CanvasDropPayload::imageFileNameList(start, end, names));
}

// Counts from 1 and puts a fixed 0 before the number, so it suits counts up to 9; DropCanvas holds
// walk_01 to walk_07.
QStringList frameNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("walk/walk_0%1.png").arg(i);
    return names;
}

// The kinds of references of an object in a mainline key: "bone" and "z<segment>".
QStringList refKinds(MainlineKey* key, Object* object)
{
    // Bone references are listed before z references, whatever their order in the key, and a null
    // key gives an empty list. A sprite reads as "z-1", a skin as "bone", "z0".
    QStringList kinds;
    for (int i = 0; key && i < key->boneRefCount(); ++i)
        if (key->boneRef(i)->objectId() == object->id())
            kinds << QStringLiteral("bone");
    for (int i = 0; key && i < key->zRefCount(); ++i)
        if (key->zRef(i)->objectId() == object->id())
            kinds << QStringLiteral("z%1").arg(key->zRef(i)->segmentIndex());
    return kinds;
}

}

class TestCanvasDrop : public QObject
{
    Q_OBJECT

private slots:
    // An image dropped twice makes two objects, the second with a unique name; each drop is one
    // named undo step that keys the object where it was dropped, at the current time.
    void imageDroppedTwice_data()
    {
        QTest::addColumn<int>("fileIndex");
        QTest::addColumn<bool>("sprite");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("undoText");
        QTest::addColumn<QStringList>("refs");

        QTest::newRow("sprite") << 0 << true << "arm" << "new sprite created" << QStringList{"z-1"};
        // A skin gets a bone reference as well as a z reference, and its segment is 0 where a
        // sprite has -1.
        QTest::newRow("skin") << 0 << false << "arm" << "new skin created" << QStringList{"bone", "z0"};
        // File 1 is hand.left.png; the object's name ends at the first dot, which leaves "hand".
        QTest::newRow("dots in the name") << 1 << true << "hand" << "new sprite created" << QStringList{"z-1"};
    }

    void imageDroppedTwice()
    {
        QFETCH(int, fileIndex);
        QFETCH(bool, sprite);
        QFETCH(QString, name);
        QFETCH(QString, undoText);
        QFETCH(QStringList, refs);
        // The animation has no keys yet, so the first drop has to make the mainline key at 250
        // itself.
        DropCanvas canvas(250);
        QSignalSpy dropped(&canvas.scene, &KelvaneCanvasScene::newObjectDropped);
        std::unique_ptr<QMimeData> data(imageMime(canvas.part(fileIndex), sprite));

        canvas.drop(data.get(), QPointF(40, 60));
        // The same payload again, at another place: the second drop must not reuse or move the
        // first object.
        canvas.drop(data.get(), QPointF(-10, 5));

        QCOMPARE(canvas.objectNames(), QStringList({name, name + "_000"}));
        QCOMPARE(canvas.undoTexts(), QStringList({undoText, undoText}));
        QCOMPARE(dropped.count(), 2);
        Object* first = canvas.fixture.entity->objectFromName(name);
        // Holds for the skin row too: a skin is a sprite object in the model, and the difference
        // lies in its references and in the item's heldObjectType.
        QVERIFY(first->isSprite());
        MainlineKey* key = canvas.fixture.animation->mainlineKeyFromTime(250, true);
        QVERIFY(key);
        QCOMPARE(refKinds(key, first), refs);
        TimelineKey* keyed = canvas.fixture.animation->timelineFromObjectName(name)->actualKeyFromTime(250, true, true);
        QVERIFY(keyed);
        QCOMPARE(keyed->displayInfo().x(), 40.0);
        QCOMPARE(keyed->displayInfo().y(), 60.0);
        QCOMPARE(keyed->fileInfo().file(false), canvas.part(fileIndex));
        // The new item is selected, and no preview is left behind.
        ObjectGraphicsProxy* item = canvas.instance->timelineProxy(canvas.fixture.entity->objectFromName(name + "_000"));
        QVERIFY(item && item->isSelected());
        if (!sprite)
            QCOMPARE(item->heldObjectType, SkinObjectType);
        // Two dropped objects account for both items; a preview left behind would make a third.
        QCOMPARE(canvas.scene.objectProxies().size(), 2);

        canvas.stack.undo();
        QCOMPARE(canvas.objectNames(), QStringList({name}));
        canvas.stack.undo();
        QCOMPARE(canvas.objectNames(), QStringList());
        // The first drop also made the mainline key and a timeline key, and its single undo has to
        // take these away as well.
        QCOMPARE(canvas.keyCount(), 0);
        canvas.stack.redo();
        QCOMPARE(canvas.objectNames(), QStringList({name}));
    }

    // From the object table: a bone without an image shows as a bone and drops a bone and a z
    // reference; one the frame already shows is refused at once, and while exactly one bone is
    // selected a drop hangs the new object under it.
    void objectFromTable()
    {
        DropCanvas canvas(0);
        ModelFixture& f = canvas.fixture;
        // The payload names an object by its index in the entity: shown is 0 and spare is 1. Only
        // shown is given a reference and a key.
        Object* shown = f.addObject("shown", BoneObjectType);
        Object* spare = f.addObject("spare", BoneObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, shown);
        f.addKey(shown, 0, transform(0, 0));
        // The model was filled after the canvas was shown, so the animation is set again under a
        // new stamp before the items are looked up.
        canvas.instance->setCurrentAnimation(f.animation, KelvaneSettings::updateStamp());
        QSignalSpy refused(&canvas.scene, &KelvaneCanvasScene::recievedInvalidDrag);

        // Index 0 is shown, which the frame already holds. The two -1 values mean that no image
        // goes with the object.
        std::unique_ptr<QMimeData> again(
            mime(CanvasDropPayload::objectInstanceFormat, CanvasDropPayload::objectInstance(-1, -1, 0, 0, 0)));
        QVERIFY(!canvas.send(QEvent::GraphicsSceneDragEnter, again.get(), &canvas.ourView, QPointF()));
        QCOMPARE(refused.count(), 1);
        QSignalSpy dropped(&canvas.scene, &KelvaneCanvasScene::newObjectDropped);
        // Sent although the enter was refused. The drop must add no undo step, yet it still emits
        // newObjectDropped.
        canvas.send(QEvent::GraphicsSceneDrop, again.get(), &canvas.ourView, QPointF());
        QCOMPARE(canvas.stack.count(), 0);
        QCOMPARE(dropped.count(), 1);  // the import dialog closes all the same

        // Makes shown the one selected bone, and with it the parent of what is dropped next.
        canvas.instance->timelineProxy(shown)->setSelected(true);
        std::unique_ptr<QMimeData> data(
            mime(CanvasDropPayload::objectInstanceFormat, CanvasDropPayload::objectInstance(-1, -1, 0, 0, 1)));
        QVERIFY(canvas.send(QEvent::GraphicsSceneDragEnter, data.get(), &canvas.ourView, QPointF(30, 30)));
        bool previewIsBone = false;
        // A preview belongs to no entity instance, which tells it apart from the item of shown,
        // itself a bone.
        for (ObjectGraphicsProxy* item : canvas.scene.objectProxies())
            previewIsBone |= !item->entityInstance() && item->isBone();
        QVERIFY(previewIsBone);
        canvas.send(QEvent::GraphicsSceneDrop, data.get(), &canvas.ourView, QPointF(30, 30));

        QCOMPARE(canvas.undoTexts(), QStringList({"new bone created"}));
        QCOMPARE(refKinds(key, spare), QStringList({"bone", "z-1"}));
        ObjectRef* placed = key->refFromId(spare->id(), -1);
        QVERIFY(placed && placed->parentBoneRef());
        QCOMPARE(placed->parentBoneRef()->objectId(), shown->id());
        // The table's object is placed in the frame as it is; a third object would mean that the
        // drop had made a copy.
        QCOMPARE(f.entity->objectCount(), 2);
    }

    // Frames spread from the start towards the end time, the last one step before the end; a
    // name the document does not know gets no key and the others keep their places.
    void frameListTimes_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("times");

        // Frame i goes to i * 1000 / 7, rounded down: 2 * 1000 / 7 gives 285 and 3 * 1000 / 7
        // gives 428. Adding up a rounded step of 142 would drift to 284 and 426.
        QTest::newRow("7 over 0..1000") << 0 << 1000 << frameNames(7) << QList<int>{0, 142, 285, 428, 571, 714, 857};
        QTest::newRow("3 over 0..300") << 0 << 300 << frameNames(3) << QList<int>{0, 100, 200};
        // 100 / 3 is not whole: the third frame belongs at 66.67 and is keyed at 66.
        QTest::newRow("3 over 0..100") << 0 << 100 << frameNames(3) << QList<int>{0, 33, 66};
        QTest::newRow("2 over 0..100") << 0 << 100 << frameNames(2) << QList<int>{0, 50};
        // The missing middle name still counts when the span is divided, so the last frame stays
        // at 200 and does not move up to 100 or 150.
        QTest::newRow("unknown frame")
            << 0 << 300 << QStringList{"walk/walk_01.png", "walk/missing.png", "walk/walk_03.png"}
            << QList<int>{0, 200};
        // A span of no length is allowed and puts its one frame at the start time.
        QTest::newRow("one frame at its end") << 400 << 400 << frameNames(1) << QList<int>{400};
    }

    void frameListTimes()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, times);
        DropCanvas canvas(0);
        // Takes the name the first frame would give, so the new sprite has to become walk_01_000.
        canvas.fixture.entity->appendObject(new Object("walk_01", BoneObjectType), -1, true);
        std::unique_ptr<QMimeData> data(framesMime(start, end, names));
        canvas.drop(data.get(), QPointF(12, 34));

        QCOMPARE(canvas.undoTexts(), QStringList({"new sprite created"}));
        QCOMPARE(canvas.keyTimes("walk_01_000"), times);
        for (int t : times) {
            MainlineKey* key = canvas.fixture.animation->mainlineKeyFromTime(t, true);
            QVERIFY(key);
            // A timeline key alone would not show the sprite; the mainline key at that time has to
            // refer to it as well.
            QCOMPARE(refKinds(key, canvas.fixture.entity->objectFromName("walk_01_000")), QStringList{"z-1"});
        }
        canvas.stack.undo();
        // A whole frame list is one step, so a single undo removes the mainline keys made for the
        // frames too.
        QCOMPARE(canvas.keyCount(), 0);
        QCOMPARE(canvas.objectNames(), QStringList{"walk_01"});
    }

    // Mainline keys between two frames' keys get a z reference so the sprite shows there too.
    void frameListFillsKeysBetween()
    {
        DropCanvas canvas(0);
        ModelFixture& f = canvas.fixture;
        // Two frames over 0..200 fall at 0 and 100. The key at 50 lies between them, while 150 and
        // 250 come after the last frame.
        for (int t : {0, 50, 150, 250})
            f.addMainlineKey(t);
        std::unique_ptr<QMimeData> data(framesMime(0, 200, frameNames(2)));
        canvas.drop(data.get(), QPointF());
        Object* walk = f.entity->objectFromName("walk_01");
        QVERIFY(walk);
        QStringList shownAt;
        for (int i = 0; i < f.animation->mainlineKeyCount(); ++i) {
            MainlineKey* key = f.animation->mainlineKey(i);
            shownAt << QStringLiteral("%1:%2").arg(key->currentTime()).arg(refKinds(key, walk).join(','));
        }
        // 50 gets a reference although no frame starts there, and 100 is a new mainline key. 150
        // and 250 stay empty, because filling stops at the last frame.
        QCOMPARE(shownAt, QStringList({"0:z-1", "50:z-1", "100:z-1", "150:", "250:"}));
    }

    // With one bone selected the new sprite becomes its child in the key in force at the last
    // frame's time.
    void frameListUnderSelectedBone()
    {
        DropCanvas canvas(0);
        ModelFixture& f = canvas.fixture;
        Object* bone = f.addObject("arm", BoneObjectType);
        f.addRef(f.addMainlineKey(0), bone);
        f.addKey(bone, 0, transform(100, 0));
        canvas.instance->setCurrentAnimation(f.animation, KelvaneSettings::updateStamp());
        canvas.scene.refreshViewOptions();
        canvas.instance->timelineProxy(bone)->setSelected(true);
        // Three frames over 300 are keyed at 0, 100 and 200, and 200 is the time whose key takes
        // the bone as parent.
        std::unique_ptr<QMimeData> data(framesMime(0, 300, frameNames(3)));
        canvas.drop(data.get(), QPointF(150, 0));

        Object* walk = f.entity->objectFromName("walk_01");
        QVERIFY(walk);
        QStringList parents;
        for (int t : {0, 100, 200}) {
            ObjectRef* ref = f.animation->mainlineKeyFromTime(t, true)->refFromId(walk->id(), -1);
            QVERIFY(ref);
            // "-" marks a root, so the list shows at which of the three times the sprite hangs
            // from the bone.
            parents << (ref->parentBoneRef() ? f.entity->objectFromId(ref->parentBoneRef()->objectId())->name()
                                              : QStringLiteral("-"));
        }
        // The references at 0 and 100 remain roots although the bone was selected; just the key at
        // 200 gets the parent.
        QCOMPARE(parents, QStringList({"-", "-", "arm"}));
        QCOMPARE(canvas.undoTexts(), QStringList({"new sprite created"}));
    }

    // A preview lives from the enter until the drag leaves or drops: leaving removes it (a frame
    // list's too), a second enter while one exists adds none, an empty or unknown list makes
    // none, and after a drop and its undo the next drag gets a fresh preview.
    void previewLifetime()
    {
        DropCanvas canvas(0);
        std::unique_ptr<QMimeData> image(imageMime(canvas.part(0), true));
        std::unique_ptr<QMimeData> frames(framesMime(0, 300, frameNames(3)));
        // The fixture's animation is empty at first, so until something is dropped this counts
        // previews alone.
        auto previews = [&canvas] { return canvas.scene.objectProxies().size(); };

        QVERIFY(canvas.send(QEvent::GraphicsSceneDragEnter, image.get(), &canvas.ourView, QPointF()));
        QCOMPARE(previews(), 1);
        // The preview of the image drag still exists, so the frame list is refused and makes none
        // of its own.
        QVERIFY(!canvas.send(QEvent::GraphicsSceneDragEnter, frames.get(), &canvas.ourView, QPointF()));
        QCOMPARE(previews(), 1);
        QVERIFY(canvas.send(QEvent::GraphicsSceneDragLeave, image.get(), &canvas.ourView, QPointF()));
        QCOMPARE(previews(), 0);

        QVERIFY(canvas.send(QEvent::GraphicsSceneDragEnter, frames.get(), &canvas.ourView, QPointF()));
        QCOMPARE(previews(), 1);
        canvas.send(QEvent::GraphicsSceneDragLeave, frames.get(), &canvas.ourView, QPointF());
        QCOMPARE(previews(), 0);
        // The leave has removed the preview, so this drop has nothing to place and must not add a
        // step.
        canvas.send(QEvent::GraphicsSceneDrop, frames.get(), &canvas.ourView, QPointF());
        QCOMPARE(canvas.stack.count(), 0);

        // An empty list and a list whose one name is unknown both give no frame to show, so the
        // enter is refused.
        for (const QStringList& names : {QStringList(), QStringList{"walk/missing.png"}}) {
            std::unique_ptr<QMimeData> none(framesMime(0, 300, names));
            QVERIFY(!canvas.send(QEvent::GraphicsSceneDragEnter, none.get(), &canvas.ourView, QPointF()));
            QCOMPARE(previews(), 0);
        }

        canvas.drop(image.get(), QPointF(1, 1));
        // The one item is now that of the dropped object; the preview has gone.
        QCOMPARE(previews(), 1);
        canvas.stack.undo();
        QCOMPARE(previews(), 0);
        QVERIFY(canvas.send(QEvent::GraphicsSceneDragEnter, image.get(), &canvas.ourView, QPointF()));
        QCOMPARE(previews(), 1);
        // A drop straight after the enter, without a move, works as well. The undo has freed the
        // name, so the object is "arm" again and not "arm_000".
        canvas.send(QEvent::GraphicsSceneDrop, image.get(), &canvas.ourView, QPointF());
        QCOMPARE(canvas.objectNames(), QStringList{"arm"});
    }

    // A drop from another program, or a payload that is cut short, carries more than it says or
    // names what does not exist, changes nothing.
    void hostileDrop_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fromOurView");

        const QString image = CanvasDropPayload::imageFileFormat;
        const QString object = CanvasDropPayload::objectInstanceFormat;
        const QString frames = CanvasDropPayload::imageFileNameListFormat;
        // A complete payload for file 0 of folder 0. The rows that use it spoil one thing: the
        // source, the length or the bytes after the end.
        const QByteArray arm = CanvasDropPayload::imageFile(0, 0, 0.0, 0.0, true);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QByteArray hugeCount;
        {
            QDataStream stream(&hugeCount, QIODevice::WriteOnly);
            // A start of 0, an end of 100 and a claim of 4294967280 names, with no name following.
            // The reader has to notice that the data ends instead of believing the count.
            stream << qint32(0) << qint32(100) << quint32(0xfffffff0u);
        }

        QTest::newRow("another program") << image << arm << false;
        QTest::newRow("truncated image") << image << arm.left(arm.size() - 3) << true;
        QTest::newRow("bytes left over") << image << arm + QByteArray("xx") << true;
        QTest::newRow("folder out of range") << image << CanvasDropPayload::imageFile(7, 0, 0, 0, true) << true;
        QTest::newRow("file out of range") << image << CanvasDropPayload::imageFile(0, 99, 0, 0, true) << true;
        QTest::newRow("negative ids") << image << CanvasDropPayload::imageFile(-1, -1, 0, 0, true) << true;
        QTest::newRow("pivot not a number") << image << CanvasDropPayload::imageFile(0, 0, nan, 0, true) << true;
        // The test adds a single object, index 0, so 5 names nothing.
        QTest::newRow("object out of range") << object << CanvasDropPayload::objectInstance(-1, -1, 0, 0, 5) << true;
        QTest::newRow("object index negative")
            << object << CanvasDropPayload::objectInstance(0, 0, 0, 0, -3) << true;
        // Index 0 would name a real object, so the missing bytes are what must cause the refusal.
        QTest::newRow("truncated object") << object << CanvasDropPayload::objectInstance(-1, -1, 0, 0, 0).left(20)
                                          << true;
        QTest::newRow("name count beyond the data") << frames << hugeCount << true;
        QTest::newRow("truncated frame list")
            << frames << CanvasDropPayload::imageFileNameList(0, 100, frameNames(3)).chopped(5) << true;
        QTest::newRow("end before start") << frames << CanvasDropPayload::imageFileNameList(500, 100, frameNames(2))
                                          << true;
        QTest::newRow("negative start") << frames << CanvasDropPayload::imageFileNameList(-100, 100, frameNames(2))
                                        << true;
        // The list itself is in order; the missing source widget alone makes the difference.
        QTest::newRow("frame list from another program")
            << frames << CanvasDropPayload::imageFileNameList(0, 100, frameNames(2)) << false;
    }

    void hostileDrop()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fromOurView);
        DropCanvas canvas(0);
        // Gives the object rows an entity that is not empty, so an index is refused for its value
        // and not for want of objects.
        canvas.fixture.addObject("table", BoxObjectType);
        // The rows' ids name arm.png.
        QCOMPARE(canvas.part(0)->parentFolder()->id(), 0);
        QCOMPARE(canvas.part(0)->id(), 0);
        std::unique_ptr<QMimeData> data(mime(format, bytes));
        // Qt reports a null source for a drag that began in another application.
        QWidget* source = fromOurView ? &canvas.ourView : nullptr;

        QVERIFY(!canvas.send(QEvent::GraphicsSceneDragEnter, data.get(), source, QPointF()));
        // The remaining events are sent in spite of the refusal, as each handler has to cope with
        // there being no preview.
        canvas.send(QEvent::GraphicsSceneDragMove, data.get(), source, QPointF(3, 3));
        canvas.send(QEvent::GraphicsSceneDrop, data.get(), source, QPointF(3, 3));
        canvas.send(QEvent::GraphicsSceneDragLeave, data.get(), source, QPointF(3, 3));

        QCOMPARE(canvas.scene.objectProxies().size(), 0);
        QCOMPARE(canvas.stack.count(), 0);
        // The project saves as one that saw no drag at all (saving tidies it, so it is compared
        // with a twin rather than with itself).
        DropCanvas untouched(0);
        // The twin gets the same object, so the two saved projects can differ only by what the
        // drag events did.
        untouched.fixture.addObject("table", BoxObjectType);
        QCOMPARE(canvas.saved(), untouched.saved());
    }

    // An animation dragged from the animation list becomes a sub-entity on enter (one step) and
    // is keyed where it is dropped (a second step); leaving and entering again adds no second.
    void animationAsSubEntity()
    {
        DropCanvas canvas(0);
        ModelFixture& f = canvas.fixture;
        f.entity->setName("stage");
        Entity* hero = new Entity;
        hero->setName("hero");
        f.document.appendEntity(hero, -1);
        Animation* walk = new Animation("walk", false);
        walk->setLength(500);
        hero->appendAnimation(walk);
        // Occupies the name of the dragged entity, so the sub-entities become hero_000 and
        // hero_001.
        f.addObject("hero", BoxObjectType);
        // Carries no data on purpose: for a drag from the animation list the scene takes the
        // animation from held.
        QMimeData empty;

        canvas.held.hold(walk->address());
        QVERIFY(canvas.send(QEvent::GraphicsSceneDragEnter, &empty, &canvas.animationList, QPointF(10, 20)));
        // An accepted enter uses up the held animation, so the enter after the leave finds nothing
        // and adds no second object.
        QVERIFY(!canvas.held.held);
        canvas.send(QEvent::GraphicsSceneDragMove, &empty, &canvas.animationList, QPointF(70, 80));
        // Unlike a preview, the sub-entity stays when the drag leaves, since it went into the
        // model as an undo step on the enter.
        canvas.send(QEvent::GraphicsSceneDragLeave, &empty, &canvas.animationList, QPointF(70, 80));
        QVERIFY(!canvas.send(QEvent::GraphicsSceneDragEnter, &empty, &canvas.animationList, QPointF(70, 80)));
        QCOMPARE(canvas.objectNames(), QStringList({"hero", "hero_000"}));
        QCOMPARE(canvas.undoTexts(), QStringList({"Added SubEntity hero:walk"}));

        // A second drag, this time dropped.
        canvas.held.hold(walk->address());
        canvas.drop(&empty, QPointF(30, 40), &canvas.animationList);
        QCOMPARE(canvas.objectNames(), QStringList({"hero", "hero_000", "hero_001"}));
        // The first drag left one step because it was not dropped; the second adds its object on
        // the enter and keys its place on the drop.
        QCOMPARE(canvas.undoTexts(),
                 QStringList({"Added SubEntity hero:walk", "Added SubEntity hero:walk", "new subEntity moved"}));
        Object* played = f.entity->objectFromName("hero_001");
        QVERIFY(played->isSubEntity());
        TimelineKey* key = f.animation->timelineFromObjectId(played->id())->actualKeyFromTime(0, true, true);
        QVERIFY(key);
        QCOMPARE(key->displayInfo().x(), 30.0);
        QCOMPARE(key->displayInfo().y(), 40.0);
        // The key has to name the dragged animation itself, not just its entity.
        QCOMPARE(key->entityInfo().animationAddress()->animation(), walk);
        // The animation shown now plays walk, which is the relation the scene looks for when it
        // refuses cycles.
        QVERIFY(KelvaneCanvasScene::animationNests(f.animation, walk));

        // Two undos take back the second drag, its move and its object; hero_000 from the first
        // drag remains.
        canvas.stack.undo();
        canvas.stack.undo();
        QCOMPARE(canvas.objectNames(), QStringList({"hero", "hero_000"}));
    }

    // With one bone selected at the enter, the sub-entity hangs from it and the drop keys its
    // place relative to the bone as it stood then.
    void subEntityUnderSelectedBone()
    {
        DropCanvas canvas(0);
        ModelFixture& f = canvas.fixture;
        Object* bone = f.addObject("arm", BoneObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, bone);
        f.addKey(bone, 0, transform(100, 0));
        canvas.instance->setCurrentAnimation(f.animation, KelvaneSettings::updateStamp());
        canvas.scene.refreshViewOptions();
        // Has to come before the drag, as the parent is chosen on the enter and not on the drop.
        canvas.instance->timelineProxy(bone)->setSelected(true);
        Entity* hero = new Entity;
        hero->setName("hero");
        f.document.appendEntity(hero, -1);
        Animation* walk = new Animation("walk", false);
        hero->appendAnimation(walk);
        QMimeData empty;

        canvas.held.hold(walk->address());
        // The helper enters at (135, 45) and drops at (130, 40), and the drop point is what gets
        // keyed.
        canvas.drop(&empty, QPointF(130, 40), &canvas.animationList);

        Object* played = f.entity->objectFromName("hero");
        QVERIFY(played);
        ObjectRef* placed = key->refFromId(played->id(), -1);
        QVERIFY(placed && placed->parentBoneRef());
        QCOMPARE(placed->parentBoneRef()->objectId(), bone->id());
        TimelineKey* keyed = f.animation->timelineFromObjectId(played->id())->actualKeyFromTime(0, true, true);
        QVERIFY(keyed);
        // Relative to the bone at (100, 0), a drop at (130, 40) is (30, 40).
        COMPARE_TRANSFORM(keyed->displayInfo(), transform(30, 40));
        QCOMPARE(canvas.undoTexts(), QStringList({"Added SubEntity hero:walk", "new subEntity moved"}));
    }

    // The shown animation, or one that already plays it (directly or through another), is
    // refused: two drags would otherwise save a cycle.
    void subEntityCycleRefused()
    {
        DropCanvas canvas(0);
        ModelFixture& f = canvas.fixture;
        Entity* other = new Entity;
        other->setName("other");
        f.document.appendEntity(other, -1);
        Animation* b = new Animation("b", false);
        Animation* c = new Animation("c", false);
        other->appendAnimation(b);
        other->appendAnimation(c);
        QMimeData empty;

        canvas.held.hold(f.animation->address());
        QVERIFY(!canvas.send(QEvent::GraphicsSceneDragEnter, &empty, &canvas.animationList, QPointF()));
        // A refused enter leaves the animation held, in contrast to an accepted one, which clears
        // it.
        QVERIFY(canvas.held.held);

        // c plays b, and b plays the shown animation.
        auto play = [](Animation* host, Animation* played) {
            // Makes host play another animation: an object in the host's entity, a timeline for it
            // and one key at 0 that holds the played animation's address.
            Entity* owner = host->parentEntity();
            // b and c share an entity, so the second call needs a different name from the first
            // "sub".
            Object* object = new Object(owner->uniqueObjectName("sub"), SubEntityObjectType);
            owner->appendObject(object, -1, true);
            Timeline* line = host->appendObjectAsTimeline(object);
            EntityInfo info;
            info.animationAddress() = played->address();
            line->appendTimelineKey(new TimelineKey(info, DisplayInfo(), TweenInfo(), 0), true, true);
        };
        play(b, f.animation);
        play(c, b);
        // Dropping b would close the loop directly, as b plays the shown animation. Dropping c
        // closes it through b, so the search has to go more than one level deep.
        for (Animation* nesting : {b, c}) {
            canvas.held.hold(nesting->address());
            QVERIFY(!canvas.send(QEvent::GraphicsSceneDragEnter, &empty, &canvas.animationList, QPointF()));
        }
        // A sub-entity is added on the enter, so a refusal that came too late would already have
        // left a step and an object.
        QCOMPARE(canvas.stack.count(), 0);
        QCOMPARE(f.entity->objectCount(), 0);
    }
};

QTEST_MAIN(TestCanvasDrop)
#include "tst_canvasdrop.moc"
