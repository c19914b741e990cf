/*
 * Checks that edits of an animation's keys, references and sizes reach the expected state and can
 * be undone exactly. A test builds a small model through ModelFixture, runs an edit on the
 * animation or an object, and compares the outcome. Key moves and deletions are compared as text
 * made by layout() and identity(), resizes as transforms or mesh points. Where undo matters, the
 * fixture gets a QUndoStack, which is rewound after the edit so that the earlier state can be
 * compared again. Setup adds nothing to that stack, so a count of 1 means the whole edit is one
 * undo step.
 */
#include <QtTest>
#include <QUndoStack>

#include <cmath>
#include <limits>

#include "mesh/skininfo.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"
#include "variables/keytimechangeinstructionset.h"

namespace {

// Mainline key times, then per timeline "time:x" of every key, "!" marking a key
// not linked to the mainline key at its time.
QString layout(Animation* animation)
{
    QStringList parts;
    QStringList times;
    for (int m = 0; m < animation->mainlineKeyCount(); ++m)
        times << QString::number(animation->mainlineKey(m)->currentTime());
    parts << times.join(' ');
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        QStringList keys;
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            MainlineKey* linked = key->mainKey();
            // A link to a mainline key at some other time counts as broken too. Testing the
            // pointer alone would hide a timeline key that moved without its mainline key.
            const bool ok = linked && linked->currentTime() == key->time(true);
            keys << QStringLiteral("%1:%2%3").arg(key->time(true)).arg(key->displayInfo().x()).arg(ok ? "" : "!");
        }
        parts << keys.join(' ');
    }
    return parts.join(" | ");
}

// layout() with key ids and mainline key ids, to show undo restores identity too.
QString identity(Animation* animation)
{
    QStringList parts;
    for (int m = 0; m < animation->mainlineKeyCount(); ++m) {
        MainlineKey* key = animation->mainlineKey(m);
        // A key with id 4 at time 100 with two references prints as m4@100/2refs, so a key deleted
        // and recreated under a new id shows up as a difference.
        parts << QStringLiteral("m%1@%2/%3refs").arg(key->id()).arg(key->currentTime()).arg(key->refCount());
    }
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            parts << QStringLiteral("k%1@%2->m%3").arg(key->id()).arg(key->time(true)).arg(key->mainKeyId());
        }
    }
    return parts.join(' ') + QStringLiteral(" || ") + layout(animation);
}

// Pairs of old time and new time. The alias also keeps the comma of QPair out of the macro
// argument below, where the preprocessor would split it.
typedef QVector<QPair<int, int> > Moves;

}

// Stands outside the unnamed namespace because the macro specialises a template of the global
// namespace.
Q_DECLARE_METATYPE(Moves)

class TestAnimationEdits : public QObject
{
    Q_OBJECT

private slots:
    void movedKeysApplyAsOneSet_data()
    {
        // Times in both columns refer to the state before the edit. Applied one after the other,
        // {100, 200} and {200, 300} would carry the first key on to 300.
        QTest::addColumn<Moves>("mainline");
        QTest::addColumn<Moves>("sprite");
        // Text in the form of layout(). As x is the key's original time, 200:100 reads as the key
        // from 100 now at 200.
        QTest::addColumn<QString>("expected");

        // Mainline keys and sprite keys at 0, 100, 200 and 300, each sprite key with x = its time.
        QTest::newRow("two mainline keys by +100")
            << Moves{{100, 200}, {200, 300}} << Moves() << "0 200 300 | 0:0 200:100 300:200";
        // The moving key wins over the one already there: the mainline key at 300 and the sprite
        // key with x 300 give way.
        QTest::newRow("mainline key onto an unmoved key")
            << Moves{{100, 300}} << Moves() << "0 200 300 | 0:0 200:200 300:100";
        // A swap loses no key, since a target whose own key moves away does not count as occupied.
        QTest::newRow("mainline keys swapped")
            << Moves{{100, 200}, {200, 100}} << Moves() << "0 100 200 300 | 0:0 100:200 200:100 300:300";
        // The sprite key is named by its own row and also carried by its mainline key, yet it
        // moves once: from 100 to 200, not on to 300.
        QTest::newRow("timeline rows repeating the mainline move")
            << Moves{{100, 200}, {200, 300}} << Moves{{100, 200}, {200, 300}} << "0 200 300 | 0:0 200:100 300:200";
        // Sprite keys moved on their own leave the four mainline keys alone. The sprite key from
        // 300 is replaced by the one from 200.
        QTest::newRow("two sprite keys by +100")
            << Moves() << Moves{{100, 200}, {200, 300}} << "0 100 200 300 | 0:0 200:100 300:200";
        QTest::newRow("sprite keys swapped")
            << Moves() << Moves{{100, 200}, {200, 100}} << "0 100 200 300 | 0:0 100:200 200:100 300:300";
        // A mainline key appears at 150 so that the moved key is linked, while the one at 100
        // remains without a sprite key.
        QTest::newRow("sprite key to a time without mainline key")
            << Moves() << Moves{{100, 150}} << "0 100 150 200 300 | 0:0 150:100 200:200 300:300";
        // Mainline key 300 takes the sprite key with x 300 along to 400, where the sprite's own
        // move also puts the key from 100. The explicit move wins, so 400 holds x 100.
        QTest::newRow("sprite key wins over a key moved by its mainline key")
            << Moves{{300, 400}} << Moves{{100, 400}} << "0 100 200 400 | 0:0 200:200 400:100";
    }

    void movedKeysApplyAsOneSet()
    {
        QFETCH(Moves, mainline);
        QFETCH(Moves, sprite);
        QFETCH(QString, expected);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* object = fixture.addObject("sprite", SpriteObjectType);
        for (int time : {0, 100, 200, 300}) {
            fixture.addRef(fixture.addMainlineKey(time), object);
            fixture.addKey(object, time, transform(time, 0));
        }
        // Taken after setup, so undo has to bring back ids, links and reference counts and not
        // just times.
        const QString before = identity(fixture.animation);

        KeyTimeChangeInstructionSet moves;
        for (const QPair<int, int>& move : mainline)
            moves.appendChange(0, move.first, move.second);
        for (const QPair<int, int>& move : sprite)
            moves.appendChange(1, move.first, move.second);
        moves.appendChange(2, 0, 0);
        fixture.animation->setLinesToMovedLinesCommand(moves);

        QCOMPARE(layout(fixture.animation), expected);
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), QString());
        const QString after = identity(fixture.animation);
        stack.undo();
        QCOMPARE(identity(fixture.animation), before);
        stack.redo();
        // Redo must arrive at the same ids as the first run, not at newly counted ones.
        QCOMPARE(identity(fixture.animation), after);
    }

    void orphanKeysGetMainlineKeysWithUndo()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* object = fixture.addObject("sprite", SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), object);
        fixture.addKey(object, 0, transform(1, 0));
        fixture.addKey(object, 250, transform(2, 0));
        QCOMPARE(layout(fixture.animation), QStringLiteral("0 | 0:1 250:2!"));

        fixture.animation->appendMainKeysForOrphanTimeKeys(true);
        QCOMPARE(stack.count(), 1);
        QCOMPARE(layout(fixture.animation), QStringLiteral("0 250 | 0:1 250:2"));
        // A mainline key at the right time is not enough; it also needs a reference to the
        // timeline whose key called for it.
        QVERIFY(fixture.animation->mainlineKey(1)->refFromTimeline(fixture.timelineOf(object), -1));
        stack.undo();
        QCOMPARE(layout(fixture.animation), QStringLiteral("0 | 0:1 250:2!"));
    }

    void mainlineKeyAtTimeIsAddedOnlyWhenMissing()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        MainlineKey* first = fixture.addMainlineKey(0);

        // An existing key is returned as it is and nothing is pushed, so asking for it leaves no
        // empty undo step.
        QCOMPARE(fixture.animation->createUndoAndReturnMainlineKeyAtTime(0), first);
        QCOMPARE(stack.count(), 0);
        MainlineKey* added = fixture.animation->createUndoAndReturnMainlineKeyAtTime(400);
        QCOMPARE(stack.count(), 1);
        QVERIFY(added && added != first);
        QCOMPARE(added->currentTime(), 400);
        // Past the length the key goes to the length.
        QCOMPARE(fixture.animation->createUndoAndReturnMainlineKeyAtTime(5000)->currentTime(), 1000);
        // Index 0 undoes both additions, at 400 and at 1000, and leaves the key from setup.
        stack.setIndex(0);
        QCOMPARE(fixture.animation->mainlineKeyCount(), 1);
    }

    void resizeKeepsChildrenInPlace()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* bone = fixture.addObject("bone", BoneObjectType);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        for (int time : {0, 100}) {
            MainlineKey* key = fixture.addMainlineKey(time);
            fixture.addRef(key, bone);
            fixture.addRef(key, sprite, bone);
            fixture.addKey(bone, time, transform(5, 5, 0, 1, 3));
            fixture.addKey(sprite, time, transform(10, 20, 0, 1, 1));
        }
        // A child listed twice still shrinks once.
        ObjectRef* boneRef = fixture.animation->mainlineKey(0)->refFromId(bone->id(), -1);
        // Dividing once per listing would take the child's x from 10 through 5 to 2.5.
        boneRef->appendBoneChild(sprite->id(), -1);

        // The bone's scale is multiplied by the factors and the child's position and scale are
        // divided by them, which holds the child's place in the world. In x, 5 + 10 * 1 = 15
        // becomes 5 + 5 * 2 = 15; in y, 5 + 20 * 3 = 65 becomes 5 + 40 * 1.5 = 65.
        fixture.animation->resizeObjectAndMaintainUnmappedSize(bone->id(), QPointF(2, 0.5), true);
        for (int k = 0; k < 2; ++k) {
            COMPARE_TRANSFORM(fixture.timelineOf(bone)->key(k)->displayInfo(), transform(5, 5, 0, 2, 1.5));
            COMPARE_TRANSFORM(fixture.timelineOf(sprite)->key(k)->displayInfo(), transform(5, 40, 0, 0.5, 2));
        }
        stack.setIndex(0);
        for (int k = 0; k < 2; ++k) {
            COMPARE_TRANSFORM(fixture.timelineOf(bone)->key(k)->displayInfo(), transform(5, 5, 0, 1, 3));
            COMPARE_TRANSFORM(fixture.timelineOf(sprite)->key(k)->displayInfo(), transform(10, 20, 0, 1, 1));
        }

        // Unusable factors change nothing.
        fixture.animation->resizeObjectAndMaintainUnmappedSize(bone->id(), QPointF(0, 1), true);
        fixture.animation->resizeObjectAndMaintainUnmappedSize(bone->id(),
                                                               QPointF(std::numeric_limits<double>::infinity(), 1),
                                                               false);
        // Had the factors been applied, the bone's scale would now hold a zero or an infinity.
        COMPARE_TRANSFORM(fixture.timelineOf(bone)->key(0)->displayInfo(), transform(5, 5, 0, 1, 3));
    }

    void resizeShrinksSkinSegmentsOfChildren()
    {
        ModelFixture fixture;
        Object* bone = fixture.addObject("bone", BoneObjectType);
        Object* skin = fixture.addObject("skin", SkinObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        fixture.addRef(key, bone);
        Timeline* skinLine = fixture.timelineOf(skin);
        ZRef* fragment = key->appendZRef(new ZRef(skinLine, 0), -1);
        fragment->setParentId(bone->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        fixture.addKey(bone, 0);
        TimelineKey* skinKey = fixture.addKey(skin, 0);
        const QPolygonF corners({QPointF(0, 0), QPointF(40, 0), QPointF(40, 20), QPointF(0, 20)});
        skinKey->skinInfo() = SkinInfo(corners, 3, 2);
        // Copied by value, because the resize changes the mesh inside the key and the old points
        // are needed for the comparison.
        const SkinInfo original = skinKey->skinInfo();
        // Column 0 shrinks only when the segment is a spline. Otherwise it has to keep its values
        // and the division starts at column 1.
        const int first = original.segments.at(0).isSpline() ? 0 : 1;

        fixture.animation->resizeObjectAndMaintainUnmappedSize(bone->id(), QPointF(2, 4), false);
        const SkinInfo& mesh = skinKey->skinInfo();
        for (int column = 0; column < original.segXSize(0); ++column) {
            for (int row = 0; row < original.segYSize(0); ++row) {
                // With factors 2 and 4, a point (40, 20) in a shrinking column must become (20,
                // 5).
                const double divideX = column >= first ? 2 : 1;
                const double divideY = column >= first ? 4 : 1;
                QCOMPARE(mesh.vertX(0, column, row), original.vertX(0, column, row) / divideX);
                QCOMPARE(mesh.vertY(0, column, row), original.vertY(0, column, row) / divideY);
            }
        }
    }

    void defaultSizeChangeRescalesEveryAnimation_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scaleX");
        QTest::addColumn<double>("scaleY");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The scale makes up for the new size: the default is 200 wide, so a width of 100 needs
        // 200 / 100 = 2 to look as before.
        QTest::newRow("half width") << 100.0 << 200.0 << 2.0 << 1.0;
        QTest::newRow("same size") << 200.0 << 200.0 << 1.0 << 1.0;
        // One unusable side cancels the whole rescale. The height of 100 alone would call for a
        // scale of 2, yet both scales stay 1.
        QTest::newRow("zero width: no resize") << 0.0 << 100.0 << 1.0 << 1.0;
        QTest::newRow("negative height: no resize") << 100.0 << -5.0 << 1.0 << 1.0;
        QTest::newRow("not a number: no resize") << nan << 100.0 << 1.0 << 1.0;
    }

    void defaultSizeChangeRescalesEveryAnimation()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, scaleX);
        QFETCH(double, scaleY);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), sprite);
        fixture.addKey(sprite, 0);
        Animation* second = new Animation("second", false);
        fixture.entity->appendAnimation(second);
        MainlineKey* secondKey = new MainlineKey;
        second->appendMainlineKey(secondKey, 0, true, true, false);
        Timeline* secondLine = second->appendObjectAsTimeline(sprite);
        secondKey->appendRef(secondLine, -1);
        secondLine->appendTimelineKey(new TimelineKey(DisplayInfo(), 0), true, true);

        TimelineKey state = sprite->defaultState();
        state.displayInfo().setWidth(width);
        state.displayInfo().setHeight(height);
        sprite->setDefaultState(state, true, true);

        // Rows without a rescale count one step as well, since the new default state itself is
        // still set.
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), QStringLiteral("sprite default state set"));
        for (Animation* animation : {fixture.animation, second}) {
            const DisplayInfo& info = animation->timeline(0)->key(0)->displayInfo();
            QCOMPARE(info.scaleX(), scaleX);
            QCOMPARE(info.scaleY(), scaleY);
        }
        stack.undo();
        QCOMPARE(sprite->defaultState().displayInfo().width(), 200.0);
        for (Animation* animation : {fixture.animation, second})
            COMPARE_TRANSFORM(animation->timeline(0)->key(0)->displayInfo(), DisplayInfo());
    }

    void deletingRefsDetachesChildren()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* bone = fixture.addObject("bone", BoneObjectType);
        QVector<Object*> children;
        for (int i = 0; i < 3; ++i)
            children << fixture.addObject(QStringLiteral("child%1").arg(i), SpriteObjectType);
        for (int time : {0, 100}) {
            MainlineKey* key = fixture.addMainlineKey(time);
            fixture.addRef(key, bone);
            fixture.addKey(bone, time, transform(100, 0));
            for (Object* child : children) {
                fixture.addRef(key, child, bone);
                fixture.addKey(child, time, transform(10, 0));
            }
        }
        const QString before = identity(fixture.animation);

        // Each of the three children has to be detached in both mainline keys, and its timeline
        // keys rewritten from values relative to the bone to world values: 100 + 10 = 110.
        fixture.animation->deleteTimelineRefsCommand(fixture.timelineOf(bone));
        for (int m = 0; m < 2; ++m) {
            MainlineKey* key = fixture.animation->mainlineKey(m);
            QCOMPARE(key->refCount(), 3);
            QVERIFY(!key->refFromId(bone->id(), -1));
            for (Object* child : children)
                QVERIFY(!key->refFromId(child->id(), -1)->parentBoneRef());
        }
        // The children keep their place: their keys now hold the world transform.
        COMPARE_TRANSFORM(fixture.timelineOf(children.at(1))->key(0)->displayInfo(), transform(110, 0));
        stack.setIndex(0);
        QCOMPARE(identity(fixture.animation), before);
        COMPARE_TRANSFORM(fixture.timelineOf(children.at(1))->key(0)->displayInfo(), transform(10, 0));
    }
};

// QTEST_MAIN supplies main(). The moc include has to follow because a class with Q_OBJECT is
// defined in a source file rather than a header.
QTEST_MAIN(TestAnimationEdits)
#include "tst_animationedits.moc"
