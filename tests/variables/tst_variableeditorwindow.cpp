/*
 * Drives the variable editor through the running main window: it loads the example project, asks
 * the document to show the editor for an animation, and lets a repeating timer play the user in
 * the modal windows that follow. A step counter leads the timer from naming a variable, to filling
 * in the create dialog, to adding a tag and leaving the editor. The model and the undo stack are
 * then compared with counts taken beforehand, and both changes are undone in reverse order.
 */
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "variables/tagmanager.h"
#include "variables/ui/createvariabledialog.h"
#include "variables/ui/editvariabledialog.h"
#include "variables/valinfocollection.h"

// The editor of variables and tags as the main window opens it on the example project.
class TestVariableEditorWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Double clicking a variable row asks the document to show the editor;
    // a variable and a tag are added in it, each one step, and undone.
    void addAndUndoOnTheExample()
    {
        ScriptedPrompts prompts;
        EditorStart start;
        KelvaneWindow* window = start.window;
        window->loadOnOpen(KelvaneWindow::exampleProjectPath());
        QVERIFY(openEnded(window));
        KelxData* document = KelvaneWindow::kelx;
        QVERIFY(document && document->entity(0));
        Entity* walker = document->entity(0);
        Animation* walk = walker->animation(0);
        QVERIFY(walk);
        // The example may already hold tags and undo steps, so the later checks are relative to
        // these two counts.
        const int stepsBefore = document->undoStack()->count();
        const int tagsBefore = document->tagManager()->tagCount();

        // Each modal window is answered once it shows.
        int step = 0;
        // Becomes null by itself when the dialog is deleted, which is how the test sees below that
        // the editor is gone.
        QPointer<EditVariableDialog> shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            EditVariableDialog* editor = qobject_cast<EditVariableDialog*>(modal);
            CreateVariableDialog* create = qobject_cast<CreateVariableDialog*>(modal);
            if (step == 0 && editor) {
                shown = editor;
                editor->ui.variableNameLineEdit->setFocus();
                QTest::keyClicks(editor->ui.variableNameLineEdit, QStringLiteral("lives"));
                QTest::keyClick(editor->ui.variableNameLineEdit, Qt::Key_Return);
                step = 1;
            } else if (step == 1 && create) {
                create->ui.typeComboBox->setCurrentIndex(1);
                create->ui.defaultValSpinBox->setValue(3);
                QTest::mouseClick(create->ui.createVariableButton, Qt::LeftButton);
                step = 2;
            } else if (step == 2 && editor) {
                editor->ui.addTagLineEdit->setFocus();
                QTest::keyClicks(editor->ui.addTagLineEdit, QStringLiteral("hero"));
                // Typing may have opened a popup that takes the keyboard; Return goes to it when
                // there is one, else to the line edit.
                QWidget* popup = QApplication::activePopupWidget();
                QTest::keyClick(popup ? popup : editor->ui.addTagLineEdit, Qt::Key_Return);
                QTest::keyClick(editor, Qt::Key_Escape);
                step = 3;
            } else if (modal && step >= 3) {
                // Anything else would hold the test.
                modal->close();
            }
        });
        answer.start(10);
        // The whole exchange has to happen inside this call: the timer is stopped right after it
        // and step is checked at once, so a window left unanswered shows up as a step below 3.
        document->emitShowTimelineEditor(walk, LineTimeId(LineId(), 200));
        answer.stop();

        QCOMPARE(step, 3);
        QTRY_VERIFY(shown.isNull());
        // Held by value, so its id can still be looked up after the undo has removed the
        // definition.
        const ValInfo lives = walker->variableDefinitions()->infoFromName(QStringLiteral("lives"));
        QCOMPARE(lives.lineType(), VAR_INT);
        QCOMPARE(lives.defaultVariant(), QVariant(3));
        QVERIFY(walk->valueLines()->line(LineId(lives)));
        QVERIFY(document->tagManager()->tagFromName(QStringLiteral("hero")).isValid());
        QUndoStack* stack = document->undoStack();
        QCOMPARE(stack->count(), stepsBefore + 2);
        QCOMPARE(stack->text(stack->count() - 2), QStringLiteral("Variable Decleration Changed"));
        QCOMPARE(stack->text(stack->count() - 1), QStringLiteral("tag list changed"));

        // The tag was added last, so the first undo takes back the tag and the second the variable
        // together with its line in the animation.
        window->actionUndo->trigger();
        QVERIFY(!document->tagManager()->tagFromName(QStringLiteral("hero")).isValid());
        QCOMPARE(document->tagManager()->tagCount(), tagsBefore);
        window->actionUndo->trigger();
        QCOMPARE(walker->variableDefinitions()->idFromName(QStringLiteral("lives")), LineId::NO_ID);
        QVERIFY(!walk->valueLines()->line(LineId(lives)));
    }
};

QTEST_MAIN(TestVariableEditorWindow)
#include "tst_variableeditorwindow.moc"
