/*
 * Tests ValueLineHolder, which keeps the key lines of an animation or a timeline together with a
 * cluster line listing, for each key time, the lines keyed there. The first tests edit holders
 * directly; the later ones use the command methods on a Project, where edits land on its undo
 * stack. Most results are compared as the text from describe, so a cluster that no longer matches
 * its lines shows up along with the keys. Lines have to be fitted to their definitions before keys
 * can be set on them.
 */
#include <QtTest>

#include <memory>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "model/kelvanesettings.h"
#include "document/commands/variables/editvaluelineholdercommand.h"
#include "variables/keytimechangeinstructionset.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"
#include "variablestestdata.h"

using namespace VariablesTestData;

namespace {

// Passed as the animation length. Keys may lie from 0 up to and including this time.
const int LENGTH = 1000;
// Differs from the string key times 5 and uid * 10 in the refit test, so the float key shares no
// cluster with them.
const int FLOAT_TIME = 7;

// Edits the holder directly, without an undo step. The int line with this id must already be in
// the holder, and the holder copies the key, which ends with this call.
void setInt(ValueLineHolder& holder, int id, int time, int value)
{
    IntKey key(value);
    key.setTime(time, &holder);
    holder.setKey(LineId(VAR_INT, id), &key, LENGTH);
}

QVector<int> keyTimes(const ValLine* line)
{
    // A null line gives an empty list, so a failed lookup ends in a failed comparison and not in a
    // crash.
    QVector<int> times;
    for (int i = 0; line && i < line->keyCount(); ++i)
        times << line->valKey(i)->time();
    return times;
}

// One int definition on the entity, with its line fitted in every animation.
int addIntVariable(Project& project)
{
    ValInfoCollection* definitions = project.entity->variableDefinitions();
    // With -1 in place of a uid the test doesn't choose the id itself and reads it back by name
    // below.
    definitions->addValInfoWithoutUndo(QStringLiteral("n"), 0, VAR_INT, -1);
    for (Animation* animation : project.animations)
        ValueLineHolder::setValsToOwnerDefinitions(animation);
    return definitions->idFromName(QStringLiteral("n"));
}

}

class TestValueLineHolder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
    }

    void copiesAreIndependent()
    {
        ValueLineHolder original;
        original.intLines.append(IntLine(1));
        setInt(original, 1, 100, 1);
        ValueLineHolder copy = original;
        setInt(copy, 1, 200, 2);
        QCOMPARE(describe(original), QStringLiteral("2/-32000: 100=[4/1] | 4/1: 100=1 | 6/-32000: "));
        setInt(original, 1, 300, 3);
        QCOMPARE(keyTimes(copy.line(0, false, false)), QVector<int>({100, 200}));
        // Copying a holder keeps the key uids; the keys are separate objects that still count as
        // the same key.
        QCOMPARE(copy.intLines.first().keys().first().uid(), original.intLines.first().keys().first().uid());
    }

    void lookUps()
    {
        ValueLineHolder holder;
        // The answer for a holder without keys is a very late time, not -1, so it loses against
        // any real key time in a minimum.
        QCOMPARE(holder.earliestTime(), 2000000000);
        QVERIFY(!holder.anyValLinesHaveKeys());
        holder.stringLines.append(StringLine(1));
        holder.intLines.append(IntLine(2));
        holder.floatLines.append(FloatLine(3));

        // The first flag counts the cluster line in, the second the tag line: three value lines
        // plus these two make five.
        QCOMPARE(holder.valLineCount(true, true), 5);
        QCOMPARE(holder.line(0, true, false), &holder.clusterLine);
        // The flags shift the indices. With the cluster line in front, the float line is 3;
        // without it the float line is 2, and 3 is the tag line if that is included and nothing if
        // it isn't.
        QCOMPARE(holder.line(3, true, false), &holder.floatLines[0]);
        QCOMPARE(holder.line(3, false, true), &holder.tagLine);
        QVERIFY(!holder.line(3, false, false));
        QVERIFY(!holder.line(-1, true, true));
        QCOMPARE(holder.lineIdFromIndex(1, false, true), LineId(VAR_INT, 2));
        QCOMPARE(holder.lineIdFromIndex(9, false, true), LineId());

        LineId cluster(VAR_CLUSTER, -32000);
        LineId anyThree(VAR_ANY, 3);
        LineId tag(VAR_TAG, 55);
        LineId wrongType(VAR_INT, 3);
        // A lookup by id doesn't hand out the cluster line, although it exists. VAR_ANY goes by
        // the id alone, VAR_TAG ignores the id, and otherwise type and id must both match: id 3
        // belongs to a float line, so int 3 finds nothing.
        QVERIFY(!holder.line(cluster));
        QCOMPARE(holder.line(anyThree), &holder.floatLines[0]);
        QCOMPARE(holder.line(tag), &holder.tagLine);
        QVERIFY(!holder.line(wrongType));

        TagKey tagKey;
        tagKey.setTime(700, &holder);
        holder.setKey(LineId(VAR_TAG, -32000), &tagKey, LENGTH);
        QVERIFY(holder.anyValLinesHaveKeys());
        QCOMPARE(holder.earliestTime(), 700);
        setInt(holder, 2, 100, 1);
        setInt(holder, 2, 300, 3);
        QCOMPARE(holder.earliestTime(), 100);
        QCOMPARE(holder.valueFromTime(LineId(VAR_INT, 2), 300), QVariant(3));
        // valueFromTime reads keys at their exact time and doesn't tween: between the keys at 100
        // and 300 it returns an invalid value, not 2.
        QVERIFY(!holder.valueFromTime(LineId(VAR_INT, 2), 200).isValid());
        QVERIFY(!holder.key(LineTimeId(VAR_CLUSTER, -32000, 100)));
    }

    void keyingKeepsTheCluster()
    {
        ValueLineHolder holder;
        holder.intLines.append(IntLine(2));
        holder.stringLines.append(StringLine(1));
        // Of these four keys the ones at 1001 and -1 are outside the animation and are dropped.
        // The last one replaces the first at 1000, so a single key with value 4 is left and the
        // cluster names the line once.
        setInt(holder, 2, LENGTH, 1);
        setInt(holder, 2, LENGTH + 1, 2);
        setInt(holder, 2, -1, 3);
        setInt(holder, 2, LENGTH, 4);
        StringKey text(QStringLiteral("a"));
        text.setTime(LENGTH, &holder);
        // VAR_ANY with id 1 reaches the string line, and the cluster records the line's real type,
        // 3/1. The children stand in the order they were keyed, not in line order.
        holder.setKey(LineId(VAR_ANY, 1), &text, LENGTH);
        QCOMPARE(describe(holder), QStringLiteral("2/-32000: 1000=[4/2,3/1] | 3/1: 1000=a | 4/2: 1000=4 | 6/-32000: "));

        // Deleting a key takes its line out of the cluster. The cluster itself goes with its last
        // child, so no empty cluster stays behind.
        holder.deleteKey(LineTimeId(VAR_INT, 2, LENGTH));
        QCOMPARE(holder.clusterLine.cluster(0)->childLineIds(), QVector<LineId>({LineId(VAR_STRING, 1)}));
        holder.deleteKey(LineTimeId(VAR_ANY, 1, LENGTH));
        QCOMPARE(holder.clusterLine.keyCount(), 0);
        QVERIFY(holderFault(holder).isEmpty());
    }

    void refitFollowsTheDefinitions_data()
    {
        QTest::addColumn<QVector<int> >("from");
        QTest::addColumn<QVector<int> >("to");
        QTest::newRow("middle removed") << QVector<int>{1, 2, 3} << QVector<int>{1, 3};
        QTest::newRow("swapped") << QVector<int>{1, 2} << QVector<int>{2, 1};
        QTest::newRow("added in front") << QVector<int>{2} << QVector<int>{1, 2};
        QTest::newRow("all removed") << QVector<int>{1, 2} << QVector<int>();
        QTest::newRow("replaced") << QVector<int>{1, 2} << QVector<int>{3, 2, 4};
    }

    void refitFollowsTheDefinitions()
    {
        QFETCH(QVector<int>, from);
        QFETCH(QVector<int>, to);
        auto definitions = [](const QVector<int>& uids) {
            ValInfoCollection collection;
            // The float definition is in both sets, so its line and key have to survive whatever
            // happens to the string lines.
            collection.addValInfoWithoutUndo(QStringLiteral("f"), 0.0, VAR_FLOAT, 90);
            for (int uid : uids)
                collection.addValInfoWithoutUndo(QString::number(uid), QString(), VAR_STRING, uid);
            return collection;
        };
        ValueLineHolder holder;
        holder.setValsToCollection(definitions(from));
        for (int uid : from) {
            // Time 5 is shared by all string lines, while uid * 10 is particular to one. Keys that
            // ended up on the wrong line after a refit would show by the second time.
            for (int time : {5, uid * 10}) {
                StringKey key(QString::number(uid));
                key.setTime(time, &holder);
                holder.setKey(LineId(VAR_STRING, uid), &key, LENGTH);
            }
        }
        FloatKey floatKey(1.0);
        floatKey.setTime(FLOAT_TIME, &holder);
        holder.setKey(LineId(VAR_FLOAT, 90), &floatKey, LENGTH);

        holder.setValsToCollection(definitions(to));
        QCOMPARE(holder.stringLines.size(), to.size());
        for (int i = 0; i < to.size(); ++i) {
            const StringLine& line = holder.stringLines.at(i);
            QCOMPARE(line.id(), to.at(i));
            const QVector<int> expected = from.contains(to.at(i)) ? QVector<int>{5, to.at(i) * 10} : QVector<int>();
            QCOMPARE(keyTimes(&line), expected);
        }
        QCOMPARE(keyTimes(&holder.floatLines.first()), QVector<int>({FLOAT_TIME}));
        // Removed lines must also vanish from the clusters, which comparing key times alone would
        // not show.
        QVERIFY2(holderFault(holder).isEmpty(), qPrintable(holderFault(holder)));
    }

    void linesOfNewAnimationsAndTimelines()
    {
        Project project(1, {0});
        // An animation takes its lines from the entity's definitions, a timeline from those of its
        // object. Hence one int line for the animation, and a string and a float line for the
        // timeline.
        project.entity->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("hp"), 3, VAR_INT, -1);
        project.object->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("tint"), QString(), VAR_STRING, -1);
        project.object->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("size"), 1.0, VAR_FLOAT, -1);

        Animation* later = new Animation(QStringLiteral("later"));
        later->appendTimeline(new Timeline(project.object->id()), -1, false);
        project.entity->appendAnimation(later);
        // Called once for the animation; the timeline inside it must have its 2 lines afterwards
        // as well.
        ValueLineHolder::setValsToOwnerDefinitions(later);
        QCOMPARE(later->valueLines()->intLines.size(), 1);
        QCOMPARE(later->valueLines()->intLines.first().id(), project.entity->variableDefinitions()->idFromName("hp"));
        QCOMPARE(later->timeline(0)->valueLines()->valLineCount(false, false), 2);

        Timeline* added = new Timeline(project.object->id());
        project.animations.first()->appendTimeline(added, -1, false);
        ValueLineHolder::setValsToOwnerDefinitions(added);
        QCOMPARE(added->valueLines()->floatLines.size(), 1);
        QCOMPARE(added->valueLines()->stringLines.size(), 1);
        // The cast picks the timeline overload, which has to accept null.
        ValueLineHolder::setValsToOwnerDefinitions(static_cast<Timeline*>(nullptr));
    }

    void copyOfSpecifiedKeys()
    {
        ValueLineHolder holder;
        holder.intLines.append(IntLine(1));
        holder.intLines.append(IntLine(2));
        for (int time : {0, 100, 200})
            setInt(holder, 1, time, time);
        setInt(holder, 2, 100, 7);
        TagKey tags;
        tags.setTime(300, &holder);
        holder.setKey(LineId(VAR_TAG, 0), &tags, LENGTH);

        const ValueLineHolder copy = holder.copyOfSpecified({{100, 150}, {}, {300}}, LENGTH);
        QCOMPARE(describe(copy), QStringLiteral("2/-32000: 100=[4/1] 300=[6/-32000] | 4/1: 100=100 | 4/2:  | 6/-32000: 300={}"));
        // The keys at 0, 100 and 200 make the copied one index 1 in the source. The copy gets a
        // uid of its own, unlike in a plain copy of the holder.
        QVERIFY(copy.intLines.first().keys().first().uid() != holder.intLines.first().keys().at(1).uid());
    }

    void keyEditsRecordUndoSteps()
    {
        Project project(1);
        const int id = addIntVariable(project);
        Animation* animation = project.animations.first();
        ValueLineHolder* holder = animation->valueLines();

        IntKey atLength(5);
        atLength.setTime(LENGTH, holder);
        // Pushing a command on a QUndoStack runs its redo at once, so the key is in place as soon
        // as the call returns.
        holder->setKeyCommand(LineId(VAR_INT, id), &atLength, LENGTH, animation);
        QCOMPARE(project.stack.count(), 1);
        QCOMPARE(project.stack.text(0), QStringLiteral("key set"));
        QCOMPARE(holder->valueFromTime(LineId(VAR_INT, id), LENGTH), QVariant(5));
        project.stack.undo();
        QCOMPARE(holder->intLines.first().keyCount(), 0);
        QCOMPARE(holder->clusterLine.keyCount(), 0);
        project.stack.redo();
        QCOMPARE(holder->valueFromTime(LineId(VAR_INT, id), LENGTH), QVariant(5));

        const QString keyed = describe(*holder);
        IntKey outside(1);
        outside.setTime(-1, holder);
        // A key outside the animation and a deletion where no key stands leave the holder as it
        // was, yet each records a step: 1 + 2 = 3.
        holder->setKeyCommand(LineId(VAR_INT, id), &outside, LENGTH, animation);
        holder->deleteKeyCommand(LineTimeId(VAR_INT, id, 300), animation);
        QCOMPARE(project.stack.count(), 3);
        QCOMPARE(project.stack.text(2), QStringLiteral("key deleted"));
        QCOMPARE(describe(*holder), keyed);

        // Here no step is recorded: clusters can't be edited as keys, and no line has the id after
        // the defined one.
        holder->deleteKeyCommand(LineTimeId(VAR_CLUSTER, -32000, LENGTH), animation);
        holder->setKeyCommand(LineId(VAR_CLUSTER, -32000), &outside, LENGTH, animation);
        holder->setKeyCommand(LineId(VAR_INT, id + 1), &outside, LENGTH, animation);
        QCOMPARE(project.stack.count(), 3);

        holder->deleteKeyCommand(LineTimeId(VAR_INT, id, LENGTH), animation);
        QCOMPARE(holder->clusterLine.keyCount(), 0);
        // Undo has to bring back the cluster along with the key, which the comparison of the whole
        // text covers.
        project.stack.undo();
        QCOMPARE(describe(*holder), keyed);

        // Without an owner the edit stays and nothing is recorded.
        holder->deleteKeyCommand(LineTimeId(VAR_INT, id, LENGTH), static_cast<Animation*>(nullptr));
        QCOMPARE(holder->intLines.first().keyCount(), 0);
        QCOMPARE(project.stack.count(), 4);
    }

    void tagStatesAtTimes()
    {
        Project project(1, {0});
        Animation* animation = project.animations.first();
        Timeline* timeline = project.timeline(0);
        ValueLineHolder* holder = timeline->valueLines();

        holder->setTagStateAtTimeCommand({5, 9}, 0, false, LENGTH, timeline);
        // An empty state is a key in its own right. At 500 it ends {5, 9}, and the later key at
        // 250 ends it sooner without removing the one at 500.
        holder->setTagStateAtTimeCommand({}, 500, false, LENGTH, timeline);
        holder->setTagStateAtTimeCommand({}, 250, false, LENGTH, timeline);
        QCOMPARE(describe(*holder), QStringLiteral("2/-32000: 0=[6/-32000] 250=[6/-32000] 500=[6/-32000] | 6/-32000: 0={5,9} 250={} 500={}"));
        // Replaces the key at 250, the fourth step. At 300 that key is in force, and its ids keep
        // their order and duplicates.
        holder->setTagStateAtTimeCommand({9, 5, 9}, 250, false, LENGTH, timeline);
        QCOMPARE(holder->tagStateFromTime(300, false).ids(), QVector<int>({9, 5, 9}));
        QCOMPARE(project.stack.count(), 4);
        // Animation and timeline have separate holders; keying one must not reach the other.
        QCOMPARE(animation->valueLines()->tagLine.keyCount(), 0);

        // Outside the animation, or on a timeline outside an animation: no key, no step.
        holder->setTagStateAtTimeCommand({1}, LENGTH + 1, false, LENGTH, timeline);
        holder->setTagStateAtTimeCommand({1}, -1, true, LENGTH, timeline);
        Timeline loose(project.object->id());
        loose.valueLines()->setTagStateAtTimeCommand({1}, 10, false, LENGTH, &loose);
        QCOMPARE(loose.valueLines()->tagLine.keyCount(), 0);
        QCOMPARE(project.stack.count(), 4);

        // As the refused calls above left no step, this undoes the fourth one, and the state at
        // 300 is the empty one from 250 again.
        project.stack.undo();
        QCOMPARE(holder->tagStateFromTime(300, false).ids(), QVector<int>());
    }

    void tweenedKeysAtTimes()
    {
        Project project(1);
        const int id = addIntVariable(project);
        Animation* animation = project.animations.first();
        ValueLineHolder* holder = animation->valueLines();
        // setInt bypasses the undo stack, so the step count below starts from zero.
        setInt(*holder, id, 0, 0);
        setInt(*holder, id, LENGTH, 10);

        // 300 of 1000 on the way from 0 to 10 gives 3. The line is asked for as VAR_ANY, but the
        // cluster has to name it as an int line.
        holder->createTweenedKeyAtTimeCommand(LineTimeId(VAR_ANY, id, 300), false, 0, LENGTH, animation);
        QCOMPARE(holder->valueFromTime(LineId(VAR_INT, id), 300), QVariant(3));
        QCOMPARE(holder->clusterLine.cluster(1)->childLineIds(), QVector<LineId>({LineId(VAR_INT, id)}));
        // No step for these three: a key already stands at 300, 1005 is past the length, and no
        // line has that id.
        holder->createTweenedKeyAtTimeCommand(LineTimeId(VAR_INT, id, 300), false, 0, LENGTH, animation);
        holder->createTweenedKeyAtTimeCommand(LineTimeId(VAR_INT, id, LENGTH + 5), false, 0, LENGTH, animation);
        holder->createTweenedKeyAtTimeCommand(LineTimeId(VAR_INT, id + 1, 400), false, 0, LENGTH, animation);
        QCOMPARE(project.stack.count(), 1);
        QCOMPARE(keyTimes(&holder->intLines.first()), QVector<int>({0, 300, LENGTH}));
    }

    void pastingKeys()
    {
        Project project(1, {0});
        Animation* animation = project.animations.first();
        Timeline* timeline = project.timeline(0);
        ValueLineHolder source;
        for (int time : {0, 200}) {
            TagKey key;
            key.setTime(time, &source);
            key.setTagState({time}, &source);
            source.setKey(LineId(VAR_TAG, -32000), &key, LENGTH);
        }

        // The offset is added to each key time: 0 becomes 900 and fits, 200 becomes 1100 and is
        // dropped because it is past 1000.
        animation->valueLines()->pasteAtOffsetCommand(&source, 900, LENGTH, animation, false);
        QCOMPARE(describe(*animation->valueLines()), QStringLiteral("2/-32000: 900=[6/-32000] | 6/-32000: 900={0}"));
        QVERIFY(animation->valueLines()->tagLine.keys().first().uid() != source.tagLine.keys().first().uid());

        // The holder is the timeline's while the owner passed is the animation above it. Undo must
        // still take the keys off the timeline and leave the one pasted into the animation before.
        timeline->valueLines()->pasteAtOffsetCommand(&source, 0, LENGTH, animation, false);
        QCOMPARE(keyTimes(&timeline->valueLines()->tagLine), QVector<int>({0, 200}));
        QCOMPARE(project.stack.count(), 2);
        project.stack.undo();
        QCOMPARE(timeline->valueLines()->tagLine.keyCount(), 0);
        QCOMPARE(animation->valueLines()->tagLine.keyCount(), 1);
    }

    void movingKeys()
    {
        Project project(1);
        const int id = addIntVariable(project);
        Animation* animation = project.animations.first();
        ValueLineHolder* holder = animation->valueLines();
        for (int time : {100, 400, 700})
            setInt(*holder, id, time, time);
        const int movedUid = holder->intLines.first().keys().first().uid();

        KeyTimeChangeInstructionSet moves;
        // Each change names a line index, the old time and the new one. A new time of -1 deletes
        // the key, and equal times leave it in place, so 100, 400 and 700 become 300 and 700.
        moves.appendChange(0, 100, 300);
        moves.appendChange(0, 400, -1);
        moves.appendChange(0, 700, 700);
        holder->setLinesToMovedLinesCommand(moves, LENGTH, animation, true);
        QCOMPARE(describe(*holder), QStringLiteral("2/-32000: 300=[4/%1] 700=[4/%1] | 4/%1: 300=100 700=700 | 6/-32000: ").arg(id));
        // A moved key stays the same key and keeps its uid. All three changes form one undo step.
        QCOMPARE(holder->intLines.first().keys().first().uid(), movedUid);
        QCOMPARE(project.stack.count(), 1);
        project.stack.undo();
        QCOMPARE(keyTimes(&holder->intLines.first()), QVector<int>({100, 400, 700}));

        QCOMPARE(moves.keyCount(5), 0);
        QCOMPARE(moves.oldKeyTime(0, 3), -1);
        QCOMPARE(moves.newKeyTime(-1, 0), -1);
    }

    void documentWithoutUndoStack()
    {
        // The false makes this a project without an undo stack; the command method has to apply
        // the key all the same.
        Project project(1, {}, false);
        const int id = addIntVariable(project);
        Animation* animation = project.animations.first();
        IntKey key(4);
        key.setTime(10, animation->valueLines());
        animation->valueLines()->setKeyCommand(LineId(VAR_INT, id), &key, LENGTH, animation);
        QCOMPARE(animation->valueLines()->valueFromTime(LineId(VAR_INT, id), 10), QVariant(4));
    }

    void holderCommandFindsItsTargetByAddress()
    {
        KelvaneWindow window;
        Project project(1, {0});
        // Makes this project the open one, so that a command can look for its target in it.
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &project.document;
        QSignalSpy refreshed(&project.document, &KelxData::refreshVariables);
        Animation* animation = project.animations.first();
        const int objectId = project.object->id();

        project.timeline(0)->valueLines()->setTagStateAtTimeCommand({1}, 40, false, LENGTH, project.timeline(0));
        QCOMPARE(refreshed.count(), 1);

        // Deleted: undo and redo reach nothing and say nothing.
        animation->deleteTimeline(0);
        project.stack.undo();
        QCOMPARE(refreshed.count(), 1);
        project.stack.redo();

        // A new timeline of the same object is found again.
        Timeline* restored = new Timeline(objectId);
        animation->appendTimeline(restored, -1, false);
        project.stack.undo();
        QCOMPARE(refreshed.count(), 2);
        QCOMPARE(restored->valueLines()->tagLine.keyCount(), 0);
        project.stack.redo();
        QCOMPARE(keyTimes(&restored->valueLines()->tagLine), QVector<int>({40}));

        // Without refresh the holder still changes.
        ValueLineHolder emptied;
        // The last argument turns the refresh off. The count stands at 3 from the edit, the undo
        // and the redo before, and stays there.
        project.stack.push(new EditValueLineHolderCommand(*restored->valueLines(), emptied, restored, QString(), false));
        QCOMPARE(restored->valueLines()->tagLine.keyCount(), 0);
        QCOMPARE(refreshed.count(), 3);

        // Without an owner there is no holder to find, so redo and undo must return without a
        // change or a refresh.
        EditValueLineHolderCommand orphan(emptied, emptied, static_cast<Animation*>(nullptr), QStringLiteral("lost"), true);
        orphan.redo();
        orphan.undo();
        QCOMPARE(orphan.text(), QStringLiteral("lost"));
        QVERIFY(!orphan.getHolder());
        QCOMPARE(refreshed.count(), 3);
    }
};

QTEST_MAIN(TestValueLineHolder)
#include "tst_valuelineholder.moc"
