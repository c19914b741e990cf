#include <QtTest>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

namespace {

// Three mainline keys at 0, 100 and 200 holding bones a and b and a sprite s.
// parents gives, per key, where s stands: 'a' or 'b' under that bone, 'r' as a
// root, '-' missing (no reference and no key there).
struct ThreeKeys
{
    ThreeKeys(const QString& parents, bool looping) : fixture(&stack, 1000, looping)
    {
        a = fixture.addObject("a", BoneObjectType);
        b = fixture.addObject("b", BoneObjectType);
        s = fixture.addObject("s", SpriteObjectType);
        for (int i = 0; i < parents.size(); ++i) {
            const int time = i * 100;
            MainlineKey* key = fixture.addMainlineKey(time);
            fixture.addRef(key, a);
            fixture.addRef(key, b);
            fixture.addKey(a, time);
            fixture.addKey(b, time);
            const QChar parent = parents.at(i);
            if (parent == '-')
                continue;
            refs[i] = fixture.addRef(key, s, parent == 'a' ? a : parent == 'b' ? b : nullptr);
            fixture.addKey(s, time, transform(time, 0));
        }
    }

    QUndoStack stack;
    ModelFixture fixture;
    Object* a;
    Object* b;
    Object* s;
    ObjectRef* refs[3] = {nullptr, nullptr, nullptr};
};

QString mandatory(ThreeKeys& keys)
{
    QString out;
    for (ObjectRef* ref : keys.refs) {
        if (!ref) {
            out += '-';
            continue;
        }
        const bool answer = ref->timelineKeyIsMandatory(false, nullptr, false);
        // The timeline editor asks the key, which answers for its reference.
        TimelineKey* key = ref->timelineKey(true, false, false);
        if (!key || key->keyIsMandatory() != answer)
            return QStringLiteral("key and reference disagree");
        out += answer ? '1' : '0';
    }
    return out;
}

}

class TestMandatoryKeys : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        EditorContext::mainScene = nullptr;
    }

    void keysAreMandatoryWhereTheLineageChanges_data()
    {
        QTest::addColumn<QString>("parents");
        QTest::addColumn<bool>("looping");
        QTest::addColumn<QString>("expected");

        QTest::newRow("same bone, not looping") << "aaa" << false << "101";
        QTest::newRow("same bone, looping") << "aaa" << true << "000";
        QTest::newRow("other bone in the middle") << "aba" << true << "111";
        // The first key differs only from the last one, across the loop seam.
        QTest::newRow("change across the loop seam") << "aab" << true << "111";
        QTest::newRow("root in the middle") << "ara" << false << "111";
        QTest::newRow("missing in the middle") << "a-a" << true << "1-1";
        QTest::newRow("roots throughout, looping") << "rrr" << true << "000";
        QTest::newRow("single key") << "a--" << true << "1--";
    }

    void keysAreMandatoryWhereTheLineageChanges()
    {
        QFETCH(QString, parents);
        QFETCH(bool, looping);
        QFETCH(QString, expected);
        ThreeKeys keys(parents, looping);

        QCOMPARE(mandatory(keys), expected);
        // The reference itself as excluded is never mandatory.
        QVERIFY(!keys.refs[0]->timelineKeyIsMandatory(false, keys.refs[0], false));
    }

    void excludedNeighbourCountsAsMissing()
    {
        ThreeKeys keys("aaa", true);
        QVERIFY(!keys.refs[1]->timelineKeyIsMandatory(false, nullptr, false));
        QVERIFY(keys.refs[1]->timelineKeyIsMandatory(false, keys.refs[2], false));
        QVERIFY(keys.refs[1]->timelineKeyIsMandatory(false, keys.refs[0], false));
    }

    // Bone a carries bone b, which carries the sprite; at the middle key b is a root.
    void movedSubtreeBringsTheNextKeysReferences()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack, 1000, false);
        Object* a = fixture.addObject("a", BoneObjectType);
        Object* b = fixture.addObject("b", BoneObjectType);
        Object* s = fixture.addObject("s", SpriteObjectType);
        QVector<MainlineKey*> mainKeys;
        for (int time : {0, 100, 200}) {
            MainlineKey* key = fixture.addMainlineKey(time);
            mainKeys << key;
            fixture.addRef(key, a);
            fixture.addRef(key, b, time == 100 ? nullptr : a);
            fixture.addRef(key, s, b);
            for (Object* object : {a, b, s})
                fixture.addKey(object, time);
        }
        auto refOf = [&](int key, Object* object) { return mainKeys.at(key)->refFromId(object->id(), -1); };

        QVERIFY(refOf(0, b)->timelineKeyIsMandatory(false, nullptr, false));
        QVERIFY(refOf(1, s)->timelineKeyIsMandatory(false, nullptr, false));
        QCOMPARE(refOf(0, b)->nextTimelineKeyIsMandatory(nullptr, false), refOf(1, b));
        QCOMPARE(refOf(0, a)->nextTimelineKeyIsMandatory(nullptr, false), nullptr);

        // Each mandatory reference is followed by the next key's differing subtree, which
        // brings its own differing next counterparts (b and s at 200); repeats stay.
        const QVector<ObjectRef*> expected{refOf(0, a), refOf(0, b), refOf(1, b), refOf(2, b), refOf(1, s),
                                           refOf(2, s), refOf(0, s), refOf(1, s), refOf(2, s)};
        QCOMPARE(refOf(0, a)->mandatoryRefsForSelfAndDescendants(false, nullptr, nullptr, false), expected);
        QCOMPARE(mainKeys.at(0)->mandatoryRefs(false, nullptr, false), expected);
        QCOMPARE(refOf(0, a)->mandatoryRefsForSelfAndDescendants(false, refOf(0, a), nullptr, false),
                 QVector<ObjectRef*>{refOf(0, a)});
    }

    void createUndoWritesTheWorldTransformBack()
    {
        KelvaneCanvasScene scene;
        EditorContext::mainScene = &scene;
        ThreeKeys keys("aaa", false);
        Timeline* line = keys.fixture.timelineOf(keys.s);
        MainlineKey* first = keys.fixture.animation->mainlineKey(0);
        keys.fixture.timelineOf(keys.a)->key(0)->displayInfo() = transform(100, 0);
        first->updateCurrentInfo(true);
        ObjectRef* sprite = keys.refs[0];
        COMPARE_TRANSFORM(sprite->currentInfo(), transform(100, 0));

        // Seen from the bone the sprite now stands 30 to the right of it.
        sprite->setCurrentInfo(transform(130, 0));
        sprite->createUndo(-1);
        QCOMPARE(keys.stack.count(), 1);
        COMPARE_TRANSFORM(line->key(0)->displayInfo(), transform(30, 0));
        keys.stack.undo();
        COMPARE_TRANSFORM(line->key(0)->displayInfo(), transform(0, 0));

        // No key exactly at the mainline key's time: nothing.
        keys.fixture.addRef(keys.fixture.addMainlineKey(500), keys.s)->createUndo(-1);
        QCOMPARE(keys.stack.count(), 1);
        QCOMPARE(line->keyCount(), 3);

        // Parents before children, each written at its own key.
        keys.stack.clear();
        keys.refs[1]->parentBoneRef()->createUndosForSelfAndDescendants();
        QCOMPARE(keys.stack.count(), 2);
    }
};

QTEST_MAIN(TestMandatoryKeys)
#include "tst_mandatorykeys.moc"
