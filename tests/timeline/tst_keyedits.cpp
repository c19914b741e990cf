/*
 * Each case builds an animation in a TimelineEditor fixture, shows it, and acts on it through the
 * dock's own views: keys are clicked by a "row:time" name, dragged by a distance worked out from
 * times, or deleted, copied and stretched. Results are read back from the model as plain strings
 * and compared before, after, and in many cases after undo and redo. Lines supplies the variable
 * and tag keys, showLines() opens their rows, and keyItem() and selectedKeys() translate between
 * names and scene items. The order matters: the model is filled first, then the editor is shown,
 * then rows are expanded, since a key can be clicked once it has an item.
 */
#include <QtTest>

#include <memory>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include "canvas/objectgraphicsproxy.h"
#include "document/copy.h"
#include "model/entity.h"
#include "model/object.h"
#include "support/scriptedprompts.h"
#include "timeline/animmainlinegraphicsproxy.h"
#include "timeline/animtimelinegraphicsproxy.h"
#include "timeline/keyclustergraphicslineproxy.h"
#include "timeline/mainlineview.h"
#include "timelineeditor.h"
#include "variables/floatkey.h"
#include "variables/tagkey.h"
#include "variables/tagmanager.h"
#include "variables/valinfocollection.h"
#include "variables/valline.h"
#include "variables/valuelineholder.h"

// Key drags, deletions, Select All and stretches through the dock's views,
// checked by the keys that remain, the undo steps and the key selection.
namespace {

// Float variables f and g of the animation (no object) or of an object's timeline.
struct Lines
{
    // Keeps the object's id, not its timeline, with -1 standing for the animation itself. An
    // object must already have its timeline here, which is why the tests key it before they build
    // Lines.
    Lines(TimelineEditor& editor, Object* object) : editor(editor), objectId(object ? object->id() : -1)
    {
        ValInfoCollection* definitions =
            object ? object->variableDefinitions() : editor.fixture.entity->variableDefinitions();
        // The setup leaves no undo step behind, so a test can compare the whole undo list with the
        // one step it expects.
        definitions->addValInfoWithoutUndo(QStringLiteral("f"), 0.0, VAR_FLOAT, -1);
        definitions->addValInfoWithoutUndo(QStringLiteral("g"), 0.0, VAR_FLOAT, -1);
        // A line is addressed by its type and the id of its definition, so the ids can be read
        // once both names are defined.
        f = LineId(VAR_FLOAT, definitions->idFromName(QStringLiteral("f")));
        g = LineId(VAR_FLOAT, definitions->idFromName(QStringLiteral("g")));
        // The definitions sit on the entity or the object, but the keys go to the animation or the
        // timeline. This call connects the two and has to come after the definitions and before
        // key().
        if (object)
            ValueLineHolder::setValsToOwnerDefinitions(editor.fixture.timelineOf(object));
        else
            ValueLineHolder::setValsToOwnerDefinitions(editor.fixture.animation);
    }

    // Found afresh: an undoable change of the animation rebuilds its timelines.
    ValueLineHolder* holder() const
    {
        Animation* animation = editor.fixture.animation;
        if (objectId < 0)
            return animation->valueLines();
        Timeline* timeline = animation->timelineFromObjectId(objectId);
        // Null when the object has no timeline at the moment. keys() and tagTimes() then report an
        // empty list, while key() and tag() need a holder to exist.
        return timeline ? timeline->valueLines() : nullptr;
    }
    // Keys at the times, valued 1, 2, 3... in order.
    void key(const LineId& line, const QVector<int>& times)
    {
        // The value records the starting position of the key: {200, 500} becomes 200=1 and 500=2.
        // If 500=2 is what remains, it was the first key that went, and a moved key can be told
        // from its neighbour.
        for (int i = 0; i < times.size(); ++i) {
            FloatKey value(i + 1);
            value.setTime(times.at(i), holder());
            holder()->setKey(line, &value, editor.fixture.animation->length());
        }
    }
    // A key of the named tag on the owner's tag line.
    void tag(const QString& name, int time)
    {
        TagManager* tags = editor.fixture.document.tagManager();
        // The tag has to be known to the document first, because the key stores the tag's uid and
        // not its name.
        tags->addTag(name, nullptr);
        TagKey key;
        key.setTime(time, holder());
        key.setTagState({tags->tagFromName(name).uid()}, holder());
        holder()->setKey(LineId(holder()->tagLine), &key, editor.fixture.animation->length());
    }
    QVector<int> tagTimes() const
    {
        // A missing holder, a missing line and a line without keys all come out as an empty list,
        // so a comparison with an empty vector covers each of them.
        QVector<int> times;
        const ValLine* tags = holder() ? holder()->line(LineId(holder()->tagLine)) : nullptr;
        for (int k = 0; tags && k < tags->keyCount(); ++k)
            times << tags->valKey(k)->time();
        return times;
    }
    // "time=value" of each key.
    QStringList keys(const LineId& line) const
    {
        // The form the expected columns use, such as 200=1. A line whose last key was deleted
        // gives an empty list, as does a line that is not there.
        QStringList found;
        const ValLine* values = holder() ? holder()->line(line) : nullptr;
        for (int k = 0; values && k < values->keyCount(); ++k)
            found << QString::number(values->valKey(k)->time()) + "=" + values->valKey(k)->valAsVariant().toString();
        return found;
    }

    // A reference, so the editor has to outlive this struct. The tests declare the editor first,
    // which destroys it last.
    TimelineEditor& editor;
    int objectId;
    LineId f;
    LineId g;
};

// Expands the rows down to the value lines of the object (the animation's without one).
void showLines(TimelineEditor& editor, const QString& objectName = QString())
{
    TimelineView* view = editor.view();
    AnimMainlineGraphicsProxy& root = view->rootRow;
    // Looks the row up by its label at each call, so no row pointer is kept across the refresh
    // below. The name has to be the label of an existing row, as the result is used without a
    // check.
    const auto objectRow = [&]() -> AnimTimelineGraphicsProxy* {
        for (int i = 0; i < root.timelineRowCount(); ++i)
            if (root.timelineRow(i)->label() == objectName)
                return root.timelineRow(i);
        return nullptr;
    };
    if (!objectName.isEmpty()) {
        // Two levels are opened in turn: the object's own row, then the row that holds its value
        // lines. The refresh between them lets the view take up the first before the second is
        // touched.
        objectRow()->setChildrenExpanded(true);
        view->refreshToEntityInstance();
        objectRow()->metaData()->setChildrenExpanded(true);
    } else {
        root.metaData()->setChildrenExpanded(true);
    }
    view->refreshToEntityInstance();
}

QString rowName(TimelineView* view, TimelineKeyGraphicsProxy* item)
{
    // The mainline is recognised by the address of the root row, so its name does not depend on a
    // label. An item without a row gets an empty name.
    if (item->row == &view->rootRow)
        return QStringLiteral("main");
    return item->row ? item->row->label() : QString();
}

// The key item named "row:time" ("main" for the mainline).
TimelineKeyGraphicsProxy* keyItem(TimelineView* view, const QString& name)
{
    for (QGraphicsItem* item : view->scene()->items()) {
        // The scene holds other items too, and the static cast below is valid for key items alone.
        if (item->type() != TimelineKeyGraphicsProxy::Type)
            continue;
        TimelineKeyGraphicsProxy* key = static_cast<TimelineKeyGraphicsProxy*>(item);
        // Example: the item of variable f at 100 matches "f:100". If two items had the same row
        // label and time, the first one the scene lists would be returned.
        if (rowName(view, key) + ":" + QString::number(key->originalTime()) == name)
            return key;
    }
    // Null also covers a key that exists in the model but has no item yet, which
    // lineDragWithLinesFarBelow() relies on.
    return nullptr;
}

QStringList selectedKeys(TimelineView* view)
{
    QStringList names;
    for (QGraphicsItem* item : view->scene()->selectedItems())
        if (item->type() == TimelineKeyGraphicsProxy::Type)
            names << rowName(view, static_cast<TimelineKeyGraphicsProxy*>(item)) + ":"
                         + QString::number(static_cast<TimelineKeyGraphicsProxy*>(item)->originalTime());
    // The scene gives its selected items in no particular order, so the names are sorted to be
    // comparable. The order is that of strings: "f:500" comes before "main:500", and expected
    // lists must be sorted the same way.
    names.sort();
    return names;
}

// Mainline items are taken in the ruler, the others in the rows.
QGraphicsView* viewOf(TimelineEditor& editor, TimelineKeyGraphicsProxy* item)
{
    if (item->row == &editor.view()->rootRow)
        return editor.dock->mainlineView;
    return editor.view();
}

// Clicks the keys in order, the first alone, the others with Ctrl.
bool clickKeys(TimelineEditor& editor, const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        // Found by name just before its click, so no item pointer is held over the click before. A
        // missing item ends the run with false, and the keys clicked so far stay clicked.
        TimelineKeyGraphicsProxy* item = keyItem(editor.view(), names.at(i));
        if (!item)
            return false;
        QGraphicsView* view = viewOf(editor, item);
        // Must come before the position is mapped: scrolling changes where the item lies in the
        // viewport, and a click outside the visible part would miss it.
        view->ensureVisible(item, 0, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          view->mapFromScene(item->sceneBoundingRect().center()));
    }
    return true;
}

// Strings instead of numbers, so that drags() can compare mainline, timeline and variable keys
// through one list type.
QStringList mainlineKeys(Animation* animation)
{
    QStringList times;
    for (int time : mainlineTimes(animation))
        times << QString::number(time);
    return times;
}

// "time=x" of each key of the object's timeline.
QStringList timelineKeys(Animation* animation, Object* object)
{
    // The x position plays the part the value has on a variable line: drags() places key i at x =
    // i + 1, so both kinds share expected lists such as 200=1.
    QStringList keys;
    Timeline* timeline = animation->timelineFromObjectId(object->id());
    for (int k = 0; timeline && k < timeline->keyCount(); ++k)
        keys << QString::number(timeline->key(k)->time(true)) + "="
                    + QString::number(timeline->key(k)->displayInfo().x());
    return keys;
}

// Which kind of key a row of drags() sets up, clicks and reads back.
enum Owner { AnimationLine, ObjectLine, ObjectTimeline, Mainline };

} // namespace

// Lets the enum be a test data column. It stands outside the unnamed namespace because the macro
// specialises a Qt template, which has to happen at global scope.
Q_DECLARE_METATYPE(Owner)

class TestKeyEdits : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well as each plain test. The snapping switch drags() sets is
    // shared by the whole program and would otherwise carry over to the next case.
    void init() { resetTimelineSettings(); }

    // A drag moves the selected keys of a row together; a key is refused
    // only where a key of its own line stays.
    void drags_data()
    {
        // The values of a row below are matched to these columns by position and must have exactly
        // these types. Times and "by" are in the animation's time units; "steps" is handed on to
        // the drag, 1 in the refused rows and 4 in the others.
        QTest::addColumn<Owner>("owner");
        QTest::addColumn<QVector<int> >("times");
        QTest::addColumn<QVector<int> >("selected");
        QTest::addColumn<int>("by");
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("expected");

        // 100 + 200 = 300, where key 2 stays. The expected list equals the starting one, and
        // drags() concludes from this that no undo step may appear.
        QTest::newRow("line key onto its neighbour is refused")
            << AnimationLine << QVector<int>{100, 300} << QVector<int>{100} << 200 << false << 1
            << QStringList{"100=1", "300=2"};
        QTest::newRow("line key between its neighbours")
            << AnimationLine << QVector<int>{100, 300} << QVector<int>{100} << 100 << false << 4
            << QStringList{"200=1", "300=2"};
        // The object's timeline has a key at 200, set in drags(), and the variable key goes from
        // 100 to that same time. The two are on different lines, so neither blocks the other.
        QTest::newRow("object line key onto a time its object keys")
            << ObjectLine << QVector<int>{100} << QVector<int>{100} << 100 << false << 4 << QStringList{"200=1"};
        QTest::newRow("object line key onto its neighbour is refused")
            << ObjectLine << QVector<int>{100, 300} << QVector<int>{100} << 200 << false << 1
            << QStringList{"100=1", "300=2"};
        // Keys 1 and 2 land on 200 and 300, which were taken before the drag. Their holders move
        // too, so these times count as free.
        QTest::newRow("line block +100")
            << AnimationLine << QVector<int>{100, 200, 300} << QVector<int>{100, 200, 300} << 100 << false << 4
            << QStringList{"200=1", "300=2", "400=3"};
        // The snapping interval is 100 and the targets are multiples of it, so the result must
        // equal that of the row without snapping.
        QTest::newRow("line block +100 snapped")
            << AnimationLine << QVector<int>{100, 200, 300} << QVector<int>{100, 200, 300} << 100 << true << 4
            << QStringList{"200=1", "300=2", "400=3"};
        // Key 1 would land on 300, which is free, but key 2 would land on 400, where key 3 stays.
        // One blocked key holds back the whole block.
        QTest::newRow("line block onto a key that stays is refused")
            << AnimationLine << QVector<int>{100, 200, 400} << QVector<int>{100, 200} << 200 << false << 1
            << QStringList{"100=1", "200=2", "400=3"};
        QTest::newRow("timeline block +100")
            << ObjectTimeline << QVector<int>{100, 200, 300} << QVector<int>{100, 200, 300} << 100 << false << 4
            << QStringList{"200=1", "300=2", "400=3"};
        QTest::newRow("timeline block +100 snapped")
            << ObjectTimeline << QVector<int>{100, 200, 300} << QVector<int>{100, 200, 300} << 100 << true << 4
            << QStringList{"200=1", "300=2", "400=3"};
        // The mainline has no refusal: 100 goes to 300 and one key is left there. Only times are
        // compared, so the list holds no values.
        QTest::newRow("mainline key dropped on another replaces it")
            << Mainline << QVector<int>{100, 300} << QVector<int>{100} << 200 << false << 4 << QStringList{"300"};
    }
    void drags()
    {
        QFETCH(Owner, owner);
        QFETCH(QVector<int>, times);
        QFETCH(QVector<int>, selected);
        QFETCH(int, by);
        QFETCH(bool, snapping);
        QFETCH(int, steps);
        QFETCH(QStringList, expected);

        TimelineEditor editor;
        editor.fixture.animation->setSnappingInterval(100);
        Object* a = editor.fixture.addObject(QStringLiteral("a"), SpriteObjectType);
        // Stays null for timeline and mainline rows, and the keys lambda below uses that to choose
        // what to read.
        std::unique_ptr<Lines> lines;
        QString row;
        if (owner == AnimationLine || owner == ObjectLine) {
            // Gives the object its timeline before Lines asks for it, and puts a key on the time
            // that the object row of this case drags onto.
            if (owner == ObjectLine)
                editor.fixture.addKey(a, 200);
            lines.reset(new Lines(editor, owner == ObjectLine ? a : nullptr));
            lines->key(lines->f, times);
            row = QStringLiteral("f");
        } else if (owner == ObjectTimeline) {
            for (int i = 0; i < times.size(); ++i)
                editor.fixture.addKey(a, times.at(i), transform(i + 1, 0));
            row = QStringLiteral("a");
        } else {
            for (int time : times) {
                editor.fixture.addRef(editor.fixture.addMainlineKey(time), a);
                editor.fixture.addKey(a, time);
            }
            row = QStringLiteral("main");
        }
        // Reads the model anew at each call, so the same lambda serves before the drag, after it,
        // and after undo and redo.
        const auto keys = [&]() {
            if (lines)
                return lines->keys(lines->f);
            if (owner == ObjectTimeline)
                return timelineKeys(editor.fixture.animation, a);
            return mainlineKeys(editor.fixture.animation);
        };
        const QStringList before = keys();
        editor.show(0);
        if (owner == AnimationLine)
            showLines(editor);
        else if (owner == ObjectLine)
            showLines(editor, QStringLiteral("a"));
        KelvaneSettings::snappingEnabled = snapping;
        editor.view()->refreshToEntityInstance();

        QStringList names;
        for (int time : selected)
            names << row + ":" + QString::number(time);
        QVERIFY(clickKeys(editor, names));
        // A mainline click can spread the selection to keys in the rows, so the count would not
        // have to match the names there.
        if (owner != Mainline)
            QCOMPARE(selectedKeys(editor.view()).size(), names.size());
        TimelineKeyGraphicsProxy* grabbed = keyItem(editor.view(), names.last());
        QGraphicsView* view = viewOf(editor, grabbed);
        const QPointF grip = grabbed->scenePos() + QPointF(2, -10);
        // A difference of two x positions, so it holds at the current zoom and keeps the grip's
        // offset from the key. For 100 moved by 200 it is x(300) - x(100).
        const double step = editor.view()->xFromTime(selected.last() + by) - editor.view()->xFromTime(selected.last());
        dragInView(view, grip, grip + QPointF(step, 0), steps);

        QCOMPARE(keys(), expected);
        const bool moved = expected != before;
        // A block of three keys must also give a single step, so one undo restores them together.
        QCOMPARE(editor.undoTexts(), moved ? QStringList{"keys moved"} : QStringList());
        if (moved) {
            editor.stack.undo();
            QCOMPARE(keys(), before);
            editor.stack.redo();
            QCOMPARE(keys(), expected);
        }
    }

    // Delete takes exactly the selected keys; undo brings them back selected.
    void deletes_data()
    {
        // An empty object name puts the variables on the animation, "a" puts them on that object.
        // The three "after" columns for variables and tags list what has to be left on lines that
        // share the time 500.
        QTest::addColumn<QString>("object");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("fAfter");
        QTest::addColumn<QStringList>("gAfter");
        QTest::addColumn<QVector<int> >("tagsAfter");
        QTest::addColumn<QStringList>("mainlineAfter");
        QTest::addColumn<QString>("text");

        QTest::newRow("one variable key") << QString() << QStringList{"f:500"} << QStringList{"200=1"}
                                          << QStringList{"500=1"} << QVector<int>{500} << QStringList{"0", "500"}
                                          << "key deleted";
        QTest::newRow("one object variable key") << "a" << QStringList{"f:500"} << QStringList{"200=1"}
                                                 << QStringList{"500=1"} << QVector<int>{500}
                                                 << QStringList{"0", "500"} << "key deleted";
        // Deleting the mainline key at 500 leaves the variable g and the tag at 500 alone:
        // mainline and value lines are deleted by selection, not by time. The step's text counts
        // both kinds together.
        QTest::newRow("mainline key and one of two variable keys")
            << "a" << QStringList{"main:500", "f:500"} << QStringList{"200=1"} << QStringList{"500=1"}
            << QVector<int>{500} << QStringList{"0"} << "2keys deleted";
        // The key left on f still has the value 2, which shows that the one at 200 was taken. Line
        // g loses its single key and reads as empty.
        QTest::newRow("two variable keys of two lines")
            << QString() << QStringList{"f:200", "g:500"} << QStringList{"500=2"} << QStringList()
            << QVector<int>{500} << QStringList{"0", "500"} << "2keys deleted";
        QTest::newRow("one tag key") << "a" << QStringList{"tags:500"} << QStringList{"200=1", "500=2"}
                                     << QStringList{"500=1"} << QVector<int>() << QStringList{"0", "500"}
                                     << "key deleted";
    }
    void deletes()
    {
        QFETCH(QString, object);
        QFETCH(QStringList, selection);
        QFETCH(QStringList, fAfter);
        QFETCH(QStringList, gAfter);
        QFETCH(QVector<int>, tagsAfter);
        QFETCH(QStringList, mainlineAfter);
        QFETCH(QString, text);

        TimelineEditor editor;
        Object* a = editor.fixture.addObject(QStringLiteral("a"), SpriteObjectType);
        // The object is keyed at 0 only: the mainline key at 500 spreads to none of its rows.
        editor.fixture.addRef(editor.fixture.addMainlineKey(0), a);
        editor.fixture.addKey(a, 0);
        editor.fixture.addMainlineKey(500);
        Lines lines(editor, object.isEmpty() ? nullptr : a);
        lines.key(lines.f, {200, 500});
        lines.key(lines.g, {500});
        lines.tag(QStringLiteral("happy"), 500);
        const QStringList f = lines.keys(lines.f);
        const QStringList g = lines.keys(lines.g);
        editor.show(0);
        showLines(editor, object);
        QVERIFY(clickKeys(editor, selection));
        // Selections are written in click order, so {"main:500", "f:500"} has to be sorted before
        // it can match selectedKeys().
        QStringList sorted = selection;
        sorted.sort();
        QCOMPARE(selectedKeys(editor.view()), sorted);

        // What the window's Delete does with the rows focused (the key itself: tst_kelvanewindow).
        editor.view()->deleteSelectedItems();
        QCOMPARE(editor.undoTexts(), QStringList{text});
        QCOMPARE(lines.keys(lines.f), fAfter);
        QCOMPARE(lines.keys(lines.g), gAfter);
        QCOMPARE(lines.tagTimes(), tagsAfter);
        QCOMPARE(mainlineKeys(editor.fixture.animation), mainlineAfter);

        editor.stack.undo();
        QCOMPARE(lines.keys(lines.f), f);
        QCOMPARE(lines.keys(lines.g), g);
        QCOMPARE(lines.tagTimes(), QVector<int>{500});
        QCOMPARE(mainlineKeys(editor.fixture.animation), QStringList({"0", "500"}));
        QCOMPARE(selectedKeys(editor.view()), sorted);
        editor.stack.redo();
        QCOMPARE(lines.keys(lines.f), fAfter);
        QCOMPARE(lines.keys(lines.g), gAfter);
        QCOMPARE(lines.tagTimes(), tagsAfter);
    }

    // A key its mainline key needs stays on Delete, and no empty step reports it deleted.
    void neededKeyStaysWithoutAStep()
    {
        TimelineEditor editor;
        Object* a = editor.fixture.addObject(QStringLiteral("a"), SpriteObjectType);
        Object* b = editor.fixture.addObject(QStringLiteral("b"), SpriteObjectType);
        MainlineKey* zero = editor.fixture.addMainlineKey(0);
        editor.fixture.addRef(zero, a);
        editor.fixture.addRef(zero, b);
        editor.fixture.addKey(a, 0);
        editor.fixture.addKey(b, 0);
        // Object b is keyed again here and a is not, so the key of a at 0 is its only one, and the
        // mainline key at 0 refers to it.
        editor.fixture.addRef(editor.fixture.addMainlineKey(300), b);
        editor.fixture.addKey(b, 300);
        editor.show(0);
        QVERIFY(clickKeys(editor, {"a:0"}));
        editor.view()->deleteSelectedItems();
        // Checked together with the key count below: the refusal must show both in the model and
        // in the undo list.
        QCOMPARE(editor.undoTexts(), QStringList());
        Timeline* timeline = editor.fixture.animation->timelineFromObjectId(a->id());
        QVERIFY(timeline);
        QCOMPARE(timeline->keyCount(), 1);
    }

    // A variable key dragged and the drag undone comes back selected at its old time.
    void undoneLineDragKeepsTheSelection()
    {
        TimelineEditor editor;
        Lines lines(editor, nullptr);
        lines.key(lines.f, {100, 300});
        editor.show(0);
        showLines(editor);
        QVERIFY(clickKeys(editor, {"f:100"}));
        TimelineKeyGraphicsProxy* item = keyItem(editor.view(), "f:100");
        const QPointF grip = item->scenePos() + QPointF(2, -10);
        dragInView(editor.view(), grip, grip + QPointF(editor.view()->xFromTime(200) - editor.view()->xFromTime(100), 0));
        QCOMPARE(lines.keys(lines.f), QStringList({"200=1", "300=2"}));
        QCOMPARE(selectedKeys(editor.view()), QStringList{"f:200"});
        editor.stack.undo();
        QCOMPARE(selectedKeys(editor.view()), QStringList{"f:100"});
        editor.stack.redo();
        QCOMPARE(selectedKeys(editor.view()), QStringList{"f:200"});
    }

    // A key dragged on a value line while the lines far below wait for their key items: it
    // moves, and the far lines keep their keys.
    void lineDragWithLinesFarBelow()
    {
        TimelineEditor editor;
        Lines lines(editor, nullptr);
        ValInfoCollection* definitions = editor.fixture.entity->variableDefinitions();
        // Sixty more rows below f and g push v59 well out of the part of the view that is shown.
        for (int i = 0; i < 60; ++i)
            definitions->addValInfoWithoutUndo(QStringLiteral("v%1").arg(i), 0.0, VAR_FLOAT, -1);
        // Repeated because these definitions were added after the Lines constructor made its own
        // call.
        ValueLineHolder::setValsToOwnerDefinitions(editor.fixture.animation);
        lines.key(lines.f, {100, 300});
        const LineId last(VAR_FLOAT, definitions->idFromName(QStringLiteral("v59")));
        lines.key(last, {100, 500});
        editor.show(0);
        showLines(editor);
        QVERIFY(keyItem(editor.view(), "f:100"));
        // Guards the premise of the test: if v59 already had its items, the drag would no longer
        // run while far lines are waiting for theirs.
        QVERIFY(!keyItem(editor.view(), "v59:500"));

        QVERIFY(clickKeys(editor, {"f:100"}));
        TimelineKeyGraphicsProxy* item = keyItem(editor.view(), "f:100");
        const QPointF grip = item->scenePos() + QPointF(2, -10);
        dragInView(editor.view(), grip, grip + QPointF(editor.view()->xFromTime(200) - editor.view()->xFromTime(100), 0));
        QCOMPARE(lines.keys(lines.f), QStringList({"200=1", "300=2"}));
        QCOMPARE(lines.keys(last), QStringList({"100=1", "500=2"}));
        QCOMPARE(editor.undoTexts(), QStringList{"keys moved"});
        editor.stack.undo();
        QCOMPARE(lines.keys(lines.f), QStringList({"100=1", "300=2"}));
        QCOMPARE(lines.keys(last), QStringList({"100=1", "500=2"}));
    }

    // Select All takes every key item shown, spread rows included.
    void selectAllTakesEveryShownKey()
    {
        TimelineEditor editor;
        Object* a = editor.addKeyedObject(QStringLiteral("a"), {0, 300, 600});
        editor.fixture.addKey(a, 800);
        Lines lines(editor, nullptr);
        lines.key(lines.f, {100, 300});
        editor.show(0);
        showLines(editor);
        editor.view()->selectAll();
        int shown = 0;
        for (QGraphicsItem* item : editor.view()->scene()->items())
            if (item->type() == TimelineKeyGraphicsProxy::Type && item->isVisible())
                ++shown;
        // Three mainline keys, four keys of the object and two of f make at least 9. It is a lower
        // bound, since spread rows may show further items; the exact comparison is the next one.
        QVERIFY(shown >= 3 + 4 + 2);
        QCOMPARE(selectedKeys(editor.view()).size(), shown);
        QVERIFY(editor.stack.count() == 0);
    }

    // Copy from the canvas takes the canvas selection, not the keys.
    void copyFromTheCanvas()
    {
        TimelineEditor editor;
        Object* a = editor.addKeyedObject(QStringLiteral("a"), {0, 500});
        editor.show(0);
        Copy* clipboard = qobject_cast<Copy*>(editor.fixture.document.clipboard);
        QVERIFY(clipboard);
        QVERIFY(clickKeys(editor, {"a:500"}));
        editor.view()->copyKeys(false);
        QCOMPARE(clipboard->copyType(), 1);
        editor.scene.timelineProxy(editor.fixture.timelineOf(a), nullptr)->setSelected(true);
        // The keys are still selected at this point, so the canvas copy below follows from the
        // argument true and not from an empty key selection.
        QVERIFY(!editor.view()->scene()->selectedItems().isEmpty());
        editor.view()->copyKeys(true);
        QCOMPARE(clipboard->copyType(), 0);
        QCOMPARE(editor.stack.count(), 0);
    }

    // The dock's length editor: a refused stretch changes nothing and says
    // why; an allowed one keeps the variable keys past the new end, also
    // through the next, unrelated drag.
    void stretches_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("mainline");
        QTest::addColumn<int>("warnings");
        // Times scale by new length / 1000. With length 1, 400 becomes 0.4 and falls on 0, where
        // the first key already is. With 500 it becomes 200, and with 2000 it becomes 800.
        QTest::newRow("refused: two keys onto one time") << 1 << QStringList{"0", "400", "1000"} << 1;
        QTest::newRow("allowed, shorter") << 500 << QStringList{"0", "200", "500"} << 0;
        QTest::newRow("allowed, longer") << 2000 << QStringList{"0", "800", "2000"} << 0;
    }
    void stretches()
    {
        QFETCH(int, length);
        QFETCH(QStringList, mainline);
        QFETCH(int, warnings);
        ScriptedPrompts prompts;
        TimelineEditor editor;
        editor.addKeyedObject(QStringLiteral("a"), {0, 400, 1000});
        Lines lines(editor, nullptr);
        // The key at 900 lies past the end once the length is 500, which is the case the variable
        // checks are about.
        lines.key(lines.f, {100, 900});
        editor.show(0);
        TimelineDockWidget* dock = editor.dock;
        QTest::mouseClick(dock->animLengthButton, Qt::LeftButton);
        dock->animLengthSpinBox->setValue(length);
        dock->stretchKeysCheckBox->setChecked(true);
        QTest::mouseClick(dock->applyLengthButton, Qt::LeftButton);

        QCOMPARE(prompts.warnings.size(), warnings);
        // The warning count doubles as the sign of a refusal: 1 means the old length of 1000 and
        // no undo step, 0 means the new length and one step.
        QCOMPARE(editor.fixture.animation->length(), warnings ? 1000 : length);
        QCOMPARE(editor.stack.count(), warnings ? 0 : 1);
        QCOMPARE(mainlineKeys(editor.fixture.animation), mainline);
        // Variable keys keep their times, past the new end too.
        QCOMPARE(lines.keys(lines.f), QStringList({"100=1", "900=2"}));

        // An unrelated drag rewrites the lines and keeps them.
        TimelineKeyGraphicsProxy* item = keyItem(editor.view(), QStringLiteral("main:") + mainline.at(1));
        // The middle mainline key, named by its time after the stretch: 400, 200 or 800, depending
        // on the row.
        QVERIFY(item);
        const QPointF grip = item->scenePos() + QPointF(2, -10);
        const int from = mainline.at(1).toInt();
        dragInView(dock->mainlineView, grip, grip + QPointF(editor.view()->xFromTime(from + 50) - editor.view()->xFromTime(from), 0));
        // The last text is compared because an accepted stretch has already put its own step
        // before this one.
        QCOMPARE(editor.undoTexts().last(), QStringLiteral("keys moved"));
        QCOMPARE(lines.keys(lines.f), QStringList({"100=1", "900=2"}));
    }
};

// Supplies a main() with the application object that widgets need. The moc file is included after
// it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestKeyEdits)
#include "tst_keyedits.moc"
