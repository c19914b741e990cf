/*
 * Checks which tags are in force at a given time and how a document's tag list is edited, undone
 * and queried. The key tests put keys built on the stack into a ValueLineHolder and read the
 * resulting state back as uids. The list tests edit the TagManager of a KelxData, where the undo
 * stack and the refreshVariables signal show which calls counted as edits. A tag state holds uids
 * and looks the tags up through the static window and document pointers, which cleanup resets
 * after each test.
 */
#include <QtTest>

#include <memory>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "document/commands/variables/tagchangecommand.h"
#include "variables/tagmanager.h"
#include "variables/valuelineholder.h"

namespace {

struct TagKeySpec
{
    int time;
    QVector<int> uids;
};

QStringList names(const QVector<Tag>& tags)
{
    QStringList found;
    for (const Tag& tag : tags)
        found << tag.name();
    return found;
}

QStringList names(const TagManager& manager)
{
    return names(manager.getTags(nullptr, TagState::ALL_TAGS));
}

}

// QTest keeps table cells by meta type, so the key list has to be registered before it can be a
// column. The macro specializes a Qt template and therefore stands at global scope.
Q_DECLARE_METATYPE(QVector<TagKeySpec>)

class TestTags : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // QtTest runs this slot after every test function, also after a failed one. The pointers
        // may refer to locals of the test that just ended and would dangle in the next one.
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
    }

    void stateInForce_data()
    {
        QTest::addColumn<QVector<TagKeySpec> >("keys");
        QTest::addColumn<bool>("looping");
        QTest::addColumn<int>("time");
        QTest::addColumn<QVector<int> >("expected");
        const QVector<TagKeySpec> onThenOff{{0, {5, 9}}, {500, {}}};
        QTest::newRow("between keys") << onThenOff << false << 250 << QVector<int>{5, 9};
        QTest::newRow("at a key") << onThenOff << false << 500 << QVector<int>();
        QTest::newRow("after the last key") << onThenOff << true << 800 << QVector<int>();
        // With looping, the time before the first key belongs to the end of the previous round: at
        // 50 the key at 600 is in force, giving {9}. Without looping nothing is in force there
        // yet, so the state is empty.
        const QVector<TagKeySpec> twoKeys{{100, {5}}, {600, {9}}};
        QTest::newRow("looping, before the first key") << twoKeys << true << 50 << QVector<int>{9};
        QTest::newRow("not looping, before the first key") << twoKeys << false << 50 << QVector<int>();
        QTest::newRow("one key, looping, before it") << QVector<TagKeySpec>{{100, {5}}} << true << 0 << QVector<int>{5};
        QTest::newRow("no keys") << QVector<TagKeySpec>() << true << 50 << QVector<int>();
    }

    void stateInForce()
    {
        QFETCH(QVector<TagKeySpec>, keys);
        QFETCH(bool, looping);
        QFETCH(int, time);
        QFETCH(QVector<int>, expected);
        ValueLineHolder holder;
        for (const TagKeySpec& spec : keys) {
            TagKey key;
            key.setTime(spec.time, &holder);
            // The key dies at the end of each pass, so the holder has to take a copy of it. Time
            // and state must be set before setKey for the copy to carry them.
            key.setTagState(spec.uids, &holder);
            holder.setKey(LineId(VAR_TAG, -32000), &key, 1000);
        }
        QCOMPARE(holder.tagStateFromTime(time, looping).ids(), expected);
    }

    void tagKeys()
    {
        ValueLineHolder holder;
        TagKey key;
        // Ids are kept as given, with their order and duplicates, so {9, 5, 9} counts as three.
        // The second call passes no holder and must leave the state alone.
        key.setTagState({9, 5, 9}, &holder);
        key.setTagState({1}, nullptr);
        QCOMPARE(key.state().ids(), QVector<int>({9, 5, 9}));
        QCOMPARE(key.tagCount(), 3);
        QVERIFY(key.containsId(5));
        QCOMPARE(key.tagId(1), 5);
        // Indices run from 0 to 2 here; outside that range tagId answers -32000 instead of reading
        // past the list.
        QCOMPARE(key.tagId(3), -32000);
        QCOMPARE(key.tagId(-1), -32000);
        QVERIFY(!key.valAsVariant().isValid());

        std::unique_ptr<ValKey> same(key.clone(false));
        std::unique_ptr<ValKey> fresh(key.clone(true));
        QCOMPARE(same->uid(), key.uid());
        QVERIFY(fresh->uid() != key.uid());
        QCOMPARE(static_cast<TagKey*>(fresh.get())->state(), key.state());
    }

    void tagListEdits()
    {
        QUndoStack stack;
        KelxData document(&stack);
        QSignalSpy refreshed(&document, &KelxData::refreshVariables);
        TagManager* tags = document.tagManager();

        // Tags draw their uids from this counter in the order they are added: walk gets firstUid,
        // run firstUid + 1, jump firstUid + 2. The refused second "run" draws none, so "Run" gets
        // firstUid + 3.
        const int firstUid = Tag::currentUniqueId;
        tags->addTag(QStringLiteral("walk"), &document);
        tags->addTag(QStringLiteral("run"), &document);
        tags->addTag(QStringLiteral("jump"), &document);
        // A name already in the list is refused without an undo step or a refresh. Names are
        // compared with case, so "Run" is a new tag, which makes four edits out of five calls.
        tags->addTag(QStringLiteral("run"), &document);
        tags->addTag(QStringLiteral("Run"), &document);
        QCOMPARE(names(*tags), QStringList({"walk", "run", "jump", "Run"}));
        QCOMPARE(tags->tagFromName(QStringLiteral("run")).uid(), firstUid + 1);
        QCOMPARE(stack.count(), 4);
        QCOMPARE(stack.text(0), QStringLiteral("tag list changed"));
        QCOMPARE(refreshed.count(), 4);

        const int run = firstUid + 1;
        // None of these four calls may record a step: the name is taken by another tag, the name
        // is the tag's own, or the uid is unknown.
        tags->renameTag(run, QStringLiteral("jump"), &document);
        tags->renameTag(run, QStringLiteral("run"), &document);
        tags->renameTag(-5, QStringLiteral("other"), &document);
        tags->removeTag(-5, &document);
        QCOMPARE(stack.count(), 4);
        tags->renameTag(run, QStringLiteral("sprint"), &document);
        tags->removeTag(run, &document);
        QCOMPARE(names(*tags), QStringList({"walk", "jump", "Run"}));
        QVERIFY(!tags->tagFromId(run).isValid());
        QCOMPARE(tags->tagIndexFromId(run), -1);

        // Each undo takes back one edit. The first puts the removed tag back at its old index 1,
        // still under the name "sprint"; the second brings back "run".
        stack.undo();
        QCOMPARE(tags->tagIndexFromId(run), 1);
        QCOMPARE(tags->tagFromId(run).name(), QStringLiteral("sprint"));
        stack.undo();
        QCOMPARE(tags->tagFromId(run).name(), QStringLiteral("run"));
        // Undo refreshes as well: four adds, one rename, one removal and two undos make 8.
        QCOMPARE(refreshed.count(), 8);

        // No tag in the list has the uid 12345, so the state names one tag only. An id without a
        // tag is passed over, and a request type of 3 yields an empty list.
        const TagState state({run, 12345});
        QCOMPARE(names(tags->getTags(&state, TagState::TAGS_IN_STATE)), QStringList({"run"}));
        QCOMPARE(names(tags->getTags(&state, TagState::AVAILABLE_TAGS)), QStringList({"walk", "jump", "Run"}));
        QCOMPARE(names(tags->getTags(&state, TagState::TagRequestType(3))), QStringList());
        QCOMPARE(tags->tagsNotInList({run, firstUid}), QVector<int>({firstUid + 2, firstUid + 3}));

        // Without a document overwriteTags changes nothing, whereas addTag still adds the tag but
        // records no step. The stack keeps its 6 steps, two of them undone; a push would have
        // dropped those two.
        tags->overwriteTags(nullptr, TagManager());
        QCOMPARE(tags->tagCount(), 4);
        tags->addTag(QStringLiteral("quiet"), nullptr);
        QCOMPARE(tags->tagCount(), 5);
        QCOMPARE(stack.count(), 6);
    }

    void documentWithoutUndoStack()
    {
        // This document has no undo stack, so the edit has to be applied directly and must still
        // send its refresh.
        KelxData clipboard;
        QSignalSpy refreshed(&clipboard, &KelxData::refreshVariables);
        clipboard.tagManager()->addTag(QStringLiteral("idle"), &clipboard);
        QCOMPARE(names(*clipboard.tagManager()), QStringList({"idle"}));
        QCOMPARE(refreshed.count(), 1);
    }

    void statesAskTheOpenProject()
    {
        // No project is open at this point, so the state has nowhere to look up its ids: the list
        // is empty and the index is -1.
        const TagState state({3000, 4000});
        QVERIFY(state.tagList(TagState::ALL_TAGS).isEmpty());
        QCOMPARE(state.tagIndexInManager(0), -1);

        KelvaneWindow window;
        KelxData document;
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &document;
        document.tagManager()->addTag(QStringLiteral("a"), nullptr);
        document.tagManager()->addTag(QStringLiteral("b"), nullptr);
        const int b = document.tagManager()->tagFromName(QStringLiteral("b")).uid();

        // Index 0 of the state is b, which stands at 1 in the manager. Index 1 exists in the state
        // but 4000 has no tag, and 2 and -1 lie outside the state; all three answer -1.
        const TagState holdsB({b, 4000});
        QCOMPARE(holdsB.tagIndexInManager(0), 1);
        QCOMPARE(holdsB.tagIndexInManager(1), -1);
        QCOMPARE(holdsB.tagIndexInManager(2), -1);
        QCOMPARE(holdsB.tagIndexInManager(-1), -1);
        QCOMPARE(names(holdsB.tagList(TagState::TAGS_IN_STATE)), QStringList({"b"}));
        QCOMPARE(names(TagState().tagList(TagState::TAGS_NOT_IN_STATE)), QStringList({"a", "b"}));

        ValueLineHolder holder;
        TagKey key;
        key.setTagState({b}, &holder);
        QCOMPARE(names(key.tagList()), QStringList({"b"}));
    }
};

QTEST_MAIN(TestTags)
#include "tst_tags.moc"
