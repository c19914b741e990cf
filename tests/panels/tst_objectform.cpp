/*
 * Checks the form that shows and edits the position, angle, scale and opacity of the selected
 * objects. Form puts made-to-order sprites on a canvas for the tests of single rules, while the
 * later tests drive a whole window with an example project. The usual path is to select on the
 * canvas, read a box, type into it or drag the slider, and then compare the stored key and the
 * undo stack. An edit can show on the canvas before it is confirmed; a new step on the undo stack
 * is the sign that it was keyed.
 */
#include <QtTest>
#include <QDial>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QToolButton>

#include "canvas/entityinstance.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/pivothandle.h"
#include "canvas/transformboxsquarehandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/objectformwidget.h"
#include "panelfixture.h"
#include "support/editorstart.h"
#include "support/examplecanvas.h"
#include "support/modelfixture.h"
#include "support/testsupport.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"

namespace {

// Sprites keyed at 0 with the given transforms, on the canvas, with the form attached to the scene;
// with pictures, each shows a 40 x 20 picture about its centre.
struct Form
{
    // The transforms become the sprites s0, s1 and so on, in the same order as in objects, so an
    // index means the same sprite in select(), keyed() and the tests.
    explicit Form(const QVector<DisplayInfo>& transforms, bool pictures = false) : canvas(folder.path)
    {
        MainlineKey* key = canvas.fixture.addMainlineKey(0);
        // A null file also stands for "without pictures" in the loop below.
        File* file = nullptr;
        if (pictures) {
            auto* images = new Folder(QStringLiteral("images"));
            canvas.fixture.document.appendFolder(images);
            file = new File(QStringLiteral("images/picture.png"));
            images->appendFile(file);
            QImage picture(40, 20, QImage::Format_ARGB32);
            picture.fill(Qt::darkGreen);
            file->setPixmap(QPixmap::fromImage(picture));
        }
        for (int i = 0; i < transforms.size(); ++i) {
            Object* object = canvas.fixture.addObject(QStringLiteral("s%1").arg(i), SpriteObjectType);
            // Each sprite needs both a reference in the mainline key and a key on its own
            // timeline.
            canvas.fixture.addRef(key, object);
            // The pose is copied because the pivot may be changed below and the caller's
            // transforms are const.
            DisplayInfo pose = transforms.at(i);
            if (file)
                pose.setPivot(0.5, 0.5, false);
            TimelineKey* keyed = canvas.fixture.addKey(object, 0, pose);
            if (file)
                keyed->fileInfo().setFile(file);
            objects << object;
        }
        form.attachToScene(&canvas.scene);
        canvas.show(0);
        form.resize(200, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Selects the sprites on the canvas, as a click would.
    void select(const QVector<int>& which)
    {
        // Earlier selections are dropped first, so exactly the given sprites end up selected.
        canvas.scene.clearSelection();
        for (int i : which)
            canvas.item(objects.at(i))->setSelected(true);
    }
    // Reads what is stored in the sprite's first key, not what the canvas currently shows. The two
    // differ while an edit is live but not confirmed.
    DisplayInfo keyed(int i) const
    {
        return canvas.fixture.animation->timelineFromObjectId(objects.at(i)->id())->key(0)->displayInfo();
    }
    // Ctrl+A makes the new text replace the old value, and Return confirms it, which is what keys
    // the edit.
    void type(QDoubleSpinBox* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The order of these members matters. The canvas is built from the folder's path, so the
    // folder comes first; the form is attached to the canvas's scene, so it comes later and is
    // destroyed before it.
    ProjectFolder folder;
    MainDocument canvas;
    ObjectFormWidget form;
    QVector<Object*> objects;
};

// A point of the item that a click on the canvas finds with the item on top.
QPointF pointOnTop(QGraphicsScene* scene, ObjectGraphicsProxy* item)
{
    const QRectF r = item->boundingRect();
    // Tries points between 30 and 70 percent of the width and height, in steps of 5 percent. The
    // margin keeps them away from the item's edges.
    for (double u = 0.3; u <= 0.7; u += 0.05) {
        for (double v = 0.3; v <= 0.7; v += 0.05) {
            const QPointF p = item->mapToScene(QPointF(r.left() + u * r.width(), r.top() + v * r.height()));
            // The scene lists items from the top down, so the first visible sprite in this 4 x 4
            // square is the one on top. Handles and other kinds of items are passed over.
            for (QGraphicsItem* found : scene->items(QRectF(p - QPointF(2, 2), QSizeF(4, 4)))) {
                if (found->type() == ObjectGraphicsProxy::Type && found->isVisible()) {
                    if (found == item)
                        return p;
                    // Another sprite covers this point, so the search goes on with the next one.
                    break;
                }
            }
        }
    }
    // NaN tells the caller that the item is on top at none of the tried points; a point such as
    // (0, 0) could be a real answer.
    return QPointF(qQNaN(), qQNaN());
}

DisplayInfo withAlpha(double alpha)
{
    DisplayInfo info = transform(0, 0);
    info.setAlpha(alpha);
    return info;
}

}

class TestObjectForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The spin box shows the counter-clockwise angle; the dial the canvas angle less 90.
    void anglesAreShownCounterClockwise_data()
    {
        QTest::addColumn<double>("canvasAngle");
        QTest::addColumn<double>("shown");
        QTest::addColumn<int>("dial");
        // The dial counts thousandths of a degree and wraps below zero. A canvas angle of 0 gives
        // -90, which is 270 and so 270000; -30 gives -120, which is 240000. The box negates the
        // angle instead: 90 becomes -90, shown as 270.
        QTest::newRow("quarter") << 90.0 << 270.0 << 0;
        QTest::newRow("none") << 0.0 << 0.0 << 270000;
        QTest::newRow("negative") << -30.0 << 30.0 << 240000;
    }
    void anglesAreShownCounterClockwise()
    {
        QFETCH(double, canvasAngle);
        QFETCH(double, shown);
        QFETCH(int, dial);
        Form form({transform(10, 20, canvasAngle)});
        // With nothing selected the form has no target, so its boxes are disabled.
        QVERIFY(!form.form.ui.angleSpinBox->isEnabled());
        form.select({0});
        QVERIFY(form.form.ui.angleSpinBox->isEnabled());
        QCOMPARE(form.form.ui.angleSpinBox->value(), shown);
        QCOMPARE(form.form.ui.angleDial->value(), dial);
    }

    // The most opaque target takes the slider's value, the others keep their share; the
    // release keys them all in one step.
    void opacityScalesEveryTarget()
    {
        Form form({withAlpha(0.5), withAlpha(0.25)});
        form.select({0, 1});
        // The box shows the larger of 0.5 and 0.25 as a percentage, and the slider counts
        // thousandths of a percent.
        QCOMPARE(form.form.ui.alphaSpinBox->value(), 50.0);
        QCOMPARE(form.form.ui.alphaSlider->value(), 50000);
        QSlider* slider = form.form.ui.alphaSlider;
        QStyleOptionSlider option;
        // The option is filled by hand because the slider's own initStyleOption() is protected.
        // The style needs it to say where the handle is, and the press must hit the handle to
        // start a drag.
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.subControls = QStyle::SC_SliderHandle;
        const QPoint handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
        // The move is built by hand so that it reports the left button as held. Going 50 pixels
        // past the right edge takes the slider to its maximum.
        QMouseEvent move(QEvent::MouseMove, QPoint(slider->width() + 50, handle.y()), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
        // The box follows while the button is still down; the keys are compared only after the
        // release.
        QCOMPARE(form.form.ui.alphaSpinBox->value(), 100.0);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() + 50, handle.y()));
        // The first sprite goes from 0.5 to 1.0, a factor of 2, and the second takes the same
        // factor: 0.25 * 2 = 0.5.
        QCOMPARE(form.keyed(0).alpha(), 1.0);
        QCOMPARE(form.keyed(1).alpha(), 0.5);
        QCOMPARE(form.canvas.undoTexts(), QStringList({"'2 objects' opacity changed"}));
    }

    // A child whose parent is also selected is not scaled twice; an item that goes is forgotten.
    void opacityTargetsFollowTheSelection()
    {
        Form form({withAlpha(0.5), withAlpha(0.25)});
        form.select({0, 1});
        QCOMPARE(form.form.alphaProxies.size(), 2);
        form.canvas.scene.forgetProxy(form.canvas.item(form.objects.at(1)));
        // Both lists must lose the entry together, leaving one start value for the one remaining
        // target.
        QCOMPARE(form.form.alphaProxies.size(), 1);
        QCOMPARE(form.form.startAlphas.size(), 1);
    }

    // A typed scale from a start of 0 is the scale itself, never a division by 0.
    void scaleFromZeroTakesTheTypedValue()
    {
        // The last two arguments are the scales: 0 in x and 1 in y.
        Form form({transform(10, 20, 0, 0, 1)});
        form.select({0});
        QCOMPARE(form.form.ui.xScaleSpinBox->value(), 0.0);
        form.type(form.form.ui.xScaleSpinBox, QStringLiteral("2"));
        QCOMPARE(form.keyed(0).scaleX(), 2.0);
        // The position is checked as well, because an infinite or NaN factor would spread to
        // whatever it multiplies.
        QVERIFY(std::isfinite(form.keyed(0).x()));
        QCOMPARE(form.canvas.undoTexts(), QStringList({"s0 resized"}));
    }

    // A typed scale re-applies the selection through the box live, with the factor typed over
    // shown, and refits the box around the primary item; confirming keys it in one step.
    void typedScaleResizesThroughTheBox_data()
    {
        QTest::addColumn<double>("angle");
        // The polygons serve as lists of scale pairs: each point is one object, with its x scale
        // as x and its y scale as y.
        QTest::addColumn<QPolygonF>("starts");
        QTest::addColumn<bool>("xBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QPolygonF>("scales");
        QTest::addColumn<QString>("text");
        // Typing 4 over a shown 2 is a factor of 2 in x; the y scale of 3 stays.
        QTest::newRow("one object, x") << 0.0 << QPolygonF(QVector<QPointF>{{2, 3}}) << true << "4" << QPolygonF(QVector<QPointF>{{4, 3}})
                                       << "s0 resized";
        QTest::newRow("one turned object, y") << 30.0 << QPolygonF(QVector<QPointF>{{2, 3}}) << false << "6" << QPolygonF(QVector<QPointF>{{2, 6}})
                                              << "s0 resized";
        // The factor is shared, not the typed value: 2 over a shown 1 doubles both, so the scales
        // 1 and 2 become 2 and 4.
        QTest::newRow("two objects, x") << 0.0 << QPolygonF(QVector<QPointF>{{1, 1}, {2, 1}}) << true << "2"
                                        << QPolygonF(QVector<QPointF>{{2, 1}, {4, 1}}) << "2 objects resized";
    }
    void typedScaleResizesThroughTheBox()
    {
        QFETCH(double, angle);
        QFETCH(QPolygonF, starts);
        QFETCH(bool, xBox);
        QFETCH(QString, typed);
        QFETCH(QPolygonF, scales);
        QFETCH(QString, text);
        QVector<DisplayInfo> transforms;
        QVector<int> all;
        for (int i = 0; i < starts.size(); ++i) {
            // The objects stand 100 apart, at x = 10 and 110, which gives a selection of two a
            // real extent.
            transforms << transform(10 + 100 * i, 20, angle, starts.at(i).x(), starts.at(i).y());
            all << i;
        }
        // Pictures are needed here, since the box is compared with the corners of the item's
        // rectangle.
        Form form(transforms, true);
        form.select(all);
        QDoubleSpinBox* spin = xBox ? form.form.ui.xScaleSpinBox : form.form.ui.yScaleSpinBox;
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        // No Return yet: the checks that follow are about the live state, read from currentInfo
        // and not from the keys.
        QTest::keyClicks(spin, typed);
        for (int i = 0; i < starts.size(); ++i) {
            const DisplayInfo shown = form.canvas.item(form.objects.at(i))->currentInfo;
            QCOMPARE(QPointF(shown.scaleX(), shown.scaleY()), scales.at(i));
        }
        // The live change must leave the undo stack empty, or one edit would end up as several
        // steps.
        QVERIFY(form.canvas.undoTexts().isEmpty());
        // The box hugs the primary item again: its corners lie on the item's corners.
        TransformControlItemGroup* box = form.canvas.scene.transformBox();
        ObjectGraphicsProxy* primary = box->primaryChild();
        QVERIFY(primary);
        const QRectF bounds = primary->boundingRect();
        // Handle 0 is matched with the top left corner and handle 4 with the bottom right one.
        // Comparing in scene coordinates makes this hold for the turned object too.
        const QPointF topLeft = primary->mapToScene(bounds.topLeft()) - box->sizeHandles[0]->scenePos();
        const QPointF bottomRight = primary->mapToScene(bounds.bottomRight()) - box->sizeHandles[4]->scenePos();
        QVERIFY2(topLeft.manhattanLength() < 0.01 && bottomRight.manhattanLength() < 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(topLeft.manhattanLength()).arg(bottomRight.manhattanLength())));
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(form.canvas.undoTexts(), QStringList({text}));
        for (int i = 0; i < starts.size(); ++i)
            QCOMPARE(QPointF(form.keyed(i).scaleX(), form.keyed(i).scaleY()), scales.at(i));
        // A single object is resized in place, so its keyed position must still be the one it
        // started with.
        if (starts.size() == 1)
            QCOMPARE(QPointF(form.keyed(0).x(), form.keyed(0).y()), QPointF(10, 20));
    }

    // Typing a position keys the selection in one step; confirming an unchanged value keys nothing.
    void typedPositionIsOneStep()
    {
        Form form({transform(10, 20), transform(30, 40)});
        form.select({0, 1});
        // The start is read from the box, so the test does not depend on which x the form shows
        // for two objects.
        const double x = form.form.ui.xSpinBox->value();
        form.type(form.form.ui.xSpinBox, QString::number(x + 5));
        QCOMPARE(form.canvas.undoTexts(), QStringList({"2 objects moved"}));
        // Both objects move by the difference of 5, from 10 to 15 and from 30 to 35; they are not
        // both put at the typed x.
        QCOMPARE(form.keyed(0).x(), 15.0);
        QCOMPARE(form.keyed(1).x(), 35.0);
        // Typing the same number again is a difference of 0, so the stack stays at one step.
        form.type(form.form.ui.xSpinBox, QString::number(form.form.ui.xSpinBox->value()));
        QCOMPARE(form.canvas.undoTexts().size(), 1);
    }

    // In the example, a child sprite of a turned bone, picked with a click: a typed position stays
    // as typed, the other coordinate stays, the key holds both, and Enter on a value that did not
    // change keys nothing.
    void typedPositionOfATurnedChildStays()
    {
        ExampleStart start;
        KelvaneWindow* window = start.window;
        window->resize(1200, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        TimelineDockWidget* timeline = window->timelineDock();
        // Playback would change the time under the test. It is stopped first, and then the start
        // button brings the time to 0, where the arm's first key lies.
        if (timeline->isPlaying())
            QTest::mouseClick(timeline->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(!timeline->isPlaying());
        QTest::mouseClick(timeline->startButton, Qt::LeftButton);

        KelvaneGraphicsView* view = window->canvas;
        EntityInstance* instance = view->scene()->entityInstance(-1);
        QVERIFY(instance);
        QCOMPARE(instance->currentTime(false), 0);
        ObjectGraphicsProxy* arm = nullptr;
        // Stops at the first match. An index may yield no item, hence the null check.
        for (int i = 0; !arm && i < instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
            if (item && item->name() == QLatin1String("front_arm"))
                arm = item;
        }
        QVERIFY(arm);
        const QPointF on = pointOnTop(view->scene(), arm);
        QVERIFY(!qIsNaN(on.x()));
        // Scrolling changes how scene points map to pixels, so the point is brought into view
        // before it is mapped.
        view->ensureVisible(QRectF(on, QSizeF(1, 1)));
        const QPoint pixel = view->mapFromScene(on);
        // The release reports no button as held, as a real one does; the press reports the left
        // one.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, pixel, view->viewport()->mapToGlobal(pixel), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
        }
        QVERIFY(arm->isSelected());

        ObjectFormWidget* form = window->objectForm;
        QDoubleSpinBox* xBox = form->ui.xSpinBox;
        QDoubleSpinBox* yBox = form->ui.ySpinBox;
        QVERIFY(xBox->isEnabled());
        // The arm must not be turned by a multiple of 90 degrees. There the axes line up again,
        // and a mix-up between the parent's coordinates and the canvas's could go unnoticed.
        QVERIFY(std::fmod(std::fabs(arm->currentInfo.angle()), 90.0) > 1.0);
        const double x0 = xBox->value();
        const double y = yBox->value();
        const TimelineKey* keyed = arm->timeline()->key(0);
        QCOMPARE(keyed->storedTime(), 0);
        // Copied now, because the key itself changes with the edits below; the last check compares
        // against these values.
        const QPointF keyedBefore(keyed->displayInfo().x(), keyed->displayInfo().y());
        QUndoStack* stack = window->undoStack;
        // Steps are counted from here, so the test does not assume an empty stack.
        const int steps = stack->count();
        TransformControlItemGroup* box = view->scene()->transformBox();
        auto type = [](QDoubleSpinBox* spin, const QString& text) {
            spin->setFocus();
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, text);
            QTest::keyClick(spin, Qt::Key_Return);
        };
        // Both boxes, where the canvas puts the arm, and the pivot handle on it.
        auto check = [&](double x) {
            QCOMPARE(xBox->value(), x);
            QCOMPARE(yBox->value(), y);
            const QPointF at(arm->currentInfo.x(), arm->currentInfo.y());
            QVERIFY2((at - QPointF(x, y)).manhattanLength() < 1e-4,
                     qPrintable(QStringLiteral("%1 %2").arg(at.x(), 0, 'f', 5).arg(at.y(), 0, 'f', 5)));
            const QPointF handle = box->pivotHandle->scenePos() - arm->scenePos();
            QVERIFY2(handle.manhattanLength() < 1e-4,
                     qPrintable(QStringLiteral("%1 %2").arg(handle.x()).arg(handle.y())));
        };
// A failed comparison inside the lambda returns only from the lambda. The macro looks for that
// failure and leaves the test itself, so later steps do not run on a wrong state.
#define CHECK_AT(x)                                                                                                    \
    do {                                                                                                               \
        check(x);                                                                                                      \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

        type(xBox, QStringLiteral("41.0459"));
        CHECK_AT(41.0459);
        type(xBox, QStringLiteral("100"));
        CHECK_AT(100.0);
        // Each confirmed value is its own step: 41.0459 and then 100 make two, found at the
        // indexes steps and steps + 1.
        QCOMPARE(stack->count(), steps + 2);
        QCOMPARE(stack->text(steps), QStringLiteral("front_arm moved"));
        QCOMPARE(stack->text(steps + 1), QStringLiteral("front_arm moved"));
        // Enter on the box left alone, and on the value just keyed, changes nothing.
        type(yBox, QString());
        // The box already holds 100, so this second Return has nothing to key.
        QTest::keyClick(xBox, Qt::Key_Return);
        QCOMPARE(stack->count(), steps + 2);
        CHECK_AT(100.0);
        // The keys hold the typed position: the canvas shows it again from them.
        stack->undo();
        // After the undo the canvas can only get 41.0459 from the key, so this checks the stored
        // position and not a leftover of the typing.
        CHECK_AT(41.0459);
        stack->redo();
        CHECK_AT(100.0);
        // Typed back, the position is keyed as the file had it: nothing drifted into the key.
        type(xBox, QString::number(x0, 'f', 5));
        CHECK_AT(x0);
        QCOMPARE(stack->count(), steps + 3);
        // The key is compared in its own coordinates. Three edits have gone from the typed
        // position to the key by now, and the sum of both differences must stay below 0.0001.
        const QPointF keyedAfter(keyed->displayInfo().x(), keyed->displayInfo().y());
        QVERIFY2((keyedAfter - keyedBefore).manhattanLength() < 1e-4,
                 qPrintable(QStringLiteral("%1 %2").arg(keyedAfter.x() - keyedBefore.x()).arg(keyedAfter.y() - keyedBefore.y())));
#undef CHECK_AT
    }

    // A value typed right after the click that selected an object undoes to the selection the
    // edit started from: the object stays selected and the form shows it as before.
    void undoOfATypedValueKeepsTheSelection_data()
    {
        // The field is the object name of the spin box, by which findChild() looks it up in the
        // form.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("step");
        QTest::newRow("x") << "xSpinBox" << "41" << "body moved";
        QTest::newRow("angle") << "angleSpinBox" << "30" << "body angle changed";
        QTest::newRow("x scale") << "xScaleSpinBox" << "2" << "body resized";
        QTest::newRow("opacity") << "alphaSpinBox" << "50" << "'body' opacity changed";
    }
    void undoOfATypedValueKeepsTheSelection()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, step);
        ExampleCanvas example;
        QVERIFY(example.exposed);
        QUndoStack* stack = example.window->undoStack;
        QDoubleSpinBox* box = example.window->objectForm->findChild<QDoubleSpinBox*>(field);
        QVERIFY(box);
        QVERIFY(example.click(QStringLiteral("body")));
        QCOMPARE(example.selectedNames(), QStringList{"body"});
        QVERIFY(box->isEnabled());
        // The value and the number of steps are taken after the click and before the typing, as
        // this is the state that the undo has to bring back.
        const double shown = box->value();
        const int steps = stack->count();

        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(stack->count(), steps + 1);
        QCOMPARE(stack->undoText(), step);
        // The window's own action is used and not the stack directly, so whatever the window does
        // around an undo is covered as well.
        example.window->actionUndo->trigger();

        // The index goes back while the step stays on the stack, which is why its text can still
        // be read as the redo text.
        QCOMPARE(stack->index(), steps);
        QCOMPARE(stack->redoText(), step);
        QCOMPARE(example.selectedNames(), QStringList{"body"});
        QVERIFY(box->isEnabled());
        QCOMPARE(box->value(), shown);
    }

    // Once Return commits a typed value, the window's undo and redo keys pressed in the focused
    // field step the project, as they do from the canvas; typing not committed yet is the
    // field's own to undo.
    void undoKeysInACommittedField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QKeySequence>("redo");
        // The two rows use different redo keys, so both sequences are covered, each with a
        // different field.
        QTest::newRow("x, Ctrl+Y") << "xSpinBox" << "41" << "body moved" << QKeySequence(Qt::CTRL | Qt::Key_Y);
        QTest::newRow("opacity, Ctrl+Shift+Z")
            << "alphaSpinBox" << "50" << "'body' opacity changed" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    }
    void undoKeysInACommittedField()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, step);
        QFETCH(QKeySequence, redo);
        ExampleCanvas example;
        QVERIFY(example.exposed);
        QUndoStack* stack = example.window->undoStack;
        QDoubleSpinBox* box = example.window->objectForm->findChild<QDoubleSpinBox*>(field);
        QVERIFY(box);
        QVERIFY(example.click(QStringLiteral("body")));
        QVERIFY(box->isEnabled());
        const double shown = box->value();
        const int steps = stack->count();
        // A real click puts the focus in the field; the keys sent from here on depend on it being
        // there.
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->hasFocus());

        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
        // The text is typed but not confirmed, so Ctrl+Z takes back the typing and the project's
        // stack keeps its count.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->value(), shown);
        QCOMPARE(stack->count(), steps);

        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        // Read back from the box and not parsed from the typed text, so the comparison after the
        // redo uses the field's own value.
        const double committed = box->value();
        // mid(steps) leaves out the steps from before the edit, so exactly one new step is
        // expected.
        QCOMPARE(undoTexts(*stack).mid(steps), QStringList{step});
        // The same key in the same field as above, but now with nothing left uncommitted, so it
        // undoes the project's step instead.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stack->index(), steps);
        QCOMPARE(stack->redoText(), step);
        QCOMPARE(box->value(), shown);
        QTest::keySequence(box, redo);
        QCOMPARE(stack->index(), steps + 1);
        QCOMPARE(stack->undoText(), step);
        QCOMPARE(box->value(), committed);
        QCOMPARE(example.selectedNames(), QStringList{"body"});
        // The focus must survive undo and redo, or the next key press would go elsewhere.
        QVERIFY(box->hasFocus());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestObjectForm)
#include "tst_objectform.moc"
