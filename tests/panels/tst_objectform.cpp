#include <QtTest>
#include <QDial>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QStyleOptionSlider>

#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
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
#include "support/testsupport.h"

namespace {

// Sprites keyed at 0 with the given transforms, on the canvas, with the form attached to the scene;
// with pictures, each shows a 40 x 20 picture about its centre.
struct Form
{
    explicit Form(const QVector<DisplayInfo>& transforms, bool pictures = false) : canvas(folder.path)
    {
        MainlineKey* key = canvas.fixture.addMainlineKey(0);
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
            canvas.fixture.addRef(key, object);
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
        canvas.scene.clearSelection();
        for (int i : which)
            canvas.item(objects.at(i))->setSelected(true);
    }
    DisplayInfo keyed(int i) const
    {
        return canvas.fixture.animation->timelineFromObjectId(objects.at(i)->id())->key(0)->displayInfo();
    }
    void type(QDoubleSpinBox* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    ProjectFolder folder;
    MainDocument canvas;
    ObjectFormWidget form;
    QVector<Object*> objects;
};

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
        QVERIFY(!form.form.angleSpinBox->isEnabled());
        form.select({0});
        QVERIFY(form.form.angleSpinBox->isEnabled());
        QCOMPARE(form.form.angleSpinBox->value(), shown);
        QCOMPARE(form.form.angleDial->value(), dial);
    }

    // The most opaque target takes the slider's value, the others keep their share; the
    // release keys them all in one step.
    void opacityScalesEveryTarget()
    {
        Form form({withAlpha(0.5), withAlpha(0.25)});
        form.select({0, 1});
        QCOMPARE(form.form.alphaSpinBox->value(), 50.0);
        QCOMPARE(form.form.alphaSlider->value(), 50000);
        QSlider* slider = form.form.alphaSlider;
        QStyleOptionSlider option;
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
        QMouseEvent move(QEvent::MouseMove, QPoint(slider->width() + 50, handle.y()), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
        QCOMPARE(form.form.alphaSpinBox->value(), 100.0);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() + 50, handle.y()));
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
        QCOMPARE(form.form.alphaProxies.size(), 1);
        QCOMPARE(form.form.startAlphas.size(), 1);
    }

    // A typed scale from a start of 0 is the scale itself, never a division by 0.
    void scaleFromZeroTakesTheTypedValue()
    {
        Form form({transform(10, 20, 0, 0, 1)});
        form.select({0});
        QCOMPARE(form.form.xScaleSpinBox->value(), 0.0);
        form.type(form.form.xScaleSpinBox, QStringLiteral("2"));
        QCOMPARE(form.keyed(0).scaleX(), 2.0);
        QVERIFY(std::isfinite(form.keyed(0).x()));
        QCOMPARE(form.canvas.undoTexts(), QStringList({"s0 resized"}));
    }

    // A typed scale re-applies the selection through the box live, with the factor typed over
    // shown, and refits the box around the primary item; confirming keys it in one step.
    void typedScaleResizesThroughTheBox_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPolygonF>("starts");
        QTest::addColumn<bool>("xBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QPolygonF>("scales");
        QTest::addColumn<QString>("text");
        QTest::newRow("one object, x") << 0.0 << QPolygonF(QVector<QPointF>{{2, 3}}) << true << "4" << QPolygonF(QVector<QPointF>{{4, 3}})
                                       << "s0 resized";
        QTest::newRow("one turned object, y") << 30.0 << QPolygonF(QVector<QPointF>{{2, 3}}) << false << "6" << QPolygonF(QVector<QPointF>{{2, 6}})
                                              << "s0 resized";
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
            transforms << transform(10 + 100 * i, 20, angle, starts.at(i).x(), starts.at(i).y());
            all << i;
        }
        Form form(transforms, true);
        form.select(all);
        QDoubleSpinBox* spin = xBox ? form.form.xScaleSpinBox : form.form.yScaleSpinBox;
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, typed);
        for (int i = 0; i < starts.size(); ++i) {
            const DisplayInfo shown = form.canvas.item(form.objects.at(i))->currentInfo;
            QCOMPARE(QPointF(shown.scaleX(), shown.scaleY()), scales.at(i));
        }
        QVERIFY(form.canvas.undoTexts().isEmpty());
        // The box hugs the primary item again: its corners lie on the item's corners.
        TransformControlItemGroup* box = form.canvas.scene.transformBox();
        ObjectGraphicsProxy* primary = box->primaryChild();
        QVERIFY(primary);
        const QRectF bounds = primary->boundingRect();
        const QPointF topLeft = primary->mapToScene(bounds.topLeft()) - box->sizeHandles[0]->scenePos();
        const QPointF bottomRight = primary->mapToScene(bounds.bottomRight()) - box->sizeHandles[4]->scenePos();
        QVERIFY2(topLeft.manhattanLength() < 0.01 && bottomRight.manhattanLength() < 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(topLeft.manhattanLength()).arg(bottomRight.manhattanLength())));
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(form.canvas.undoTexts(), QStringList({text}));
        for (int i = 0; i < starts.size(); ++i)
            QCOMPARE(QPointF(form.keyed(i).scaleX(), form.keyed(i).scaleY()), scales.at(i));
        if (starts.size() == 1)
            QCOMPARE(QPointF(form.keyed(0).x(), form.keyed(0).y()), QPointF(10, 20));
    }

    // Typing a position keys the selection in one step; confirming an unchanged value keys nothing.
    void typedPositionIsOneStep()
    {
        Form form({transform(10, 20), transform(30, 40)});
        form.select({0, 1});
        const double x = form.form.xSpinBox->value();
        form.type(form.form.xSpinBox, QString::number(x + 5));
        QCOMPARE(form.canvas.undoTexts(), QStringList({"2 objects moved"}));
        QCOMPARE(form.keyed(0).x(), 15.0);
        QCOMPARE(form.keyed(1).x(), 35.0);
        form.type(form.form.xSpinBox, QString::number(form.form.xSpinBox->value()));
        QCOMPARE(form.canvas.undoTexts().size(), 1);
    }
};

QTEST_MAIN(TestObjectForm)
#include "tst_objectform.moc"
