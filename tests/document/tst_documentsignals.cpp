/*
 * Listens to the signals of a document while commands change it, and checks how often they come
 * and what state the model is in at that moment. Lambdas and signal spies are connected before the
 * push, and the counts are compared after push, undo and redo. Signals sent ahead of a change are
 * tested by reading the model inside the slot, when the timeline or entity must still be there.
 * The last test watches the registry that announces new documents.
 */
#include <QSignalSpy>
#include <QtTest>
#include <QUndoStack>

#include <memory>

#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/deletetimelinecommand.h"
#include "document/documentregistry.h"
#include "model/animation.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

// Commands tell the canvas what changed through their document's signals alone:
// these are what the editor's scene listens to.
class TestDocumentSignals : public QObject
{
    Q_OBJECT

private slots:
    void keyTransformAnnouncesItsTimelineAfterTheFirstRedo()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        TimelineKey* key = fixture.addKey(sprite, 0, transform(1, 2));
        QVector<Timeline*> changed;
        connect(&fixture.document, &KelxData::timelineItemChanged, this,
                [&](Timeline* timeline) { changed.append(timeline); });

        // The push runs the first redo, which must stay silent; the undo and the second redo then
        // announce the timeline once each, which makes 2.
        stack.push(new TimeKeyDisplayInfoChangeCommand(*key, transform(5, 6), true));
        QCOMPARE(changed.size(), 0);
        stack.undo();
        stack.redo();
        QCOMPARE(changed, QVector<Timeline*>(2, fixture.timelineOf(sprite)));
        COMPARE_TRANSFORM(key->displayInfo(), transform(5, 6));

        // With false as the last argument neither the push nor the undo announces anything, so the
        // count stays at 2.
        stack.push(new TimeKeyDisplayInfoChangeCommand(*key, transform(7, 8), false));
        stack.undo();
        QCOMPARE(changed.size(), 2);
    }

    // The scene drops a timeline's item while the timeline is still there, and sweeps after.
    void timelineComingAndGoingIsAnnouncedAroundTheChange()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        Animation* animation = fixture.animation;
        QVector<Animation*> appended;
        QVector<Animation*> removed;
        connect(&fixture.document, &KelxData::timelineAppended, this, [&](Animation* to) { appended.append(to); });
        connect(&fixture.document, &KelxData::timelineRemoved, this, [&](Animation* from) { removed.append(from); });
        // Tells three cases apart: -1 if the signal never came, -2 if it named another timeline,
        // otherwise the number of timelines at that moment.
        int countWhenAnnounced = -1;
        connect(&fixture.document, &KelxData::timelineAboutToBeRemoved, this,
                [&](Animation* from, Timeline* timeline) {
                    // On failure this leaves just the lambda, not the test; the count then stays
                    // at -1 and fails the comparison further down.
                    QCOMPARE(from, animation);
                    countWhenAnnounced = timeline->objectId() == sprite->id() ? from->timelineCount() : -2;
                });

        stack.push(new AppendObjectAsTimelineCommand(animation, sprite, nullptr));
        QCOMPARE(animation->timelineCount(), 1);
        QCOMPARE(appended, QVector<Animation*>{animation});

        stack.undo();
        // One timeline when announced and none after the undo, so the signal came before the
        // removal.
        QCOMPARE(countWhenAnnounced, 1);
        QCOMPARE(animation->timelineCount(), 0);
        QCOMPARE(removed, QVector<Animation*>{animation});
    }

    void deletedTimelineRebuildsTheInstanceBothWays()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addKey(sprite, 0);
        // The spies start after the fixture is filled, so signals from adding the key are not
        // counted.
        QSignalSpy reindexed(&fixture.document, &KelxData::timelinesReindexed);
        QSignalSpy rebuilt(&fixture.document, &KelxData::instanceStructureChanged);
        QSignalSpy posed(&fixture.document, &KelxData::sceneChanged);

        stack.push(new DeleteTimelineCommand(fixture.timelineOf(sprite)));
        QCOMPARE(fixture.animation->timelineCount(), 0);
        stack.undo();
        QCOMPARE(fixture.animation->timelineCount(), 1);
        // One for the push and one for the undo: unlike the transform command, this one announces
        // its first redo as well.
        QCOMPARE(reindexed.count(), 2);
        QCOMPARE(rebuilt.count(), 2);
        QCOMPARE(posed.count(), 2);
        // The first argument of the first sceneChanged, the one sent by the push.
        QCOMPARE(posed.at(0).at(0).toBool(), true);
    }

    void clearingAnnouncesWhileTheEntitiesAreThere()
    {
        ModelFixture fixture;
        // The fixture brings one entity of its own, so 1 means that it was still there, 0 that the
        // signal came too late and -1 that it did not come.
        int entitiesWhenAnnounced = -1;
        connect(&fixture.document, &KelxData::aboutToClear, this,
                [&]() { entitiesWhenAnnounced = fixture.document.entityCount(); });
        fixture.document.clear();
        QCOMPARE(entitiesWhenAnnounced, 1);
        QCOMPARE(fixture.document.entityCount(), 0);
    }

    void documentsAreAnnouncedAsTheyAreMade()
    {
        DocumentRegistry& registry = DocumentRegistry::instance();
        QVector<KelxData*> added;
        // Connected before the document is made, because the announcement comes while it is being
        // constructed.
        connect(&registry, &DocumentRegistry::documentAdded, this, [&](KelxData* document) { added.append(document); });
        auto document = std::make_unique<KelxData>();
        KelxData* made = document.get();
        // The document and its clipboard.
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(0), made);
        QVERIFY(registry.documents().contains(made));
        // From here on made is just an address to look for in the registry and must not be read
        // through.
        document.reset();
        QVERIFY(!registry.documents().contains(made));
    }
};

QTEST_MAIN(TestDocumentSignals)
#include "tst_documentsignals.moc"
