/*
 * Tests EditVariableDialog against a real document, from the widget a user touches down to the
 * saved project. An Editor builds the entity, its object, tags and keys, and opens the dialog in
 * one of four modes: two edit definitions only, two also edit keys at a time. The tests then type,
 * click, drag or press keys in the dialog and compare the undo texts, the model, the saved JSON
 * and what the widgets show afterwards. Each test builds its own Editor; the snapping setting is
 * static, so it is reset before every run.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <memory>

#include "canvas/entityinstance.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "support/documentcanvas.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "variablestestdata.h"
#include "variableeditorfixture.h"
#include "variables/tagmanager.h"
#include "variables/ui/createvariabledialog.h"
#include "variables/ui/editvariabledialog.h"
#include "variables/ui/taglistwidget.h"
#include "variables/ui/variabletablewidget.h"

using namespace VariableEditing;

namespace {

// An entity with the variables count (int), speed (float, default 0.125) and
// label (string), an object "arm" with the variable bend (int), the tags jump
// and land, and keys at 0 for every variable (speed 0.125) and a tag key at 0
// holding jump.
struct Editor : DocumentCanvas
{
    Editor() : DocumentCanvas(LENGTH)
    {
        object = fixture.addObject(QStringLiteral("arm"), SpriteObjectType);
        timeline = fixture.timelineOf(object);
        ValInfoCollection* entityDefs = fixture.entity->variableDefinitions();
        entityDefs->addValInfoWithoutUndo(QStringLiteral("count"), 1, VAR_INT, -1);
        entityDefs->addValInfoWithoutUndo(QStringLiteral("speed"), 0.125, VAR_FLOAT, -1);
        entityDefs->addValInfoWithoutUndo(QStringLiteral("label"), QStringLiteral("x"), VAR_STRING, -1);
        object->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("bend"), 0, VAR_INT, -1);
        // A LineId joins the variable's type with the uid of its definition. The uid is only known
        // once the definition has been added, so it is looked up by name here and kept for the
        // tests.
        count = LineId(VAR_INT, entityDefs->idFromName(QStringLiteral("count")));
        speed = LineId(VAR_FLOAT, entityDefs->idFromName(QStringLiteral("speed")));
        label = LineId(VAR_STRING, entityDefs->idFromName(QStringLiteral("label")));
        bend = LineId(VAR_INT, object->variableDefinitions()->idFromName(QStringLiteral("bend")));
        // Runs when all definitions are in place and before the first key is set, so it works from
        // the full set of variables.
        ValueLineHolder::setValsToOwnerDefinitions(fixture.animation);
        TagManager* tags = fixture.document.tagManager();
        tags->addTag(QStringLiteral("jump"), nullptr);
        tags->addTag(QStringLiteral("land"), nullptr);
        jump = tags->tagFromName(QStringLiteral("jump")).uid();
        land = tags->tagFromName(QStringLiteral("land")).uid();
        ValueLineHolder& lines = *holder();
        keyValue(lines, count, 0, 3);
        // The same value as the default of speed. 0.125 is exact in binary, so it reads back as
        // the same text, and typing "0.1250" gives the very value that is already there.
        keyValue(lines, speed, 0, 0.125);
        keyValue(lines, label, 0, QStringLiteral("walk"));
        keyTags(lines, 0, {jump});
        keyValue(*timeline->valueLines(), bend, 0, 4);
        show(0);
    }
    // Runs before the base class is destroyed, so the dialog goes while the window and the
    // document it was given still exist. The pointer is null if no dialog was opened or if it is
    // gone already.
    ~Editor() { delete dialog; }

    ValueLineHolder* holder() { return fixture.animation->valueLines(); }

    // The time counts only in the two key modes; the definition modes get an empty LineId. Call
    // this at most once per Editor: a second call would overwrite the pointer, and the destructor
    // deletes only the dialog it holds then.
    EditVariableDialog* open(int mode, int time = 0)
    {
        switch (mode) {
        case EditVariableDialog::EntityMode: dialog = new EditVariableDialog(&window, fixture.entity, LineId()); break;
        case EditVariableDialog::ObjectMode: dialog = new EditVariableDialog(&window, object, LineId()); break;
        case EditVariableDialog::AnimationMode:
            dialog = new EditVariableDialog(&window, fixture.animation, LineTimeId(count, time));
            break;
        // Stands for TimelineMode, which edits the object's timeline and its variable bend rather
        // than the entity's count.
        default: dialog = new EditVariableDialog(&window, timeline, LineTimeId(bend, time)); break;
        }
        dialog->show();
        QApplication::setActiveWindow(dialog);
        return dialog;
    }
    VariableTableWidget* table() const { return dialog->ui.variableTableWidget; }
    // Finds the row by the id alone, at every call, since a row's position says nothing about
    // which variable it shows. The type in the LineId plays no part, so a test may pass VAR_ANY.
    QTableWidgetItem* cell(LineId line, int column) const
    {
        return table()->item(rowOfId(table(), line.id), column);
    }
    QModelIndex cellIndex(LineId line, int column) const
    {
        return table()->model()->index(rowOfId(table(), line.id), column);
    }
    QStringList tagNames(const TagListWidget* list) const { return list->toStringList(); }
    // Tells two cases apart that are easily mixed up: "none" means that no tag key stands at this
    // time, while an empty string means that there is a key and it holds no tags.
    QString tagKeyAt(int time)
    {
        // The lookup is for this exact time. With the tag key at 0 alone, asking for 500 gives
        // "none", although jump is in force there.
        const ValKey* key = holder()->key(LineTimeId(VAR_TAG, LineId::NO_ID, time));
        if (!key)
            return QStringLiteral("none");
        QStringList names;
        for (int uid : static_cast<const TagKey*>(key)->state().ids())
            names << fixture.document.tagManager()->tagFromId(uid).name();
        return names.join(',');
    }

    Object* object = nullptr;
    Timeline* timeline = nullptr;
    LineId count, speed, label, bend;
    int jump = -1;
    int land = -1;
    // A QPointer, so that it turns null when the dialog is deleted by someone else and the
    // destructor does not delete it twice.
    QPointer<EditVariableDialog> dialog;
};

QJsonObject savedEntity(Editor& editor)
{
    // Saves the project afresh at each call, so the result reflects the edits made so far. It
    // takes the first entity of the file; a missing field on the way gives an empty object rather
    // than an error.
    return QJsonDocument::fromJson(editor.saved()).object().value(QStringLiteral("entity")).toArray().at(0).toObject();
}

// The default that the saved project gives the variable of that name,
// wherever its definitions are; "none" when no definition has the name.
QString savedDefault(const QJsonValue& node, const QString& name)
{
    // Searches depth first and returns at the first match, so the name has to be unique in the
    // project for the answer to be clear. A plain value is neither array nor object and falls
    // through to "none".
    if (node.isArray()) {
        for (const QJsonValue& child : node.toArray()) {
            const QString found = savedDefault(child, name);
            if (found != QLatin1String("none"))
                return found;
        }
    } else if (node.isObject()) {
        const QJsonObject object = node.toObject();
        // The object's own definitions are looked at before its children. For "bend", the entity's
        // list has no match, so the search goes on into the nested containers until it meets the
        // list of the object "arm".
        for (const QJsonValue& definition : object.value(QStringLiteral("var_defs")).toArray()) {
            if (definition.toObject().value(QStringLiteral("name")).toString() == name)
                return definition.toObject().value(QStringLiteral("default")).toVariant().toString();
        }
        for (const QJsonValue& child : object)
            if (child.isArray() || child.isObject()) {
                const QString found = savedDefault(child, name);
                if (found != QLatin1String("none"))
                    return found;
            }
    }
    return QStringLiteral("none");
}

// The value of the first key that the saved project gives the entity
// variable of that name in the animation; "none" without one.
QString savedKey(Editor& editor, const QString& name)
{
    const QJsonObject entity = savedEntity(editor);
    const QJsonArray definitions = entity.value(QStringLiteral("var_defs")).toArray();
    // In the saved file a value line names its variable by the position in var_defs, not by name
    // or uid, so the name is turned into an index first.
    int index = -1;
    for (int i = 0; i < definitions.size(); ++i) {
        if (definitions.at(i).toObject().value(QStringLiteral("name")).toString() == name)
            index = i;
    }
    const QJsonObject meta =
        entity.value(QStringLiteral("animation")).toArray().at(0).toObject().value(QStringLiteral("meta")).toObject();
    for (const QJsonValue& line : meta.value(QStringLiteral("valline")).toArray()) {
        // The fallback of -1 matters: a line without "def" would otherwise read as 0 and pass for
        // the line of the first definition.
        if (line.toObject().value(QStringLiteral("def")).toInt(-1) != index)
            continue;
        const QJsonArray keys = line.toObject().value(QStringLiteral("key")).toArray();
        // A matching line without keys does not end the search. For the others the first key is
        // returned, which for the Editor's variables is the one at time 0.
        if (!keys.isEmpty())
            return keys.at(0).toObject().value(QStringLiteral("val")).toVariant().toString();
    }
    return QStringLiteral("none");
}

// Runs act on the next modal dialog of type D once its exec() shows it.
template <class D, class Act>
QTimer* whenModal(QObject* owner, Act act)
{
    // A modal exec() blocks its caller but runs its own event loop, in which this timer keeps
    // firing. So whenModal has to be called before the step that opens the dialog. Act may hold
    // references to locals of the test; the timer must have fired or been deleted before those go
    // out of scope.
    QTimer* watch = new QTimer(owner);
    QObject::connect(watch, &QTimer::timeout, owner, [watch, act] {
        // With no modal widget, or one of another type, the cast gives null and the timer simply
        // tries again 5 ms later.
        if (D* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, because act may process events itself and would otherwise
            // be started a second time for the same dialog.
            watch->stop();
            act(dialog);
        }
    });
    watch->start(5);
    return watch;
}

// Drags the row of from onto the end of to and drops it there. Offscreen no
// drag runs, so the events come as a drag from another window would bring them.
void dropRow(TagListWidget* from, int row, TagListWidget* to)
{
    // The data comes from the source list's own model, so it has the format a real drag would
    // carry. The events only borrow it; the unique_ptr keeps it alive until the drop has been
    // handled.
    std::unique_ptr<QMimeData> data(from->model()->mimeData({from->model()->index(row, 0)}));
    // Aims just below the last item, so that the drop counts as an append and not as a drop onto
    // that item. If the last item covers y 0 to 19, the point lies at y 22. An empty list has no
    // item to measure, so a point near the corner serves.
    const QPoint at = to->count() ? to->visualItemRect(to->item(to->count() - 1)).bottomLeft() + QPoint(5, 3)
                                  : QPoint(5, 5);
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The order enter, move, drop has to stay: Qt passes the later two on to the widget that took
    // the enter. They go to the viewport, because that is where an item view receives its drag
    // events.
    QApplication::sendEvent(to->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &drop);
}

// Return as a user presses it: an open completion list takes it first.
void pressReturn(QWidget* field)
{
    // QTest hands a key straight to the widget it is given, past any open popup, so the popup has
    // to be addressed here for the key to take the route it takes for a user.
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup : field, Qt::Key_Return);
}

}

class TestEditVariableDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }
    // QtTest calls this before every data row as well, so a row that switches snapping on cannot
    // influence the next one.
    void init() { KelvaneSettings::snappingEnabled = false; }

    // Definition modes list every tag as available and no key box; key modes
    // show the tags in force and the box; the table shows the mode's definitions.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("active");
        QTest::newRow("entity") << int(EditVariableDialog::EntityMode) << "count,label,speed" << "jump,land" << "";
        QTest::newRow("object") << int(EditVariableDialog::ObjectMode) << "bend" << "jump,land" << "";
        // Opened at time 0, where the tag key holds jump: that tag is active and only land is left
        // over. The timeline in the next row has no tag key, so both tags stay available.
        QTest::newRow("animation") << int(EditVariableDialog::AnimationMode) << "count,label,speed" << "land"
                                   << "jump";
        QTest::newRow("timeline") << int(EditVariableDialog::TimelineMode) << "bend" << "jump,land" << "";
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, rows);
        QFETCH(QString, available);
        QFETCH(QString, active);
        Editor editor;
        EditVariableDialog* dialog = editor.open(mode);
        QVERIFY(dialog->hasTarget());
        // Relies on the order of the enum, in which the two definition modes come before
        // AnimationMode and TimelineMode. A new mode has to be placed to match.
        const bool keyMode = mode >= EditVariableDialog::AnimationMode;
        QCOMPARE(dialog->ui.availableTagListWidget->isVisible(), true);
        QCOMPARE(dialog->ui.availableLabel->text(), QStringLiteral("Available Tags"));
        QCOMPARE(dialog->ui.activeTagListWidget->isVisible(), keyMode);
        QCOMPARE(dialog->ui.activeLabel->isVisible(), keyMode);
        QCOMPARE(dialog->ui.keyTagsCheckBox->isVisible(), keyMode);
        QCOMPARE(dialog->ui.currentTimeSpinBox->isVisible(), keyMode);
        // Only the animation has a tag key at 0, the time at which open() starts by default. The
        // timeline is a key mode too, but its box is clear.
        QCOMPARE(dialog->ui.keyTagsCheckBox->isChecked(), mode == EditVariableDialog::AnimationMode);
        QCOMPARE(editor.tagNames(dialog->ui.availableTagListWidget).join(','), available);
        if (keyMode)
            QCOMPARE(editor.tagNames(dialog->ui.activeTagListWidget).join(','), active);
        QStringList names;
        for (int row = 0; row < editor.table()->rowCount(); ++row)
            names << editor.table()->name(row);
        // The order of the rows is not under test. Sorting makes the definitions, added as count,
        // speed, label, match the expected "count,label,speed".
        names.sort();
        QCOMPARE(names.join(','), rows);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit MetaData"));
    }

    // Opened beyond the animation's end, the time box stops at the length and
    // the timeline cursor goes there (snapped when snapping is on).
    void openedBeyondTheLength_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("cursor");
        QTest::newRow("animation") << int(EditVariableDialog::AnimationMode) << 0 << LENGTH;
        QTest::newRow("timeline") << int(EditVariableDialog::TimelineMode) << 0 << LENGTH;
        // Only the cursor snaps, to 900, which is 3 times 300. The time box and the table are
        // still expected at the full length.
        QTest::newRow("snapped to 300") << int(EditVariableDialog::AnimationMode) << 300 << 900;
    }
    void openedBeyondTheLength()
    {
        QFETCH(int, mode);
        QFETCH(int, interval);
        QFETCH(int, cursor);
        Editor editor;
        // Both settings have to be made before the dialog opens, since opening it is what moves
        // the cursor. An interval of 0 in the data stands for snapping switched off.
        KelvaneSettings::snappingEnabled = interval > 0;
        editor.fixture.animation->setSnappingInterval(interval);
        EditVariableDialog* dialog = editor.open(mode, 5000);
        QCOMPARE(dialog->ui.currentTimeSpinBox->value(), LENGTH);
        QCOMPARE(dialog->ui.currentTimeSpinBox->maximum(), LENGTH);
        QCOMPARE(editor.table()->currentTime(), LENGTH);
        QCOMPARE(editor.instance->currentTime(false), cursor);
    }

    // Typing a time moves the cursor to the nearest snapping step (a tie to
    // the later one); the box and the table stay at the time typed.
    void snapping_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("step");
        // 149 / 100 is 1.49 and goes down to step 1, so the cursor lands on 100. In the next row
        // 1.5 is a tie and goes up to 200. The arrows of the box move by the interval.
        QTest::newRow("149 by 100") << 100 << "149" << 100 << 100;
        QTest::newRow("150 by 100") << 100 << "150" << 200 << 100;
        // Snapping is on here, yet an interval of 0 offers no steps: the cursor goes to the 149
        // typed, and the box counts by single milliseconds.
        QTest::newRow("interval below 1 ms") << 0 << "149" << 149 << 1;
    }
    void snapping()
    {
        QFETCH(int, interval);
        QFETCH(QString, typed);
        QFETCH(int, cursor);
        QFETCH(int, step);
        Editor editor;
        KelvaneSettings::snappingEnabled = true;
        editor.fixture.animation->setSnappingInterval(interval);
        EditVariableDialog* dialog = editor.open(EditVariableDialog::AnimationMode);
        QCOMPARE(dialog->ui.currentTimeSpinBox->singleStep(), step);
        QSpinBox* box = dialog->ui.currentTimeSpinBox;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // No Return and no change of focus follows, so the box, the table and the cursor have to
        // keep up with the digits as they are typed.
        QTest::keyClicks(box, typed);
        QCOMPARE(box->value(), typed.toInt());
        QCOMPARE(editor.table()->currentTime(), typed.toInt());
        QCOMPARE(editor.instance->currentTime(false), cursor);
    }

    // A value typed into a cell's editor keys the variable at the time, every
    // digit kept, when it is a value of the variable's type; text that is not
    // (1.5 for an int), or the value the key already holds, pushes nothing.
    // An empty "typed" opens the editor and confirms it untouched.
    void valueEdits_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keyed");
        QTest::newRow("int 7") << "count" << "7" << "7";
        QTest::newRow("int 1.5") << "count" << "1.5" << "";
        QTest::newRow("int abc") << "count" << "abc" << "";
        QTest::newRow("int unchanged") << "count" << "" << "";
        QTest::newRow("float 2.25") << "speed" << "2.25" << "2.25";
        QTest::newRow("float 0.001") << "speed" << "0.001" << "0.001";
        QTest::newRow("float 0.375") << "speed" << "0.375" << "0.375";
        // The expected text differs from the typed one because it is the number turned back into
        // text, which writes the exponent with two digits.
        QTest::newRow("float -1e-7") << "speed" << "-1e-7" << "-1e-07";
        QTest::newRow("float unchanged") << "speed" << "" << "";
        // Compared as a number, not as text: 0.1250 is the 0.125 that the key already holds, so no
        // undo step may appear.
        QTest::newRow("float retyped as 0.1250") << "speed" << "0.1250" << "";
        QTest::newRow("float nan") << "speed" << "nan" << "";
        QTest::newRow("float inf") << "speed" << "inf" << "";
        QTest::newRow("string") << "label" << "run" << "run";
    }
    void valueEdits()
    {
        QFETCH(QString, variable);
        QFETCH(QString, typed);
        QFETCH(QString, keyed);
        Editor editor;
        const LineId line = variable == QLatin1String("count")   ? editor.count
                            : variable == QLatin1String("speed") ? editor.speed
                                                                 : editor.label;
        // Taken before the dialog opens. It is the expected value for the rows that push nothing,
        // and its type is the one the key must keep in all rows.
        const QVariant before = editor.holder()->valueFromTime(line, 0);
        editor.open(EditVariableDialog::AnimationMode);
        typeIntoCell(editor.table(), editor.cellIndex(line, VariableTableWidget::ValueColumn), typed);
        QCOMPARE(editor.undoTexts(), keyed.isEmpty() ? QStringList() : QStringList{QStringLiteral("key set")});
        const QVariant after = editor.holder()->valueFromTime(line, 0);
        QCOMPARE(after.toString(), keyed.isEmpty() ? before.toString() : keyed);
        // The text alone would not show a key that had turned from the int 7 into the string "7".
        QCOMPARE(after.userType(), before.userType());
        // Reads the value back from the saved project, so a digit lost only in writing the file
        // would show up here.
        QCOMPARE(savedKey(editor, variable), after.toString());
        // The table shows the model again.
        QTRY_COMPARE(editor.cell(line, VariableTableWidget::ValueColumn)->text(), after.toString());
    }

    // The real gesture: the cell's editor, then undo brings the old value back.
    void valueTypedInTheCellEditor()
    {
        Editor editor;
        editor.open(EditVariableDialog::AnimationMode);
        typeIntoCell(editor.table(), editor.cellIndex(editor.count, VariableTableWidget::ValueColumn),
                     QStringLiteral("9"));
        QCOMPARE(editor.holder()->valueFromTime(editor.count, 0), QVariant(9));
        QCOMPARE(editor.undoTexts(), QStringList{QStringLiteral("key set")});
        // The key held 3 when the Editor was built. One undo has to bring it back in the model
        // and, through a later refresh, in the cell.
        editor.stack.undo();
        QCOMPARE(editor.holder()->valueFromTime(editor.count, 0), QVariant(3));
        QTRY_COMPARE(editor.cell(editor.count, VariableTableWidget::ValueColumn)->text(), QStringLiteral("3"));
    }

    // Definition edits typed into the table: one step each; a name another
    // variable has selects the edited row instead, and a default that is no
    // value of the type, or is the default already, changes nothing.
    void definitionEdits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // Holds the name and the default after the edit, joined by a space, as in "speed 2.5". An
        // empty text means that the edit must leave everything as it was.
        QTest::addColumn<QString>("expected");
        const int name = VariableTableWidget::NameColumn;
        const int byDefault = VariableTableWidget::DefaultColumn;
        const int entity = EditVariableDialog::EntityMode;
        QTest::newRow("default") << entity << "speed" << byDefault << "2.5" << "speed 2.5";
        QTest::newRow("default 0.001") << entity << "speed" << byDefault << "0.001" << "speed 0.001";
        QTest::newRow("default 0.375") << int(EditVariableDialog::AnimationMode) << "speed" << byDefault << "0.375"
                                       << "speed 0.375";
        QTest::newRow("default unchanged") << entity << "speed" << byDefault << "" << "";
        QTest::newRow("default retyped as 0.1250") << entity << "speed" << byDefault << "0.1250" << "";
        QTest::newRow("int default 1.5") << entity << "count" << byDefault << "1.5" << "";
        QTest::newRow("default in a key mode") << int(EditVariableDialog::AnimationMode) << "count" << byDefault
                                               << "12" << "count 12";
        QTest::newRow("object default") << int(EditVariableDialog::ObjectMode) << "bend" << byDefault << "-3"
                                        << "bend -3";
        QTest::newRow("default not an int") << entity << "count" << byDefault << "abc" << "";
        // A rename leaves the default alone, so count with its default of 1 becomes "total 1".
        QTest::newRow("rename") << entity << "count" << name << "total" << "total 1";
        QTest::newRow("rename to a taken name") << entity << "count" << name << "label" << "";
    }
    void definitionEdits()
    {
        QFETCH(int, mode);
        QFETCH(QString, variable);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Editor editor;
        const bool ofObject = variable == QLatin1String("bend");
        ValInfoCollection* definitions =
            ofObject ? editor.object->variableDefinitions() : editor.fixture.entity->variableDefinitions();
        // A copy of the whole collection, not only of the edited variable. Comparing against it
        // also reveals a change to any other definition, both after a refused edit and after undo.
        const ValInfoCollection before = *definitions;
        // The uid survives a rename while the name does not, so the checks after the edit find the
        // variable by it.
        const int uid = definitions->idFromName(variable);
        editor.open(mode);
        typeIntoCell(editor.table(), editor.cellIndex(LineId(VAR_ANY, uid), column), typed);
        if (expected.isEmpty()) {
            QCOMPARE(editor.undoTexts(), QStringList());
            QVERIFY(*definitions == before);
            QCOMPARE(savedDefault(savedEntity(editor), variable),
                     before.infoFromId(uid).defaultVariant().toString());
            // After a refused name the edited row has to be the current one, not the row that owns
            // the name. A refused default is instead replaced in its cell by the old value,
            // possibly after a delay.
            if (column == VariableTableWidget::NameColumn)
                QCOMPARE(editor.table()->id(editor.table()->currentRow()), uid);
            else
                QTRY_COMPARE(editor.cell(LineId(VAR_ANY, uid), column)->text(),
                             before.infoFromId(uid).defaultVariant().toString());
            return;
        }
        QCOMPARE(editor.undoTexts(), QStringList{QStringLiteral("Variable Decleration Changed")});
        const ValInfo changed = definitions->infoFromId(uid);
        QCOMPARE(changed.name + QLatin1Char(' ') + changed.defaultVariant().toString(), expected);
        QCOMPARE(changed.lineType(), before.infoFromId(uid).lineType());
        // Searches by the name after the edit. For a rename this shows that the saved project has
        // the new name and still gives it the old default.
        QCOMPARE(changed.name + QLatin1Char(' ') + savedDefault(savedEntity(editor), changed.name), expected);
        QTRY_COMPARE(editor.cell(LineId(VAR_ANY, uid), column)->text(), typed);
        editor.stack.undo();
        QVERIFY(*definitions == before);
    }

    // Ticking a variable's box where it has no key keys its value there; clearing deletes the key.
    void activeBoxes()
    {
        Editor editor;
        // A second key makes the value vary: from 3 at 0 to 13 at 1000, the middle at 500 is 3 +
        // (13 - 3) * 500 / 1000 = 8. The box has to key that 8 and not the nearest key or the
        // default.
        keyValue(*editor.holder(), editor.count, 1000, 13);
        EditVariableDialog* dialog = editor.open(EditVariableDialog::AnimationMode, 500);
        VariableTableWidget* table = editor.table();
        table->setFocus();
        // The space bar toggles the check box of the current cell, so the cell has to be made
        // current before each key press.
        table->setCurrentItem(editor.cell(editor.count, VariableTableWidget::ActiveColumn));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(editor.holder()->valueFromTime(editor.count, 500), QVariant(8));
        QTRY_VERIFY(table->activeInKey(rowOfId(table, editor.count.id)));
        table->setCurrentItem(editor.cell(editor.count, VariableTableWidget::ActiveColumn));
        QTest::keyClick(table, Qt::Key_Space);
        // valueFromTime gives an invalid variant where no key stands, even between two keys. So
        // the 8 read above came from a real key and was not worked out on the fly.
        QVERIFY(!editor.holder()->valueFromTime(editor.count, 500).isValid());
        QCOMPARE(editor.undoTexts(), (QStringList{QStringLiteral("key set"), QStringLiteral("key deleted")}));
        Q_UNUSED(dialog);
    }

    // "Key Tags" keys the tags in force at the time, and clearing it deletes that key.
    void keyTagsBox()
    {
        Editor editor;
        EditVariableDialog* dialog = editor.open(EditVariableDialog::AnimationMode, 500);
        QVERIFY(!dialog->ui.keyTagsCheckBox->isChecked());
        QCOMPARE(editor.tagKeyAt(500), QStringLiteral("none"));
        // At 500 the tag key from time 0 is still in force, so the new key takes over its jump.
        // The click must not leave an empty key behind.
        QTest::mouseClick(dialog->ui.keyTagsCheckBox, Qt::LeftButton);
        QCOMPARE(editor.tagKeyAt(500), QStringLiteral("jump"));
        QVERIFY(dialog->ui.keyTagsCheckBox->isChecked());
        QTest::mouseClick(dialog->ui.keyTagsCheckBox, Qt::LeftButton);
        QCOMPARE(editor.tagKeyAt(500), QStringLiteral("none"));
        QVERIFY(!dialog->ui.keyTagsCheckBox->isChecked());
        QCOMPARE(editor.undoTexts(), (QStringList{QStringLiteral("key set"), QStringLiteral("key deleted")}));
    }

    // Return in the add-tag field: an available tag becomes active in one
    // step, an active one is only selected, a new name becomes an available tag.
    void addTag_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("tagKey");
        // The key written at 500 holds the tag already in force plus the typed one. An empty
        // tagKey column would mean a key without tags; "none" in the rows below means that no key
        // was written.
        QTest::newRow("available") << "land" << "key set" << "jump,land" << "" << "jump,land";
        QTest::newRow("active") << "jump" << "" << "jump" << "land" << "none";
        // A new tag joins the document's list but is not made active, so the step is a change of
        // the tag list and there is no key at 500.
        QTest::newRow("new") << "fly" << "tag list changed" << "jump" << "land,fly" << "none";
        QTest::newRow("empty") << "" << "" << "jump" << "land" << "none";
    }
    void addTag()
    {
        QFETCH(QString, typed);
        QFETCH(QString, steps);
        QFETCH(QString, active);
        QFETCH(QString, available);
        QFETCH(QString, tagKey);
        Editor editor;
        EditVariableDialog* dialog = editor.open(EditVariableDialog::AnimationMode, 500);
        dialog->ui.addTagLineEdit->setFocus();
        QTest::keyClicks(dialog->ui.addTagLineEdit, typed);
        // The typed text may have opened a list of completions, which has to get the Return first.
        pressReturn(dialog->ui.addTagLineEdit);
        QCOMPARE(editor.undoTexts().join(','), steps);
        QCOMPARE(editor.tagNames(dialog->ui.activeTagListWidget).join(','), active);
        QCOMPARE(editor.tagNames(dialog->ui.availableTagListWidget).join(','), available);
        QCOMPARE(editor.tagKeyAt(500), tagKey);
        // Return in a dialog can also press a default button. The dialog still being open shows
        // that the field kept the key to itself.
        QVERIFY(dialog->isVisible());
        if (!typed.isEmpty()) {
            QListWidgetItem* current = dialog->ui.activeTagListWidget->currentItem();
            // The tag may have ended up in either list. If the active list's current item is not
            // the typed one, the available list has to have it as its current item.
            if (!current || current->text() != typed)
                current = dialog->ui.availableTagListWidget->currentItem();
            QVERIFY(current);
            QCOMPARE(current->text(), typed);
        }
    }

    // A tag renamed in place to a name another tag has: nothing is pushed and
    // the old name comes back; a free name renames it in one step.
    void renameTag_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("available");
        QTest::newRow("taken") << "jump" << "" << "land";
        QTest::newRow("free") << "hop" << "tag list changed" << "hop";
        QTest::newRow("unchanged") << "land" << "" << "land";
    }
    void renameTag()
    {
        QFETCH(QString, typed);
        QFETCH(QString, steps);
        QFETCH(QString, available);
        Editor editor;
        EditVariableDialog* dialog = editor.open(EditVariableDialog::AnimationMode, 500);
        TagListWidget* list = dialog->ui.availableTagListWidget;
        // At 500 jump is active, so land is the only available tag and sits in row 0.
        typeIntoCell(list, list->model()->index(0, 0), typed);
        QCOMPARE(editor.undoTexts().join(','), steps);
        QTRY_COMPARE(editor.tagNames(list).join(','), available);
        // A refused name has to be explained by a tool tip, which may appear after a delay.
        if (typed == QLatin1String("jump"))
            QTRY_COMPARE(QToolTip::text(), QStringLiteral("name in use"));
    }

    // A tag dropped on the other list sets the tag key to the new set; a
    // reordering within one list pushes nothing.
    void dropTags_data()
    {
        QTest::addColumn<bool>("toActive");
        QTest::addColumn<QString>("tagKey");
        QTest::newRow("available to active") << true << "jump,land";
        // Dragging away the last active tag still writes a key, one with an empty set. Without it
        // the jump from time 0 would stay in force.
        QTest::newRow("active to available") << false << "";
    }
    void dropTags()
    {
        QFETCH(bool, toActive);
        QFETCH(QString, tagKey);
        Editor editor;
        // A third tag, added before the dialog opens, leaves fly in the available list after land
        // has been dragged out, so a drop that moved the whole list would be noticed.
        editor.fixture.document.tagManager()->addTag(QStringLiteral("fly"), nullptr);
        EditVariableDialog* dialog = editor.open(EditVariableDialog::AnimationMode, 500);
        TagListWidget* active = dialog->ui.activeTagListWidget;
        TagListWidget* available = dialog->ui.availableTagListWidget;
        dropRow(toActive ? available : active, 0, toActive ? active : available);
        QCOMPARE(editor.undoTexts(), QStringList{QStringLiteral("key set")});
        QCOMPARE(editor.tagKeyAt(500), tagKey);
        QCOMPARE(editor.tagNames(active).join(','), tagKey);
    }

    // Delete on a variable or a tag asks first; Yes removes it in one step,
    // the variable with its line and keys, and undo brings it all back.
    void deleteAfterConfirming_data()
    {
        QTest::addColumn<bool>("tag");
        QTest::addColumn<bool>("yes");
        QTest::newRow("variable, yes") << false << true;
        QTest::newRow("variable, cancel") << false << false;
        QTest::newRow("tag, yes") << true << true;
    }
    void deleteAfterConfirming()
    {
        QFETCH(bool, tag);
        QFETCH(bool, yes);
        Editor editor;
        ScriptedPrompts prompts;
        prompts.confirmAnswers << yes;
        EditVariableDialog* dialog = editor.open(EditVariableDialog::AnimationMode);
        // A text form of all lines and keys, compared again after undo to show that the variable's
        // line came back with its keys.
        const QString linesBefore = VariablesTestData::describe(*editor.holder());
        const int tagsBefore = editor.fixture.document.tagManager()->tagCount();
        // The two widgets are of different types, and the conditional operator needs a common one,
        // hence the casts to the base class. The steps below then serve both cases.
        QAbstractItemView* view = tag ? static_cast<QAbstractItemView*>(dialog->ui.availableTagListWidget)
                                      : static_cast<QAbstractItemView*>(editor.table());
        const QModelIndex target = tag ? view->model()->index(0, 0)
                                       : editor.cellIndex(editor.count, VariableTableWidget::NameColumn);
        // The click makes the cell or tag current, and the Delete key that follows acts on the
        // current item. The position comes from the view, so it fits any row height.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(target).center());
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(prompts.confirmations.size(), 1);
        QVERIFY(prompts.confirmations.at(0).startsWith(QStringLiteral("Confirm Delete|Are you sure")));
        // On cancel the question must still have been asked, which the lines above check, but no
        // undo step may exist.
        if (!yes) {
            QCOMPARE(editor.undoTexts(), QStringList());
            return;
        }
        QCOMPARE(editor.undoTexts(), QStringList{tag ? QStringLiteral("tag list changed")
                                                     : QStringLiteral("Variable Decleration Changed")});
        if (tag) {
            QCOMPARE(editor.fixture.document.tagManager()->tagCount(), tagsBefore - 1);
            // At time 0 jump is active and land was the only available tag, so deleting it leaves
            // this list empty.
            QCOMPARE(editor.tagNames(dialog->ui.availableTagListWidget), QStringList());
        } else {
            QCOMPARE(editor.fixture.entity->variableDefinitions()->infoCount(), 2);
            // Removing the definition has to take the variable's line out of the animation as
            // well, within the same undo step.
            QVERIFY(!editor.holder()->line(editor.count));
            QTRY_COMPARE(editor.table()->rowCount(), 2);
        }
        editor.stack.undo();
        QCOMPARE(VariablesTestData::describe(*editor.holder()), linesBefore);
        QCOMPARE(editor.fixture.document.tagManager()->tagCount(), tagsBefore);
        QTRY_COMPARE(editor.table()->rowCount(), 3);
    }

    // Return in the name field opens the create dialog with the name; its
    // definition is one step, and the table shows it. A taken name selects its row.
    void createFromTheNameField()
    {
        Editor editor;
        EditVariableDialog* dialog = editor.open(EditVariableDialog::EntityMode);
        QString offered;
        // Set up before the Return key, because the dialog blocks in its own event loop once it is
        // open and only the timer can then act on it.
        whenModal<CreateVariableDialog>(this, [&](CreateVariableDialog* create) {
            // Read before anything is changed, to show that the dialog was opened with the name
            // from the field.
            offered = create->ui.nameLineEdit->text();
            create->ui.typeComboBox->setCurrentIndex(1);
            create->ui.defaultValSpinBox->setValue(7);
            QTest::mouseClick(create->ui.createVariableButton, Qt::LeftButton);
        });
        dialog->ui.variableNameLineEdit->setFocus();
        QTest::keyClicks(dialog->ui.variableNameLineEdit, QStringLiteral("lives"));
        QTest::keyClick(dialog->ui.variableNameLineEdit, Qt::Key_Return);
        // Waits with the event loop running, so the test holds whether the dialog opens within the
        // key press or after it.
        QTRY_COMPARE(offered, QStringLiteral("lives"));
        const ValInfo made = editor.fixture.entity->variableDefinitions()->infoFromName(QStringLiteral("lives"));
        QCOMPARE(made.lineType(), VAR_INT);
        QCOMPARE(made.defaultVariant(), QVariant(7));
        QCOMPARE(editor.undoTexts(), QStringList{QStringLiteral("Variable Decleration Changed")});
        QVERIFY(dialog->ui.variableNameLineEdit->text().isEmpty());
        QTRY_VERIFY(rowOfId(editor.table(), made.uid()) >= 0);

        // Speed exists already, so no dialog opens this time: its row is selected, the field is
        // emptied and the number of undo steps stays at 1.
        QTest::keyClicks(dialog->ui.variableNameLineEdit, QStringLiteral("speed"));
        QTest::keyClick(dialog->ui.variableNameLineEdit, Qt::Key_Return);
        QCOMPARE(editor.table()->id(editor.table()->currentRow()), editor.speed.id);
        QVERIFY(dialog->ui.variableNameLineEdit->text().isEmpty());
        QCOMPARE(editor.undoTexts().size(), 1);
    }

    // The window's doors: a target that no longer resolves shows nothing.
    void missingTargets()
    {
        Editor editor;
        // Neither of these two belongs to the document: the animation was never added to it, and
        // the timeline carries the object's id but is in no animation.
        Animation loose(QStringLiteral("loose"));
        Timeline orphan(editor.object->id());
        bool shown = false;
        // Watches for any dialog at all. If one does open, rejecting it lets its exec() return, so
        // the test fails at the check instead of hanging.
        QTimer* watch = whenModal<QDialog>(this, [&](QDialog* any) {
            shown = true;
            any->reject();
        });
        editor.window.showTimelineEditor(&loose, LineTimeId());
        editor.window.showTimelineEditor(&orphan, LineTimeId());
        // A bare nullptr would not tell the overloads for Entity and Object apart, so the cast
        // picks one.
        editor.window.showTimelineEditor(static_cast<Entity*>(nullptr), LineId());
        editor.window.showTimelineEditor(static_cast<Object*>(nullptr), LineId());
        // A dialog that was created and then marked for deletion would still be found as a child
        // of the window. Sending the deferred deletes first leaves only those that really stay.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);
        QVERIFY(editor.window.findChildren<EditVariableDialog*>().isEmpty());
        // The timer belongs to the test object and would go on firing after this function, with a
        // reference to shown, which is gone by then.
        delete watch;
    }
};

QTEST_MAIN(TestEditVariableDialog)
#include "tst_editvariabledialog.moc"
