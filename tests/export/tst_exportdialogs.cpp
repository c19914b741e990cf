/*
 * Drives the frame baking dialog and the batch image export dialog with simulated clicks and keys,
 * then checks the files, the undo stack and the intervals they leave behind. Each test that opens
 * a dialog first builds an Example, which loads a copied project, and a ScriptedPrompts, which
 * supplies queued file names and records the save choosers. The dialogs are handed neither of
 * them, so both must exist before a dialog is used. Accepted exports run from the event loop, so
 * the tests wait until LongJob::running() is empty before they read output.
 */
#include <QtTest>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QJsonDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStandardItemModel>
#include <QUndoStack>

#include "document/longjob.h"
#include "export/animationlengthtreeview.h"
#include "export/batchexportframesdialog.h"
#include "export/exporttobakedframesdialog.h"
#include "model/animation.h"
#include "model/entity.h"
#include "canvas/entityinstance.h"
#include "support/documentcanvas.h"
#include "support/editorstart.h"
#include "support/modelfixture.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Clicks the cell, opens its editor with F2, types the text and confirms it.
void type(AnimationLengthTreeView* view, const QModelIndex& index, const QString& text)
{
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view. It makes the cell current, which is the cell that F2 then edits.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTest::keyClick(view->viewport(), Qt::Key_F2);
    QWidget* editor = view->indexWidget(index);
    // A failure here is recorded but returns from this helper only; the calling test goes on with
    // its next statement.
    QVERIFY(editor);
    // Selects the old value so that the typed text replaces it: over 100, typing 200 gives 200 and
    // not a mix of both.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the typed value from the event loop.
    QCoreApplication::processEvents();
}

// The example project copied to a temporary folder and opened as the main
// window's document, its walker's first animation on the main canvas.
struct Example : FolderCopy, DocumentCanvas
{
    // The folder copy is the first base, so it is constructed before the canvas and destroyed
    // after it.
    Example() : FolderCopy(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"))
    {
        // The fixture's document is emptied before the example is loaded into it. If the file
        // can't be opened, the constructor returns early and sets up no instance.
        fixture.document.clear();
        if (!fixture.document.openFile(dir.filePath(QStringLiteral("walker.kelx"))))
            return;
        Entity* walker = fixture.document.entity(0);
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(walker, walker->animation(0), nullptr);
        setTime(0);
    }
};

// Entities are the top rows of the tree and their animations the rows below them. For example, (0,
// 0, 1) is the first entity's first animation, in the column that holds its interval.
QModelIndex cell(AnimationLengthTreeView* view, int entity, int animation, int column)
{
    return view->model()->index(animation, column, view->model()->index(entity, 0));
}

}

class TestExportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The example baked in both forms through the dialog, after its walk was given
    // a new interval: one frame record per step of each animation.
    void bakeTheExample_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xml") << "walker.kelxb";
        QTest::newRow("json") << "walker.keljb";
    }
    void bakeTheExample()
    {
        QFETCH(QString, name);
        Example start;
        ScriptedPrompts prompts;
        KelxData* document = &start.fixture.document;
        QUndoStack* stack = document->undoStack();
        // Taken before the dialog opens, so that the first command pushed by the dialog can be
        // found at this position and undone at the end.
        const int stepsBefore = stack->count();
        const QString path = start.dir.filePath(name);
        // Must be queued before OK is clicked, because the chooser is answered during that click.
        prompts.saveFileNames << path;

        ExportToBakedFramesDialog dialog;
        dialog.show();
        // The cell and button positions used for the clicks are dependable only once the window
        // has been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Bake Frames and Export"));
        type(dialog.ui.animLengthTreeView, cell(dialog.ui.animLengthTreeView, 0, 0, 1), QStringLiteral("200"));
        QPushButton* ok = dialog.ui.buttonBox->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->text(), QStringLiteral("Apply Changes and Export"));
        QTest::mouseClick(ok, Qt::LeftButton);

        QCOMPARE(prompts.saveDialogs.size(), 1);
        QVERIFY(prompts.saveDialogs[0].startsWith(QStringLiteral("Save Baked Kelvane Project|")));
        // Only the first new command is compared; mid() gives an empty list, and so a failure, if
        // nothing was pushed.
        QCOMPARE(undoTexts(*stack).mid(stepsBefore, 1), QStringList{"Animation Snapping Intervals Edited"});
        Entity* walker = document->entity(0);
        QCOMPARE(walker->animation(0)->snappingInterval(), 200);
        // The bake runs from the loop once the dialog has gone.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        QCOMPARE(start.window.statusBar()->currentMessage(), QStringLiteral("Baked project saved"));

        // Frames per animation: walk 1000 at 200, idle 2000 at 100.
        QMap<QString, int> frames;
        const QByteArray bytes = TestSupport::fileBytes(path);
        if (name.endsWith(QLatin1String("kelxb"))) {
            QDomDocument xml;
            QVERIFY(xml.setContent(bytes));
            const QDomElement entity = xml.documentElement().firstChildElement(QStringLiteral("ent"));
            QCOMPARE(entity.attribute(QStringLiteral("nm")), QStringLiteral("walker"));
            // Walks the direct children only, while the frame records are counted at any depth
            // below each animation.
            for (QDomElement animation = entity.firstChildElement(QStringLiteral("anim")); !animation.isNull();
                 animation = animation.nextSiblingElement(QStringLiteral("anim")))
                frames[animation.attribute(QStringLiteral("nm"))] =
                    animation.elementsByTagName(QStringLiteral("frm")).size();
        } else {
            QJsonParseError error;
            const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            // A missing key or an empty list gives an empty value at each step, so malformed
            // output leaves the map empty and fails at the counts below instead of crashing.
            for (const QVariant& animation : json.object().toVariantMap().value(QStringLiteral("ent")).toList()
                                                 .value(0).toMap().value(QStringLiteral("anim")).toList()) {
                const QVariantMap map = animation.toMap();
                frames[map.value(QStringLiteral("nm")).toString()] = map.value(QStringLiteral("frm")).toList().size();
            }
        }
        // 1000 / 200 gives 5 frames and not 6, so the end time adds no record of its own. An
        // animation missing from the output reads as 0 and fails too.
        QCOMPARE(frames.value(QStringLiteral("walk")), 5);
        QCOMPARE(frames.value(QStringLiteral("idle")), 20);

        // Loops on index() because undo() lowers it, while count() still includes the undone
        // commands and would never fall.
        while (stack->index() > stepsBefore)
            stack->undo();
        QCOMPARE(walker->animation(0)->snappingInterval(), 100);
    }

    void bakeWithoutEditsPushesNothing()
    {
        Example start;
        ScriptedPrompts prompts;
        QUndoStack* stack = &start.stack;
        const int stepsBefore = stack->count();
        ExportToBakedFramesDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Cancelled twice: the dialog's chooser, then the bake's own.
        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // No file name was queued, so each chooser counts as cancelled. The second one may open
        // after the click has returned, hence the polling.
        QTRY_COMPARE(prompts.saveDialogs.size(), 2);
        QVERIFY(LongJob::running().isEmpty());
        QCOMPARE(stack->count(), stepsBefore);
    }

    void batchDialogEditsIntervalsOnlyWhileAllowed()
    {
        Example start;
        ScriptedPrompts prompts;
        BatchExportFramesDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Batch Image Export"));
        QVERIFY(dialog.ui.separateImagesRadio->isChecked());
        QVERIFY(dialog.ui.buttonBox->button(QDialogButtonBox::Ok)->isEnabled());

        AnimationLengthTreeView* tree = dialog.ui.animLengthTreeView;
        type(tree, cell(tree, 0, 0, 1), QStringLiteral("40"));
        QCOMPARE(cell(tree, 0, 0, 1).data().toDouble(), 40.0);
        QTest::keyClick(dialog.ui.allowEditingCheckBox, Qt::Key_Space);
        QVERIFY(!tree->isEnabled());
        // Unticking the box drops the typed 40 and shows the interval of 100 again, besides
        // disabling the tree.
        QCOMPARE(cell(tree, 0, 0, 1).data().toDouble(), 100.0);
        QTest::keyClick(dialog.ui.allowEditingCheckBox, Qt::Key_Space);
        QVERIFY(tree->isEnabled());

        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(prompts.saveDialogs.isEmpty());
        // The typed 40 stayed within the dialog: cancelling opens no chooser and the animation
        // keeps its 100.
        QCOMPARE(start.fixture.document.entity(0)->animation(0)->snappingInterval(), 100);
    }

    // The batch's chosen type reaches the image export run: GIFs, no PNG frames.
    void batchExportsTheChosenType()
    {
        Example start;
        ScriptedPrompts prompts;
        QTemporaryDir out;
        // A name without a suffix, so the GIF files found below get theirs from the chosen type.
        prompts.saveFileNames << out.filePath(QStringLiteral("batch"));
        BatchExportFramesDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // On the label: a radio button takes clicks on its indicator and text only.
        QTest::mouseClick(dialog.ui.gifRadio, Qt::LeftButton, Qt::NoModifier, QPoint(8, dialog.ui.gifRadio->height() / 2));
        QVERIFY(dialog.ui.gifRadio->isChecked());
        QTest::mouseClick(dialog.ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(prompts.saveDialogs.size(), 1);
        // The export runs from the loop once the dialog has gone.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        // The files are matched by suffix only; their names, number and contents are not checked
        // here.
        QVERIFY(!QDir(out.path()).entryList({QStringLiteral("*.gif")}, QDir::Files).isEmpty());
        QVERIFY(QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TestExportDialogs)
#include "tst_exportdialogs.moc"
