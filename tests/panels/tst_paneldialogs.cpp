/*
 * Tests the panels' dialogs: the export box dialog opened from the animation list, the special
 * clone dialog and the import dialog. Boxes supplies one entity with three animations and a posed
 * square, and its open() presses the real button. The export tests then edit or apply the box and
 * compare dialog, scene, animations and undo stack. The dialog deletes itself after closing, so
 * tests hold it in a QPointer, read what they need before Apply and wait for the pointer to become
 * null.
 */
#include <QtTest>
#include <QGraphicsView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include "canvas/entityinstance.h"
#include "document/file.h"
#include "document/longjob.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "panels/animationexportboxdialog.h"
#include "panels/animationlistdockwidget.h"
#include "panels/cloneanimationspecialdialog.h"
#include "panels/importprojectdialog.h"
#include "panelfixture.h"
#include "support/testsupport.h"

namespace {

// A 100 x 100 sprite placed from (10.4, -20.5), and two more animations beside the fixture's,
// in the animation list dock.
struct Boxes
{
    // Relies on folder being declared before canvas, since members are built in that order and the
    // path must be ready here.
    Boxes() : canvas(folder.path)
    {
        auto* images = new Folder(QStringLiteral("parts"));
        images->setId(0);
        canvas.fixture.document.appendFolder(images);
        auto* file = new File(QStringLiteral("parts/square.png"));
        file->setId(0);
        QImage picture(100, 100, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        file->setPixmap(QPixmap::fromImage(picture));
        // With the pivot at zero the square reaches right and down from its position, covering
        // 10.4 to 110.4 across and -20.5 to 79.5 down.
        file->setPivotPoint(0.0, 0.0);
        images->appendFile(file);
        Object* square = canvas.fixture.addObject(QStringLiteral("square"), SpriteObjectType);
        canvas.fixture.addRef(canvas.fixture.addMainlineKey(0), square);
        DisplayInfo info = transform(10.4, -20.5);
        info.setPivot(0.0, 0.0, false);
        canvas.fixture.addKey(square, 0, info)->fileInfo().setFile(file);
        // Makes three animations with the fixture's own, which is the number the entity scope has
        // to change.
        for (const char* name : {"b", "c"})
            canvas.fixture.entity->appendAnimation(new Animation(QString::fromLatin1(name), true));
        dock.setKelxData(&canvas.fixture.document);
        dock.setEntityInstance(canvas.show(0));
        dock.setCurrentToInstance();
        dock.show();
    }
    // Presses the dock's button and returns the dialog the dock holds; pressing again while it is
    // open gives the same dialog, not a second one.
    AnimationExportBoxDialog* open()
    {
        QTest::mousePress(dock.ui.editExportBoxButton, Qt::LeftButton);
        QTest::mouseRelease(dock.ui.editExportBoxButton, Qt::LeftButton);
        return dock.exportBoxDialog;
    }
    // Gives one rectangle per animation in the entity's order; an animation without a box of its
    // own gives a null QRect.
    QVector<QRect> boxes() const
    {
        QVector<QRect> all;
        for (int i = 0; i < canvas.fixture.entity->animationCount(); ++i)
            all << canvas.fixture.entity->animation(i)->getExportBox();
        return all;
    }

    ProjectFolder folder;
    MainDocument canvas;
    AnimationListDockWidget dock;
};

}

class TestPanelDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Without a box of its own the animation starts from the pose's sprites, in whole pixels.
    void exportBoxStartsFromThePose()
    {
        Boxes boxes;
        // Turns null when the dialog is deleted, which is how the tests see that it has closed.
        QPointer<AnimationExportBoxDialog> dialog = boxes.open();
        QVERIFY(dialog);
        QCOMPARE(boxes.open(), dialog.data());
        // The position 10.4, -20.5 becomes 10, -20, and the far edges are inclusive: 10 + 100 - 1
        // is 109 and -20 + 100 - 1 is 79. The width is therefore 109 - 10 + 1, or 100.
        QCOMPARE(dialog->ui.sourceRectLeftSpinBox->value(), 10.0);
        QCOMPARE(dialog->ui.sourceRectRightSpinBox->value(), 109.0);
        QCOMPARE(dialog->ui.sourceRectTopSpinBox->value(), -20.0);
        QCOMPARE(dialog->ui.sourceRectBottomSpinBox->value(), 79.0);
        QCOMPARE(dialog->ui.sourceRectWidthLabel->text(), QStringLiteral("100"));
        // The canvas has to draw the same box that the dialog shows.
        QCOMPARE(boxes.canvas.scene.exportBox, dialog->box());

        // Edges typed out of order are put in order when the editing ends.
        dialog->ui.sourceRectRightSpinBox->setFocus();
        // Selects the old number so that the 0 replaces it; Return then ends the editing, which is
        // when the edges are sorted.
        QTest::keyClick(dialog->ui.sourceRectRightSpinBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->ui.sourceRectRightSpinBox, QStringLiteral("0"));
        QTest::keyClick(dialog->ui.sourceRectRightSpinBox, Qt::Key_Return);
        // Left was 10 and right became 0, so the two change places, and the inclusive width is 10
        // - 0 + 1, or 11.
        QCOMPARE(dialog->ui.sourceRectLeftSpinBox->value(), 0.0);
        QCOMPARE(dialog->ui.sourceRectRightSpinBox->value(), 10.0);
        QCOMPARE(dialog->ui.sourceRectWidthLabel->text(), QStringLiteral("11"));

        // Cancel keeps the animation's box and closes.
        dialog->ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(!dialog);
        QVERIFY(boxes.canvas.fixture.animation->getExportBox().isEmpty());
        QVERIFY(boxes.canvas.undoTexts().isEmpty());
    }

    // A corner dragged on the canvas moves the dialog's edges with it.
    void canvasDragMovesTheEdges()
    {
        Boxes boxes;
        QPointer<AnimationExportBoxDialog> dialog = boxes.open();
        QVERIFY(dialog);
        QGraphicsView view(&boxes.canvas.scene);
        view.resize(400, 400);
        // At 400 x 400 around this centre the view shows roughly -140 to 260 across and -170 to
        // 230 down, so the whole drag stays inside it.
        view.centerOn(QPointF(60, 30));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* port = view.viewport();
        // Moves are sent as the window system sends them: QTest's move only sets the cursor.
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            // Positions are given in scene coordinates and turned into viewport pixels here, so
            // the calls below can use the box's own numbers.
            const QPoint point = view.mapFromScene(at);
            QMouseEvent event(type, point, port->mapToGlobal(point), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(port, &event);
        };
        // Takes hold of the bottom right corner, at the right and bottom edges the dialog started
        // with.
        send(QEvent::MouseButtonPress, QPointF(109, 79), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(130, 100), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(150, 120), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(dialog->ui.sourceRectRightSpinBox->value(), 150.0);
        QCOMPARE(dialog->ui.sourceRectBottomSpinBox->value(), 120.0);
        send(QEvent::MouseButtonRelease, QPointF(150, 120), Qt::LeftButton, Qt::NoButton);
        // The opposite corner must stay where it was, and the width follows as 150 - 10 + 1.
        QCOMPARE(dialog->ui.sourceRectLeftSpinBox->value(), 10.0);
        QCOMPARE(dialog->ui.sourceRectWidthLabel->text(), QStringLiteral("141"));
    }

    // The scopes: this animation alone is one command; the entity's animations one macro.
    void applyScopes_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("commands");
        QTest::addColumn<int>("changed");
        // A single command has no children, so its count is 0 although one animation changes; a
        // macro has one child per animation.
        QTest::newRow("this animation") << 0 << "change export box size" << 0 << 1;
        QTest::newRow("entity") << 1 << "change export box sizes" << 3 << 3;
        // The fixture's document has just the one entity, so the project scope gives the same
        // numbers as the entity scope.
        QTest::newRow("project") << 2 << "change export box sizes" << 3 << 3;
    }
    void applyScopes()
    {
        QFETCH(int, scope);
        QFETCH(QString, text);
        QFETCH(int, commands);
        QFETCH(int, changed);
        Boxes boxes;
        QPointer<AnimationExportBoxDialog> dialog = boxes.open();
        // In the order of the scope numbers in the data rows, since scope is used as the index.
        QRadioButton* radios[] = {dialog->ui.thisAnimationsRadioButton, dialog->ui.copyToAllAnimationsRadioButton,
                                  dialog->ui.copyToAllEntitiesRadioButton};
        radios[scope]->click();
        // Read before Apply, because the dialog is gone afterwards.
        const QRect expected = dialog->box();
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Apply), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(boxes.canvas.undoTexts(), QStringList({text}));
        QCOMPARE(boxes.canvas.stack.command(0)->childCount(), commands);
        QCOMPARE(boxes.boxes().count(expected), changed);
        boxes.canvas.stack.undo();
        // One undo has to take the box away from all three animations again, whichever scope was
        // applied.
        QCOMPARE(boxes.boxes().count(QRect()), 3);
    }

    // The calculated box is measured over the frames as a job: done, it is one undo step;
    // cancelled, nothing is stored and the dialog stays with the box it showed.
    void calculatedBox_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("done") << false;
        QTest::newRow("cancelled") << true;
    }
    void calculatedBox()
    {
        QFETCH(bool, cancelled);
        Boxes boxes;
        QPointer<AnimationExportBoxDialog> dialog = boxes.open();
        dialog->ui.calculateCheckBox->click();
        // Without padding the result is the square's bounds alone.
        dialog->ui.paddingSpinBox->setValue(0);
        // Kept so that the cancelled run can show that the dialog's box did not change.
        const QRect shown = dialog->box();
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Apply), Qt::LeftButton);
        QCOMPARE(LongJob::running().size(), 1);
        // Apply only starts the job. The spy is attached before the event loop runs again, so the
        // end of the job cannot be missed in either case.
        QPointer<LongJob> job = LongJob::running().first();
        QSignalSpy ended(job.data(), &LongJob::ended);
        if (cancelled)
            job->cancel();
        QTRY_COMPARE(ended.size(), 1);
        if (cancelled) {
            // After cancelling, the dialog must be open and usable again, so that the user can go
            // on from the same box.
            QVERIFY(dialog);
            QVERIFY(dialog->isEnabled());
            QCOMPARE(dialog->box(), shown);
            QVERIFY(boxes.canvas.undoTexts().isEmpty());
            QVERIFY(boxes.canvas.fixture.animation->getExportBox().isEmpty());
            return;
        }
        QTRY_VERIFY(!dialog);
        QCOMPARE(boxes.canvas.undoTexts(), QStringList({"change export box size"}));
        // The square at (10.4, -20.5), 100 pixels a side, in whole pixels around it.
        QCOMPARE(boxes.canvas.fixture.animation->getExportBox(), QRect(QPoint(10, -21), QPoint(111, 80)));
    }

    // Checking the frame calculation renames the three scopes and back.
    void calculationRenamesTheScopes()
    {
        Boxes boxes;
        AnimationExportBoxDialog* dialog = boxes.open();
        dialog->ui.calculateCheckBox->click();
        QCOMPARE(dialog->ui.copyToAllEntitiesRadioButton->text(),
                 QStringLiteral("calculate and apply to all animations in all entities"));
        // isVisibleTo asks whether the field itself is hidden inside the dialog, so the answer
        // does not depend on the dialog being on the screen.
        QVERIFY(!dialog->ui.sourceRectLeftSpinBox->isVisibleTo(dialog));
        dialog->ui.calculateCheckBox->click();
        QCOMPARE(dialog->ui.thisAnimationsRadioButton->text(), QStringLiteral("apply to this animation only"));
    }

    // The clone dialog hands on its four fields; Rotate wraps and the scales differ in bound.
    void cloneDialogHandsOnItsFields()
    {
        CloneAnimationSpecialDialog dialog;
        QSignalSpy completed(&dialog, &CloneAnimationSpecialDialog::specialCloneCompleted);
        // 360 is the top of the range, so one step up must come round to 0 instead of stopping.
        dialog.ui.rotateDoubleSpinBox->setValue(360);
        dialog.ui.rotateDoubleSpinBox->stepUp();
        QCOMPARE(dialog.ui.rotateDoubleSpinBox->value(), 0.0);
        dialog.ui.scaleXDoubleSpinBox->setValue(100);
        dialog.ui.scaleYDoubleSpinBox->setValue(100);
        // Both fields were given 100 and each cut it to its own maximum.
        QCOMPARE(dialog.ui.scaleXDoubleSpinBox->value(), 99.99);
        QCOMPARE(dialog.ui.scaleYDoubleSpinBox->value(), 99.0);
        // Brings both scales back into range so that the values sent on are exact in a float.
        dialog.ui.scaleXDoubleSpinBox->setValue(1);
        dialog.ui.scaleYDoubleSpinBox->setValue(1);
        dialog.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(completed.size(), 1);
        // The order is rotation, the field left untouched at 0, then the scales in x and y. The
        // variants hold floats except for the second, which is an int.
        QCOMPARE(completed.first(), QList<QVariant>({0.0f, 0, 1.0f, 1.0f}));
    }

    // The folder texts use the file's name up to its first dot.
    void importTextsUseTheBaseName()
    {
        KelxData document;
        // Two dots in the name tell the cases apart: cut at the first it gives "hero", cut at the
        // last it would give "hero.old".
        ImportProjectDialog dialog(nullptr, &document, QStringLiteral("/somewhere/hero.old.kelx"));
        QCOMPARE(dialog.ui.copyToSlashRadio->text(), QStringLiteral("Copy folders as hero/folderName"));
        QCOMPARE(dialog.ui.copyToPrependRadio->text(), QStringLiteral("Copy folders as hero_folderName"));
        // No button was touched, so this is the mode the dialog starts with.
        QCOMPARE(dialog.mode(), 0);
    }
};

QTEST_MAIN(TestPanelDialogs)
#include "tst_paneldialogs.moc"
