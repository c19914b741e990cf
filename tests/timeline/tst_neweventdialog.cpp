/*
 * Checks the dialog that creates an event object with its timeline and first key. Posed supplies a
 * document with a sprite shown at 500 ms, enter types a name and presses a button, and the outcome
 * is read from the object names, the undo texts and the animation. A created event has to be one
 * undo step, and refused input has to leave both the names and the stack as they were.
 */
#include <QtTest>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"
#include "timeline/neweventdialog.h"

namespace {

// A sprite "arm" posed at (30, 40), turned and half see-through, shown at 500 ms.
struct Posed : DocumentCanvas
{
    // The pose differs from the defaults, so an event key that copied the arm would show up in the
    // comparisons. The shown time of 500 lies away from the arm's key at 0, which ties the new
    // key's time to the canvas.
    Posed()
    {
        arm = fixture.addObject("arm", SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), arm);
        DisplayInfo pose = transform(30, 40, 45, 2, 3);
        pose.setAlpha(0.5);
        fixture.addKey(arm, 0, pose);
        show(500);
    }
    QStringList objectNames() const
    {
        QStringList names;
        for (int i = 0; i < fixture.entity->objectCount(); ++i)
            names << fixture.entity->object(i)->name();
        return names;
    }
    Object* arm = nullptr;
};

void enter(NewEventDialog* dialog, const QString& name, QDialogButtonBox::StandardButton button)
{
    // Typing key by key runs the edit's signals as a user would, which the state of OK depends on.
    QTest::keyClicks(dialog->lineEdit, name);
    QTest::mouseClick(dialog->buttonBox->button(button), Qt::LeftButton);
}

}

class TestNewEventDialog : public QObject
{
    Q_OBJECT

private slots:
    // The event object, its timeline (the animation's last) and a key at the
    // current time with the default transform, in one step that undo takes back.
    void addsAnEventTimeline()
    {
        Posed doc;
        const QByteArray before = doc.saved();
        QWidget parent;
        auto* dialog = new NewEventDialog(&parent);
        QCOMPARE(dialog->windowTitle(), QString("Create New Event Timeline"));
        enter(dialog, "step", QDialogButtonBox::Ok);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));

        QCOMPARE(doc.undoTexts(), QStringList{"added event step"});
        QCOMPARE(doc.objectNames(), (QStringList{"arm", "step"}));
        Object* event = doc.fixture.entity->objectFromName("step");
        QCOMPARE(int(event->objectType()), int(EventObjectType));
        Timeline* timeline = doc.fixture.animation->timeline(-1);
        QCOMPARE(timeline->object(), event);
        QCOMPARE(timeline->keyCount(), 1);
        TimelineKey* key = timeline->key(0);
        QCOMPARE(key->time(true), 500);
        const DisplayInfo& info = key->displayInfo();
        COMPARE_TRANSFORM(info, transform(0, 0));
        QCOMPARE(info.alpha(), 1.0);
        QCOMPARE(info.tint(), QColor(Qt::white));
        QCOMPARE(QSizeF(info.width(), info.height()), QSizeF(200, 200));

        doc.stack.undo();
        QCOMPARE(doc.objectNames(), QStringList{"arm"});
        // Equal bytes show that the object, the timeline and the key are gone together.
        QCOMPARE(doc.saved(), before);
    }

    // A name in use gets a suffix, so that undo removes the new object and
    // not the old one; a blank name is refused; Cancel changes nothing.
    void namesAndRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        // The button travels as an int, which needs no registered metatype, and is cast back in
        // the test.
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("in use") << "arm" << int(QDialogButtonBox::Ok) << QStringList{"added event arm_2"}
                                << QStringList{"arm", "arm_2"};
        // The suffix goes on the typed name as a whole: arm_2 becomes arm_2_2 and doesn't count up
        // to arm_3.
        QTest::newRow("suffix in use too") << "arm_2" << int(QDialogButtonBox::Ok) << QStringList{"added event arm_2_2"}
                                           << QStringList{"arm", "arm_2", "arm_2_2"};
        QTest::newRow("blank") << "   " << int(QDialogButtonBox::Ok) << QStringList() << QStringList{"arm"};
        QTest::newRow("cancel") << "step" << int(QDialogButtonBox::Cancel) << QStringList() << QStringList{"arm"};
    }
    void namesAndRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(int, button);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, names);
        Posed doc;
        // Added before namesBefore is read and without an undo step, so undo has to leave this
        // arm_2 in place.
        if (typed == "arm_2")
            doc.fixture.addObject("arm_2", EventObjectType);
        const QStringList namesBefore = doc.objectNames();
        QWidget parent;
        auto* dialog = new NewEventDialog(&parent);
        enter(dialog, typed, QDialogButtonBox::StandardButton(button));
        // OK is disabled for a blank name; accepting anyway adds nothing.
        if (typed.trimmed().isEmpty()) {
            QVERIFY(!dialog->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
            // Emits the signal by name, past the disabled button, so the dialog's own handling of
            // a blank name is reached.
            QMetaObject::invokeMethod(dialog->buttonBox, "accepted");
        }
        QCOMPARE(doc.undoTexts(), steps);
        QCOMPARE(doc.objectNames(), names);
        if (!steps.isEmpty()) {
            doc.stack.undo();
            QCOMPARE(doc.objectNames(), namesBefore);
        }
    }

    // Without a shown entity nothing happens.
    void withoutInstance()
    {
        // Nothing calls show here. The name typed is a valid one, so the missing entity alone is
        // the reason that nothing is added.
        DocumentCanvas doc;
        QWidget parent;
        auto* dialog = new NewEventDialog(&parent);
        enter(dialog, "step", QDialogButtonBox::Ok);
        QCOMPARE(doc.stack.count(), 0);
        QCOMPARE(doc.fixture.entity->objectCount(), 0);
    }
};

QTEST_MAIN(TestNewEventDialog)
#include "tst_neweventdialog.moc"
