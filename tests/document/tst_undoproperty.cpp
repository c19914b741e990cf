/*
 * Checks undo and redo as a whole by replaying a seeded stream of edits and comparing saved
 * project files. Each data row builds the fixture project, lets Editor::edit run a number of
 * steps, then walks the undo stack down to its bottom and up again. Editor draws its choices from
 * one generator, so a change in the order or number of draws changes the edits that follow. Edits
 * made through the timeline go by way of TimelineRows, which lays out the row tree afresh for the
 * chosen animation. Snapshots taken before, during and after the edits are what the two walks are
 * measured against.
 */
#include <QtTest>

#include <QUndoStack>

#include <random>

#include "document/commands/animation/cloneanimationcommand.h"
#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/structure/cloneentitycommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/keys/appendtimelinekeycommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/refs/changezordercommand.h"
#include "document/commands/keys/deletemainlinekeycommand.h"
#include "document/commands/structure/deleteobjectcommand.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/copy.h"
#include "document/commands/structure/renameobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "model/fileinfo.h"
#include "model/objectref.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/payloads/timekeytweeninfochangecommand.h"
#include "support/fixtureproject.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/testsupport.h"
#include "timeline/animmainlinegraphicsproxy.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelineview.h"
#include "variables/intkey.h"
#include "variables/keytimechangeinstructionset.h"
#include "variables/tagkey.h"

// Random edits through the undo commands on the fixture project: undoing
// them all gives the original file back byte for byte, redoing them all
// gives the edited file again.
namespace {

// The values double as data: a row's seed is its kind plus one, and the test treats RowDrag and
// the kinds after it as edits that must change the file. A new kind put in the middle shifts the
// seeds of those behind it, and one put after RowDrag comes under that check.
enum EditKind {
    KeyTransform,
    KeyCurve,
    KeyImage,
    AppendTimelineKey,
    DeleteTimelineKey,
    AppendMainlineKey,
    DeleteMainlineKey,
    RenameObject,
    ZOrder,
    AppendObject,
    DeleteUnusedObject,
    Guides,
    MoveMainlineKey,
    Reparent,
    DeleteTimeline,
    VariableKey,
    RowDrag,
    RowDelete,
    RowCopyPaste,
    CloneThenEdit,
    EditKindCount
};

// The timeline editor's row tree over one animation, for edits made the way
// the timeline makes them: key items dragged or selected across rows.
struct TimelineRows
{
    // labels is declared before view, so it is still alive when the view that points to it is
    // destroyed.
    TimelineRows()
    {
        view.labelView = &labels;
        view.setSceneRect(0, 0, 2000, 800);
    }

    // Lays the tree out for the animation with some rows expanded; answers every key item shown.
    QVector<TimelineKeyGraphicsProxy*> show(Animation* animation, std::mt19937& random)
    {
        // Selection must start empty, as deleting and copying work on whatever is selected, not on
        // a list handed to them.
        view.scene()->clearSelection();
        root.setTo(animation);
        root.setChildrenExpanded(true);
        // Rows are opened level by level: each round refreshes the key items, then may expand rows
        // that are still closed. The refresh after the loop takes in what the last round opened,
        // so the items collected match the final layout.
        for (int depth = 0; depth < 3; ++depth) {
            root.updateKeyProxies(&view);
            expandSome(&root, random);
        }
        root.updateKeyProxies(&view);
        QVector<TimelineKeyGraphicsProxy*> items;
        collect(&root, items);
        return items;
    }

    static void expandSome(TimelineGraphicsProxy* row, std::mt19937& random)
    {
        // Rows already open are left open and use up no random number. A row offered in all three
        // rounds of show() is therefore open at the end with a chance of 7 in 8, since it stays
        // closed only if all three draws fail.
        for (TimelineGraphicsProxy* child : row->childTimelines()) {
            if (child->expandBox() && !child->childrenExpanded())
                child->setChildrenExpanded(random() % 2 == 0);
            expandSome(child, random);
        }
    }

    static void collect(TimelineGraphicsProxy* row, QVector<TimelineKeyGraphicsProxy*>& items)
    {
        // Goes depth first, a row's own keys before those of its children. The order matters,
        // because editRows picks items by index and a seed must find the same ones again.
        for (int i = 0; i < row->keyCount(); ++i)
            items.append(row->key(i));
        for (TimelineGraphicsProxy* child : row->childTimelines())
            collect(child, items);
    }

    TimelineLabelView labels;
    TimelineView view;
    AnimMainlineGraphicsProxy root;
};

class Editor
{
public:
    // rows may be null; editRows then does nothing. The document is held by reference and has to
    // outlive the editor.
    Editor(KelxData& document, quint32 seed, TimelineRows* rows) : document(document), random(seed), rows(rows) {}

    // Answers 0 to count - 1, or -1 when there is nothing to pick from; callers hand the -1 on to
    // a lookup and test what comes back, or check the count first. How the distribution maps the
    // generator's numbers is left to the standard library, so a seed stands for the same edits
    // only with the same library.
    int pick(int count) { return count > 0 ? std::uniform_int_distribution<int>(0, count - 1)(random) : -1; }

    Animation* anyAnimation()
    {
        // The entity is drawn first and the animation within it, so an animation in a small entity
        // comes up more often than one in a large entity. Null when the document has no entity or
        // the chosen one no animation.
        Entity* entity = document.entity(pick(document.entityCount()));
        return entity ? entity->animation(pick(entity->animationCount())) : nullptr;
    }

    TimelineKey* anyKey(Animation* animation)
    {
        // Takes a null animation and answers null for it, as it does for a timeline that is
        // missing.
        Timeline* timeline = animation ? animation->timeline(pick(animation->timelineCount())) : nullptr;
        return timeline ? timeline->key(pick(timeline->keyCount())) : nullptr;
    }

    // A time in the animation without a mainline key; -1 when none was found.
    int freeTime(Animation* animation)
    {
        // Times are multiples of 10 up to the length: 95 gives pick(10), so 0 to 90, and 100 gives
        // pick(11), so 0 to 100. After eight occupied times it gives up, so a crowded animation
        // can answer -1 though a gap exists, and callers skip the edit.
        for (int tries = 0; tries < 8; ++tries) {
            const int time = pick(animation->length() / 10 + 1) * 10;
            if (!animation->mainlineKeyFromTime(time, true))
                return time;
        }
        return -1;
    }

    void edit(int kind)
    {
        // Animation, mainline key and timeline key are drawn before the switch whatever the kind,
        // even if the case uses none of them. A case whose conditions fail pushes nothing, so the
        // undo index can lag behind the number of steps.
        Animation* animation = anyAnimation();
        if (!animation)
            return;
        Entity* entity = animation->parentEntity();
        MainlineKey* mainKey = animation->mainlineKey(pick(animation->mainlineKeyCount()));
        TimelineKey* key = anyKey(animation);
        switch (kind) {
        case KeyTransform:
            if (key) {
                DisplayInfo info = key->displayInfo();
                // pick(41) - 20 moves x by -20 to 20, so now and then the key stays where it was.
                info.setX(info.x() + pick(41) - 20);
                info.setAngle(pick(360));
                document.pushUndo(new TimeKeyDisplayInfoChangeCommand(*key, info, false));
            }
            break;
        case KeyCurve:
            if (key) {
                TweenInfo curve = key->tweenInfo();
                const int shape = pick(3);
                if (shape == 0)
                    curve.setCurveToInstant();
                else if (shape == 1)
                    curve.setCurveToQuadratic();
                else
                    curve.setCurveToLinear();
                document.pushUndo(new TimeKeyTweenInfoChangeCommand(*key, curve));
            }
            break;
        case KeyImage:
            if (key && key->parentTimeline() && key->parentTimeline()->isSprite()) {
                static const char* const names[] = {"hero/body.png", "hero/arm.png", "hero/arm_red.png"};
                document.pushUndo(new TimeKeyFileInfoChangeCommand(
                    *key, FileInfo(document.file(QString::fromLatin1(names[pick(3)]), false))));
            }
            break;
        case AppendTimelineKey:
            if (key) {
                // freeTime only rules out a mainline key at that time; the timeline can still have
                // a key of its own there, hence the second test.
                const int time = freeTime(animation);
                Timeline* timeline = key->parentTimeline();
                if (time >= 0 && !timeline->actualKeyFromTime(time, true, true)) {
                    TimelineKey copy(*key, time);
                    document.pushUndo(new AppendTimelineKeyCommand(copy, timeline, false));
                }
            }
            break;
        case DeleteTimelineKey:
            if (key)
                document.pushUndo(new DeleteTimelineKeyCommand(key));
            break;
        case AppendMainlineKey: {
            const int time = freeTime(animation);
            if (time >= 0)
                document.pushUndo(new AppendMainlineKeyCommand(animation, time));
            break;
        }
        case DeleteMainlineKey:
            // The last mainline key is never deleted here, so later steps still find one to work
            // on.
            if (mainKey && animation->mainlineKeyCount() > 1)
                document.pushUndo(new DeleteMainlineKeyCommand(mainKey));
            break;
        case RenameObject:
            if (Object* object = entity->object(pick(entity->objectCount()))) {
                QString name = entity->uniqueObjectName(QStringLiteral("renamed"));
                document.pushUndo(new RenameObjectCommand(object, name));
            }
            break;
        case ZOrder:
            // With fewer than two references there is no order to change. The two indexes are
            // drawn apart and may be equal, which leaves the order as it is.
            if (mainKey && mainKey->zRefCount() > 1)
                document.pushUndo(new ChangeZOrderCommand(*mainKey, pick(mainKey->zRefCount()),
                                                          pick(mainKey->zRefCount())));
            break;
        case AppendObject: {
            Object object(entity->uniqueObjectName(QStringLiteral("added")),
                          pick(2) ? SpriteObjectType : BoneObjectType);
            document.pushUndo(new AppendObjectCommand(&object, entity, false));
            break;
        }
        case DeleteUnusedObject: {
            Object* object = entity->object(pick(entity->objectCount()));
            // An object still in use is left alone; objects added by AppendObject steps can become
            // candidates here.
            if (object && !entity->objectInUse(object->id()))
                document.pushUndo(new DeleteObjectCommand(object));
            break;
        }
        case Guides: {
            const int action = pick(3);
            // Without guidelines each action turns into an append, so the delete and move branches
            // below have at least one to pick.
            if (action == 0 || animation->guidelineCount() == 0)
                animation->appendGuidelineCommand(QPointF(pick(200), pick(200)), pick(2) == 0);
            else if (action == 1)
                animation->deleteGuidelineCommand(pick(animation->guidelineCount()));
            else
                animation->moveGuidelineCommand(QPointF(pick(200), pick(200)), pick(animation->guidelineCount()));
            break;
        }
        case MoveMainlineKey:
            if (mainKey) {
                // The target time has no mainline key, so the move can't land on another one.
                const int time = freeTime(animation);
                if (time >= 0) {
                    KeyTimeChangeInstructionSet moves;
                    moves.appendChange(0, mainKey->currentTime(), time);
                    animation->setLinesToMovedLinesCommand(moves);
                }
            }
            break;
        case Reparent:
            if (mainKey)
                reparent(*mainKey);
            break;
        case DeleteTimeline:
            // Like the mainline keys, one timeline is kept, so key edits have something left to
            // pick from.
            if (animation->timelineCount() > 1)
                animation->deleteTimelineCommand(pick(animation->timelineCount()));
            break;
        case VariableKey:
            editVariableKey(animation);
            break;
        case RowDrag:
        case RowDelete:
        case RowCopyPaste:
            editRows(animation, kind);
            break;
        case CloneThenEdit:
            cloneThenEdit(animation);
            break;
        default:
            break;
        }
    }

    // Hangs a random reference under a random bone (perhaps one of its own
    // descendants) or makes it a root, keeping its place or not.
    void reparent(MainlineKey& key)
    {
        ObjectRef* ref = key.ref(pick(key.refCount()));
        if (!ref)
            return;
        // The reference itself is left out, as it can't be its own parent; its descendants are
        // not.
        QVector<ObjectRef*> bones;
        for (int i = 0; i < key.refCount(); ++i) {
            if (key.ref(i)->isBone() && key.ref(i) != ref)
                bones.append(key.ref(i));
        }
        // The old parent's place on the canvas is read before the push, while the hierarchy is
        // still the old one. A root has no parent and gets a default DisplayInfo.
        ObjectRef* oldParent = ref->parentBoneRef();
        const DisplayInfo oldParentWorld = oldParent ? oldParent->unmappedInfo() : DisplayInfo();
        const bool keepPlace = pick(2) == 0;
        // One choice more than there are bones: with two bones pick(3) gives 0 or 1 for a bone and
        // 2 for making the reference a root. With no bones it is always a root.
        const int choice = pick(bones.size() + 1);
        if (choice == bones.size()) {
            document.pushUndo(new ChangeParentingCommand(key, nullptr, ref, oldParentWorld, keepPlace));
        } else {
            ObjectRef* newParent = bones.at(choice);
            document.pushUndo(new ChangeParentingCommand(key, nullptr, ref, newParent, oldParentWorld,
                                                         newParent->unmappedInfo(), keepPlace));
        }
    }

    // Drags, deletes or copies and pastes a few keys picked across the rows.
    void editRows(Animation* animation, int kind)
    {
        if (!rows)
            return;
        const QVector<TimelineKeyGraphicsProxy*> items = rows->show(animation, random);
        if (items.isEmpty())
            return;
        // One to three draws, and the same item can be drawn twice, so fewer keys may be affected.
        // A drag only moves the item on screen at first; the last time set for it counts.
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i) {
            TimelineKeyGraphicsProxy* item = items.at(pick(items.size()));
            if (kind == RowDrag)
                item->setPositionalTime(pick(animation->length() / 10 + 1) * 10);
            else
                item->setSelected(true);
        }
        AnimMainlineGraphicsProxy& root = rows->root;
        if (kind == RowDrag) {
            // The guard makes one undo step of all the commands the drag pushes, and ends it when
            // this branch is left.
            UndoMacroGuard step(document.undoStack(), QStringLiteral("keys moved"));
            root.enactChangesCommand(true);
        } else if (kind == RowDelete) {
            root.deleteSelectedItemsCommand();
        } else {
            root.copySelected();
            // qobject_cast also gives null for a clipboard that is empty or holds another type, so
            // there is nothing to paste in either case.
            Copy* clipboard = qobject_cast<Copy*>(document.clipboard);
            if (!clipboard)
                return;
            const int offset = pick(animation->length() / 10 + 1) * 10;
            for (const QPair<AddressWrapper, ValueLineHolder>& copied : clipboard->copiedValueLines()) {
                // The copied address tells where the values came from: a timeline's lines go back
                // to that timeline, others to the animation. Lines of another animation or without
                // keys are skipped.
                Timeline* timeline = copied.first->timeline();
                ValueLineHolder* target = timeline ? timeline->valueLines() : animation->valueLines();
                if (copied.first->animation() == animation && copied.second.anyValLinesHaveKeys())
                    target->pasteAtOffsetCommand(&copied.second, offset, animation->length(), animation, false);
            }
        }
    }

    // Clones the animation or its entity and edits the copy at once: the
    // edit's command names the copy by its id.
    void cloneThenEdit(Animation* animation)
    {
        Entity* entity = animation->parentEntity();
        // The box is drawn before either branch. It is at least 100 wide and 100 high, with its
        // corner between 0 and 49.
        const QRect box(pick(50), pick(50), 100 + pick(50), 100);
        Animation* copy = nullptr;
        if (pick(2) == 0) {
            document.pushUndo(new CloneAnimationCommand(animation));
            // The copy is expected in the row right after its source. When the entity is cloned,
            // the copied animation has the same row inside the new entity as the original has in
            // its own.
            copy = entity->animation(animation->row() + 1);
        } else {
            document.pushUndo(new CloneEntityCommand(entity));
            Entity* copied = document.entity(entity->row() + 1);
            copy = copied ? copied->animation(animation->row()) : nullptr;
        }
        if (!copy)
            return;
        copy->setExportBoxCommand(box);
        // Stored by address and not by pointer, as undo and redo may remove the copy and bring it
        // back; whoever reads the list looks the animation up again.
        editedBoxes.append(qMakePair(AddressWrapper(copy->address()), box));
    }

    // Each copy edited by cloneThenEdit, by address, with the box it was given last.
    QVector<QPair<AddressWrapper, QRect> > editedBoxes;

    // Sets, deletes or tags a key of the animation's variables.
    void editVariableKey(Animation* animation)
    {
        ValueLineHolder* lines = animation->valueLines();
        // Times are multiples of 50 up to the length: a length of 120 gives 0, 50 or 100. An
        // action that finds no int line, or no key to delete, does nothing.
        const int time = pick(animation->length() / 50 + 1) * 50;
        const int action = pick(3);
        if (action == 0 && !lines->intLines.isEmpty()) {
            IntKey value(pick(100));
            value.setTime(time, lines);
            lines->setKeyCommand(LineId(lines->intLines.first()), &value, animation->length(), animation);
        } else if (action == 1 && !lines->intLines.isEmpty() && lines->intLines.first().keyCount() > 0) {
            const IntLine& line = lines->intLines.first();
            const int keyTime = line.valKey(pick(line.keyCount()))->time();
            lines->deleteKeyCommand(LineTimeId(LineId(line), keyTime), animation);
        } else if (action == 2) {
            const TagManager* tags = document.tagManager();
            // An empty state is a valid edit too: it sets the time to have no tags. Otherwise the
            // state holds one tag, by its uid.
            QVector<int> state;
            if (tags->tagCount() > 0 && pick(2) == 0)
                state.append(tags->tag(pick(tags->tagCount())).uid());
            lines->setTagStateAtTimeCommand(state, time, animation->isLooping(), animation->length(), animation);
        }
    }

private:
    KelxData& document;
    std::mt19937 random;
    TimelineRows* rows;
};

}

class TestUndoProperty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test calls this once before the first data row, so the settings are fixed before a
        // project is built.
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
    }

    // One row per edit kind alone, so a fault names its command, then mixes.
    void undoAllThenRedoAll_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        // Twenty rows with seeds 1 to 20 and 60 steps each, then eight mixed ones with seeds 100
        // to 107 and 300 steps. A kind of -1 makes the test draw a new kind for each step.
        for (int kind = 0; kind < EditKindCount; ++kind)
            QTest::newRow(qPrintable(QStringLiteral("kind %1").arg(kind))) << kind << quint32(kind + 1) << 60;
        for (quint32 seed = 100; seed < 108; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("mixed %1").arg(seed))) << -1 << seed << 300;
    }
    void undoAllThenRedoAll()
    {
        QFETCH(int, kind);
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath(), {".kelx"});
        FixtureProject::build(project.document);
        // Drops whatever building the fixture pushed, so undoing everything stops at the built
        // project and not before it.
        project.undoStack.clear();

        const QByteArray original = snapshot(project);
        QVERIFY(!original.isEmpty());
        TimelineRows rows;
        Editor editor(project.document, seed, &rows);
        // Saves along the way, by the undo index they were taken at: a save
        // must leave nothing behind that a later one writes.
        QMap<int, QByteArray> saved;
        for (int step = 0; step < steps; ++step) {
            editor.edit(kind >= 0 ? kind : editor.pick(EditKindCount));
            // Only the mixed rows get here: 300 steps save after 100 and 200, and the save after
            // the last step is the edited snapshot below, while 60 steps never reach 100. If no
            // command was pushed between two saves they share an index and the later one replaces
            // the earlier.
            if ((step + 1) % SNAPSHOT_EVERY == 0 && step + 1 < steps)
                saved.insert(project.undoStack.index(), snapshot(project));
        }
        const QByteArray edited = snapshot(project);
        // The timeline's edits reach the document through the rows.
        if (kind >= RowDrag)
            QVERIFY(edited != original);

        // Answers true at an undo index without a save, so most steps cost no file. It reports by
        // a bool because QVERIFY in a lambda would leave only the lambda, not the test. Each save
        // is met twice, on the way down and on the way up.
        const auto compareAt = [&](const char* pass) {
            const auto found = saved.constFind(project.undoStack.index());
            if (found == saved.constEnd())
                return true;
            const QByteArray now = snapshot(project);
            if (now == found.value())
                return true;
            qWarning("%s, undo index %d: %s", pass, found.key(),
                     qPrintable(firstDifference(now, found.value())));
            return false;
        };
        while (project.undoStack.canUndo()) {
            project.undoStack.undo();
            QVERIFY(compareAt("undo"));
        }
        const QByteArray undone = snapshot(project);
        QVERIFY2(undone == original, qPrintable("undo all: " + firstDifference(undone, original)));
        while (project.undoStack.canRedo()) {
            project.undoStack.redo();
            QVERIFY(compareAt("redo"));
        }
        const QByteArray redone = snapshot(project);
        QVERIFY2(redone == edited, qPrintable("redo all: " + firstDifference(redone, edited)));
        // The copies made and edited are there again, with their edits.
        for (const QPair<AddressWrapper, QRect>& box : editor.editedBoxes) {
            // An address may lead to no animation, for instance when a later edit took the copy
            // away; such entries are skipped. The comparison uses the last box, as the same copy
            // can be in the list more than once.
            Animation* copy = box.first->animation();
            if (copy)
                QCOMPARE(copy->exportBox(), lastBoxOf(editor, copy));
        }
        if (kind == CloneThenEdit)
            QVERIFY(!editor.editedBoxes.isEmpty() && editor.editedBoxes.last().first->animation());
    }

private:
    // Counted in edit steps, not in undo commands.
    static const int SNAPSHOT_EVERY = 100;

    // The box a copy was given last (a later clone of it copies its box and takes another).
    static QRect lastBoxOf(const Editor& editor, Animation* copy)
    {
        // Later entries overwrite earlier ones, so the last box wins. Entries are matched by the
        // animation they lead to now, not by comparing addresses.
        QRect box;
        for (const QPair<AddressWrapper, QRect>& edited : editor.editedBoxes)
            if (edited.first->animation() == copy)
                box = edited.second;
        return box;
    }

    // The project as the XML writer puts it, written as an autosave so that
    // saving itself edits nothing.
    static QByteArray snapshot(ProjectFolderFixture& project)
    {
        // Each call overwrites the same file beside the project's own. A failed save gives empty
        // bytes, which can't pass for the original, since that was checked to be non-empty.
        const QString target = project.path("snapshot.kelx");
        if (!project.document.saveFile(project.document.filePath(), target, false, true))
            return QByteArray();
        return fileBytes(target);
    }

};

// The timeline views need a full application object, so a guiless main would not do.
QTEST_MAIN(TestUndoProperty)
#include "tst_undoproperty.moc"
