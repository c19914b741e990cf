/*
 * Checks the commands that copy one frame's drawing order or property values to other keys, and
 * that the canvas menus reach them. A test describes its frames as strings of sprite letters, lets
 * Frames build the document from them, selects a sprite at a time, runs one StatePropagation
 * function and reads the result back as strings or key values. The tests also look at the undo
 * stack: a copy is expected as a single named step, and undoing it has to bring the former state
 * back.
 */
#include <QtTest>

#include <QMenu>

#include "app/statepropagation.h"
#include "canvas/editorcontext.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/documentcanvas.h"
#include "support/editcanvas.h"
#include "support/fakeclock.h"

namespace {

// Sprites named by single letters; mainline keys at 0, 100, 200 ... with the
// given drawing orders, bottom first ("abc": a at the bottom).
struct Frames : DocumentCanvas
{
    // Key k lies at time k * 100, and a sprite gets a timeline key there with x = k * 10, but only
    // in the frames whose string holds its letter. With {"abc", "ac"}, b has a key at 0 and none
    // at 100.
    explicit Frames(const QStringList& orders) : DocumentCanvas(1000)
    {
        for (int k = 0; k < orders.size(); ++k) {
            MainlineKey* key = fixture.addMainlineKey(k * 100);
            for (QChar letter : orders.at(k)) {
                Object* object = sprite(letter);
                fixture.addRef(key, object);
                fixture.addKey(object, k * 100, transform(k * 10, 0));
            }
        }
    }
    // Finds the sprite or creates it on first use, so a letter repeated in several frames stands
    // for one object with several keys.
    Object* sprite(QChar letter)
    {
        Object* object = fixture.entity->objectFromName(letter);
        return object ? object : fixture.addObject(letter, SpriteObjectType);
    }
    // The reverse of the constructor: each mainline key becomes a string again, bottom object
    // first, so a result can be compared directly with the strings a test started from.
    QStringList orders() const
    {
        QStringList all;
        for (int k = 0; k < fixture.animation->mainlineKeyCount(); ++k) {
            MainlineKey* key = fixture.animation->mainlineKey(k);
            QString order;
            for (int i = 0; i < key->zRefCount(); ++i) {
                for (int o = 0; o < fixture.entity->objectCount(); ++o) {
                    // A drawing-order entry refers to its object by id, so the name has to be
                    // looked up in the entity.
                    if (fixture.entity->object(o)->id() == key->zRef(i)->objectId())
                        order += fixture.entity->object(o)->name();
                }
            }
            all << order;
        }
        return all;
    }
    // The first call has to show the canvas, which creates the instance the proxy is taken from;
    // later calls only move the time.
    void select(QChar letter, int time)
    {
        if (!instance)
            show(time);
        else
            setTime(time);
        // Cleared first, so that the copy functions find exactly one selected object.
        scene.clearSelection();
        instance->timelineProxy(sprite(letter))->setSelected(true);
    }
};

}

class TestStatePropagation : public QObject
{
    Q_OBJECT

private slots:
    // The relative copy keeps the object above its lower neighbour, else
    // below its upper one, else at its own position, in every frame.
    void relativeZOrder_data()
    {
        QTest::addColumn<QStringList>("orders");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");
        // In the first frame b lies above a. "bacd" without b is "acd", and b put back above a
        // gives "abcd"; in the same way "dcba" becomes "dcab".
        QTest::newRow("above the lower neighbour") << QStringList{"abcd", "cdab", "bacd", "dcba"} << "b"
                                                   << QStringList{"abcd", "cdab", "abcd", "dcab"};
        // a has nothing below it, so b above it is the guide: "cdba" becomes "cdab". "dca" holds
        // no b, so a goes to its own position, the bottom, giving "adc".
        QTest::newRow("bottom: below the upper neighbour, never on top")
            << QStringList{"abcd", "cdba", "cdab", "dca"} << "a" << QStringList{"abcd", "cdab", "cdab", "adc"};
        // In "bca" the two neighbours disagree: above a gives "cab", below c would leave "bca".
        // The lower one is followed.
        QTest::newRow("the lower neighbour wins") << QStringList{"abc", "cab", "bca"} << "b"
                                                  << QStringList{"abc", "cab", "cab"};
        // b is at index 1 in the first frame. "deb" has neither a nor c, so b moves to index 1 and
        // gives "dbe", while "bd" stays as it is.
        QTest::newRow("neither neighbour: own position") << QStringList{"abc", "db", "bd", "deb"} << "b"
                                                         << QStringList{"abc", "db", "bd", "dbe"};
        QTest::newRow("top object") << QStringList{"abc", "cab", "acb"} << "c" << QStringList{"abc", "abc", "abc"};
        // The copy moves an object within a frame but does not add it to one that lacks it.
        QTest::newRow("frame without the object") << QStringList{"abc", "ac"} << "b" << QStringList{"abc", "ac"};
    }
    void relativeZOrder()
    {
        QFETCH(QStringList, orders);
        QFETCH(QString, selected);
        QFETCH(QStringList, expected);
        Frames frames(orders);
        // Time 0 makes the first string the frame whose order is copied.
        frames.select(selected.at(0), 0);
        StatePropagation::copyRelativeZOrder(&frames.scene);
        QCOMPARE(frames.orders(), expected);
        QCOMPARE(frames.undoTexts(), QStringList{"Copy Selected Relative Z Order to All Frames"});
        // One undo has to restore every frame, so the copy must be a single step on the stack.
        frames.stack.undo();
        QCOMPARE(frames.orders(), orders);
    }

    // The absolute copy puts the object at the same position, on top where the frame holds fewer.
    void absoluteZOrder()
    {
        // c is at index 2. "cdba" without c is "dba", and c at index 2 gives "dbca"; "ca" leaves
        // just "a", so c goes on top; "bd" has no c and stays.
        const QStringList orders{"abcd", "cdba", "ca", "bd"};
        Frames frames(orders);
        frames.select('c', 0);
        StatePropagation::copyAbsoluteZOrder(&frames.scene);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(frames.orders(), (QStringList{"abcd", "dbca", "ac", "bd"}));
        QCOMPARE(frames.undoTexts(), QStringList{"Copy Selected Absolute Z Order to All Frames"});
        frames.stack.undo();
        QCOMPARE(frames.orders(), orders);
    }

    // Here the whole order of the current frame is copied, not the place of one object: time 100
    // is key 1, so its "cba" replaces the order in the others.
    void zOrderToOtherFrames()
    {
        Frames frames({"abc", "cba", "bac"});
        frames.select('a', 100);
        StatePropagation::copyZOrderToOtherFrames(&frames.scene);
        QCOMPARE(frames.orders(), (QStringList{"cba", "cba", "cba"}));
        QCOMPARE(frames.undoTexts(), QStringList{"z order copied from key 1 to all other keys"});
        frames.stack.undo();
        QCOMPARE(frames.orders(), (QStringList{"abc", "cba", "bac"}));
    }

    // The current, interpolated value goes into every key, both neighbours included.
    void propertyToAllKeys_data()
    {
        QTest::addColumn<int>("property");
        QTest::addColumn<QVector<double>>("values");
        // The keys hold x = 0, 10 and 20. At time 50, halfway between the first two, x is 5, and
        // that value goes into all three.
        QTest::newRow("x") << int(StatePropagation::X) << QVector<double>{5, 5, 5};
        QTest::newRow("y") << int(StatePropagation::Y) << QVector<double>{0, 0, 0};
    }
    void propertyToAllKeys()
    {
        QFETCH(int, property);
        QFETCH(QVector<double>, values);
        Frames frames({"a", "a", "a"});
        frames.select('a', 50);
        StatePropagation::copyPropertyToAllKeys(&frames.scene, StatePropagation::Property(property));
        Timeline* timeline = frames.fixture.timelineOf(frames.sprite('a'));
        QVector<double> xs;
        for (int i = 0; i < timeline->keyCount(); ++i)
            xs << (property == StatePropagation::X ? timeline->key(i)->displayInfo().x()
                                                   : timeline->key(i)->displayInfo().y());
        QCOMPARE(xs, values);
        QCOMPARE(frames.undoTexts(), QStringList{"Copy Selected Property to All Frames"});
    }

    // The change since the snapshot goes into every other key; it needs a key
    // exactly at the current time and at least two keys.
    void relativePaste_data()
    {
        QTest::addColumn<int>("pasteTime");
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("at a key") << 0 << 3 << true;
        // There is no key at 50, only at 0, 100 and 200, so the paste has to do nothing.
        QTest::newRow("between keys") << 50 << 3 << false;
        QTest::newRow("single key") << 0 << 1 << false;
    }
    void relativePaste()
    {
        QFETCH(int, pasteTime);
        QFETCH(int, keys);
        QFETCH(bool, pasted);
        Frames frames(QStringList(QVector<QString>(keys, "a").toList()));
        Timeline* timeline = frames.fixture.timelineOf(frames.sprite('a'));
        // The snapshot sees alpha 0 and scale 2 at the first key.
        DisplayInfo first = timeline->key(0)->displayInfo();
        first.setAlpha(0.0);
        first.setScaleX(2.0);
        // Written straight into the key, past the undo stack, and before the canvas is first
        // shown, so the snapshot sees these values.
        timeline->key(0)->displayInfo() = first;
        StatePropagation propagation;
        frames.select('a', pasteTime);
        propagation.snapshot(&frames.scene);
        // The user moves it by 5, turns it by 30, doubles its x scale and shows it half.
        DisplayInfo changed = first;
        changed.setX(first.x() + 5);
        changed.setAngle(30);
        changed.setScaleX(4.0);
        changed.setAlpha(0.5);
        frames.stack.push(new TimeKeyDisplayInfoChangeCommand(*timeline->key(0), changed, false));
        frames.setTime(pasteTime);
        // Drops the step for the user's change, so that the count below covers the paste alone.
        frames.stack.clear();
        propagation.pasteRelativeDifference(&frames.scene);

        QCOMPARE(frames.stack.count(), pasted ? 1 : 0);
        if (!pasted)
            return;
        QCOMPARE(frames.undoTexts(), QStringList{"Snapshot relative paste to all keys on a"});
        // The current key already holds the change and must not get it twice, which would make x
        // 10.
        QCOMPARE(timeline->key(0)->displayInfo().x(), 5.0);
        // Key i started at x = i * 10, so with the move of 5 key 1 ends at 15 and key 2 at 25. The
        // x scale went from 2 to 4, a doubling, and the others end at 2.
        for (int i = 1; i < keys; ++i) {
            const DisplayInfo& info = timeline->key(i)->displayInfo();
            QCOMPARE(info.x(), i * 10 + 5.0);
            QCOMPARE(info.angle(), 30.0);
            QCOMPARE(info.scaleX(), 2.0);
            QCOMPARE(info.alpha(), 1.0);
        }
        frames.stack.undo();
        QCOMPARE(timeline->key(1)->displayInfo().x(), 10.0);
    }

    // The property entries of the canvas menu and of an object's menu reach
    // the main window even when the canvas is not inside it.
    void contextMenusReachTheMainWindow_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("menuName");
        // This point lies well away from the sprite placed at (-100, -100); the one in the next
        // row is 12 and 4 units from it and hits it.
        QTest::newRow("canvas menu") << QPointF(0, 100) << QString();
        QTest::newRow("object menu") << QPointF(-112, -96) << "objectContextMenu";
    }
    void contextMenusReachTheMainWindow()
    {
        QFETCH(QPointF, at);
        QFETCH(QString, menuName);
        FakeClock clock;
        EditCanvas canvas;
        canvas.view.scene()->setUndoStack(&canvas.stack);
        KelvaneWindow window;
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &canvas.fixture.document;
        EditorContext::mainScene = canvas.scene();
        struct Reset
        {
            // Runs on an early return from a failed check as well, and before canvas and window
            // are destroyed, as reset is declared after them. The static pointers therefore do not
            // outlive the objects they point to.
            ~Reset()
            {
                KelvaneWindow::kelx = nullptr;
                EditorContext::mainWindow = nullptr;
            }
        } reset;
        Object* a = canvas.addSprite(QStringLiteral("a"), QPointF(-100, -100));
        canvas.fixture.addRef(canvas.mainlineKey(500), a);
        // The second key has x = 70, different from the -100 at time 0, so that the copy shows in
        // the result.
        canvas.fixture.addKey(a, 500, transform(70, 0));
        canvas.show(0);
        canvas.item(a)->setSelected(true);

        canvas.press(at, Qt::RightButton);
        canvas.release(at, Qt::RightButton);
        QMenu* menu = nullptr;
        // A context menu is a window of its own, so it is looked for among the top-level widgets,
        // not among the canvas's children.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (QMenu* shown = qobject_cast<QMenu*>(widget); shown && shown->isVisible())
                menu = shown;
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), menuName);
        QMenu* properties = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Copy Selected Item Property To All Frames..."))
                properties = action->menu();
        QVERIFY(properties);
        QAction* x = properties->actions().value(0);
        QCOMPARE(x->text(), QStringLiteral("x"));
        menu->hide();
        // Triggering the action directly works with the menu already hidden.
        x->trigger();

        QCOMPARE(canvas.steps(), QStringList{"Copy Selected Property to All Frames"});
        // The key at 500 now has the x the sprite has at the current time 0.
        QCOMPARE(canvas.keyPos(a, 500).x(), -100.0);
    }
};

QTEST_MAIN(TestStatePropagation)
#include "tst_statepropagation.moc"
