#include <QtTest>
#include <QDial>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QStyleOptionSlider>

#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/objectformwidget.h"
#include "panelfixture.h"
#include "support/testsupport.h"

namespace {

// Sprites keyed at 0 with the given transforms, on the canvas, with the form attached to the scene.
struct Form
{
    explicit Form(const QVector<DisplayInfo>& transforms) : canvas(folder.path)
    {
        MainlineKey* key = canvas.fixture.addMainlineKey(0);
        for (int i = 0; i < transforms.size(); ++i) {
            Object* object = canvas.fixture.addObject(QStringLiteral("s%1").arg(i), SpriteObjectType);
            canvas.fixture.addRef(key, object);
            canvas.fixture.addKey(object, 0, transforms.at(i));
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
