/*
 * Drives CreateVariableDialog through key presses and mouse clicks and checks what it hands back.
 * A Shown object holds a set of definitions with one float variable, "speed", and an open dialog
 * that is given its address; retype and chooseType stand in for a user at the keyboard. The tests
 * read the dialog's widgets through ui and record its accepted(ValInfo) signal with a spy to look
 * at the finished definition. Whether the dialog deletes itself is part of what is tested, so it
 * is held in a QPointer.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "variables/ui/createvariabledialog.h"
#include "variables/valinfocollection.h"

// Lets a ValInfo travel in a QVariant, which is how QSignalSpy stores signal arguments and how
// value<ValInfo>() takes them out again.
Q_DECLARE_METATYPE(ValInfo)

namespace {

struct Shown
{
    explicit Shown(const QString& name) : dialog(new CreateVariableDialog(nullptr, &definitions, name))
    {
        dialog->show();
        QApplication::setActiveWindow(dialog);
    }
    // If the dialog has already deleted itself, the QPointer is null and the delete does nothing.
    // The body runs before the members go, so the dialog never outlives the definitions it points
    // to.
    ~Shown() { delete dialog; }
    // Has to stay declared before dialog: members are initialised in this order, and the dialog's
    // constructor is given the address of definitions.
    ValInfoCollection definitions = taken();
    QPointer<CreateVariableDialog> dialog;

    static ValInfoCollection taken()
    {
        ValInfoCollection collection;
        collection.addValInfoWithoutUndo(QStringLiteral("speed"), 1.0, VAR_FLOAT, -1);
        return collection;
    }
};

// Types over the whole text of a field.
void retype(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // keyClicks sends nothing for an empty text, so the selected content has to go by Backspace
    // instead.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

void chooseType(QComboBox* box, int row)
{
    box->setFocus();
    // The row has to exist in the box, because the loops end only when the current index reaches
    // it. Going from row 2 to row 0 skips this loop and takes two Up presses in the next.
    while (box->currentIndex() < row)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > row)
        QTest::keyClick(box, Qt::Key_Up);
}

}

class TestCreateVariableDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<ValInfo>(); }

    // The name is checked as handed in and on every edit.
    void nameCheck_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("opened taken") << "speed" << QString() << "name already in use" << false;
        QTest::newRow("opened empty") << "" << QString() << "name cannot be empty" << false;
        QTest::newRow("opened free") << "jump" << QString() << "" << true;
        QTest::newRow("typed free") << "speed" << "speed2" << "" << true;
        QTest::newRow("typed taken") << "jump" << "speed" << "name already in use" << false;
        QTest::newRow("cleared") << "jump" << "" << "name cannot be empty" << false;
        QTest::newRow("case differs") << "" << "Speed" << "" << true;
    }
    void nameCheck()
    {
        QFETCH(QString, opened);
        QFETCH(QString, typed);
        QFETCH(QString, status);
        QFETCH(bool, enabled);
        Shown shown(opened);
        QCOMPARE(shown.dialog->ui.nameLineEdit->text(), opened);
        // A null string means that nothing is typed and the name handed in is judged. An empty
        // one, as in the row "cleared", still goes through retype and wipes the field.
        if (!typed.isNull())
            retype(shown.dialog->ui.nameLineEdit, typed);
        QCOMPARE(shown.dialog->ui.nameTakenLabel->text(), status);
        QCOMPARE(shown.dialog->ui.createVariableButton->isEnabled(), enabled);
    }

    // Each type row shows its own editor, which keeps its value while hidden;
    // the definition takes the type and the default of the row chosen.
    void createsTheChosenType_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("float") << 0 << int(VAR_FLOAT) << QVariant(1.25);
        QTest::newRow("integer") << 1 << int(VAR_INT) << QVariant(7);
        QTest::newRow("string") << 2 << int(VAR_STRING) << QVariant(QStringLiteral("hop"));
    }
    void createsTheChosenType()
    {
        QFETCH(int, row);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        Shown shown(QStringLiteral("jump"));
        CreateVariableDialog* dialog = shown.dialog;
        QSignalSpy created(dialog, qOverload<ValInfo>(&CreateVariableDialog::accepted));
        // QDialog has its own accepted() without arguments. This spy has to stay empty, which
        // shows that only the overload carrying the definition is emitted.
        QSignalSpy plainAccept(dialog, qOverload<>(&QDialog::accepted));
        // Every editor gets a value; the row chosen last decides.
        chooseType(dialog->ui.typeComboBox, 2);
        retype(dialog->ui.defaultValLineEdit, QStringLiteral("hop"));
        chooseType(dialog->ui.typeComboBox, 1);
        retype(dialog->ui.defaultValSpinBox, QStringLiteral("7"));
        chooseType(dialog->ui.typeComboBox, 0);
        retype(dialog->ui.defaultValDoubleSpinBox, QStringLiteral("1.25"));
        chooseType(dialog->ui.typeComboBox, row);
        const QList<QWidget*> editors{dialog->ui.defaultValDoubleSpinBox, dialog->ui.defaultValSpinBox,
                                      dialog->ui.defaultValLineEdit};
        for (int i = 0; i < editors.size(); ++i)
            QCOMPARE(editors.at(i)->isVisible(), i == row);

        // Read before the click, so that the uid check below shows that the new definition did not
        // take a number from below the counter.
        const int nextUid = ValInfo::currentUniqueId;
        QTest::mouseClick(dialog->ui.createVariableButton, Qt::LeftButton);
        QCOMPARE(created.count(), 1);
        QCOMPARE(plainAccept.count(), 0);
        const ValInfo info = created.at(0).at(0).value<ValInfo>();
        QCOMPARE(info.name, QStringLiteral("jump"));
        QCOMPARE(int(info.lineType()), type);
        QCOMPARE(info.defaultValue, value);
        // Comparing two variants can treat an int and a double of the same value as equal, so the
        // stored type is checked on its own.
        QCOMPARE(info.defaultValue.userType(), value.userType());
        QVERIFY(info.uid() >= nextUid);
        // No event loop runs between these statements, and a deferred delete waits for one.
        // Sending the posted events by hand lets the dialog go before the pointer is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.dialog.isNull());
    }

    // Cancel emits nothing and leaves the dialog to its parent.
    void cancel()
    {
        Shown shown(QStringLiteral("jump"));
        QSignalSpy created(shown.dialog.data(), qOverload<ValInfo>(&CreateVariableDialog::accepted));
        QTest::mouseClick(shown.dialog->ui.cancelButton, Qt::LeftButton);
        // Carries out a deferred delete if there is one, so that a pointer still set afterwards
        // means that cancelling asked for none.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown.dialog.isNull());
        QVERIFY(!shown.dialog->isVisible());
        QCOMPARE(created.count(), 0);
    }

    void rangesOfTheEditors()
    {
        Shown shown(QStringLiteral("jump"));
        QCOMPARE(shown.dialog->ui.defaultValDoubleSpinBox->decimals(), 5);
        QCOMPARE(shown.dialog->ui.defaultValDoubleSpinBox->maximum(), 1e9);
        QCOMPARE(shown.dialog->ui.defaultValSpinBox->minimum(), -999999999);
        QCOMPARE(shown.dialog->windowTitle(), QStringLiteral("Create New Variable"));
    }
};

QTEST_MAIN(TestCreateVariableDialog)
#include "tst_createvariabledialog.moc"
