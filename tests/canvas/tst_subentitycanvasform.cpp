/*
 * Drives the form that opens on a sub-entity with the right button held and sets which animation
 * it plays and at what time ratio or speed. SubScene builds the document, the view and the
 * embedded form. The form learns about the mouse through InputState, which is shared by the whole
 * process, so the tests set the button and cursor there and call the form's timer slot by hand. A
 * test opens the form, hovers or scrubs, then releases, and compares the proxy's preview, the key
 * and the undo stack.
 */
#include <QtTest>

#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>

#include "canvas/entityinstance.h"
#include "canvas/hoverablesubanimcombobox.h"
#include "canvas/inputstate.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/subentitycanvasform.h"
#include "canvas/subentityinstance.h"
#include "canvas/subentityrightclicktimeline.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"

namespace {

// Animation "main" shows sub-entity "head" playing "idle" at ratio 0.25. The
// entity also has "talk", "loop" (whose sub-entity plays "main") and "deep"
// (whose sub-entity plays "loop").
struct SubScene : DocumentCanvas
{
    explicit SubScene(EntityInfo::RatioControlMethod method = EntityInfo::AbsoluteTime)
    {
        fixture.animation->setName("main");
        Animation* idle = add("idle");
        add("talk");
        Animation* loop = add("loop");
        Animation* deep = add("deep");
        Object* inner = fixture.addObject("inner", SubEntityObjectType);
        // The chain is deep to loop to main, so playing either one inside main would close a
        // circle: loop directly, deep one level further down.
        nest(loop, inner, fixture.animation);
        nest(deep, inner, loop);

        head = fixture.addObject("head", SubEntityObjectType);
        fixture.addRef(fixture.addMainlineKey(0), head);
        key = fixture.addKey(head, 0, transform(300, 200));
        key->entityInfo().animationAddress() = idle->address();
        key->entityInfo().setTimeRatio(0.25);
        // The method goes into the key before the form opens, so scrubbing can run the same steps
        // for a time ratio and for a speed.
        key->entityInfo().setRatioControlMethod(method);
        show(0);
        form = SubEntityCanvasForm::embed(&scene);
        view.resize(800, 600);
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
        proxy = instance->timelineProxy(head);
    }
    // InputState outlives the fixture; without this a held button or cursor position would leak
    // into the next test.
    ~SubScene() { InputState::clear(); }
    Animation* add(const QString& name)
    {
        auto* animation = new Animation(name);
        animation->setLength(1000);
        fixture.entity->appendAnimation(animation);
        return animation;
    }
    static void nest(Animation* host, Object* object, Animation* played)
    {
        auto* key = new TimelineKey(DisplayInfo(), 0);
        key->entityInfo().animationAddress() = played->address();
        host->appendObjectAsTimeline(object)->appendTimelineKey(key, true, true);
    }
    void open()
    {
        // The button has to be down before the target is set, because a tick that finds no button
        // ends the session, which is how release() closes the form.
        InputState::setMouseButtons(Qt::RightButton);
        form->setTarget(instance->subEntity(proxy, true), proxy);
    }
    // The pointer at a point of the form, in the form's proxy coordinates.
    void pointAt(const QPointF& inProxy)
    {
        // The point goes from proxy to scene to viewport to screen. The viewport step rounds to
        // whole pixels, so values read back from the bar are only close to the ones asked for.
        const QPoint inView = view.mapFromScene(form->proxyWidget->mapToScene(inProxy));
        InputState::setCursorPos(view.viewport()->mapToGlobal(inView));
        form->_on_timer_timeout();
    }
    void release()
    {
        InputState::setMouseButtons(Qt::NoButton);
        form->_on_timer_timeout();
    }
    QString playedByKey() const { return key->entityInfo().animation()->name(); }

    // The scene belongs to the base struct, so it exists before this view is built and outlives
    // it.
    QGraphicsView view{&scene};
    SubEntityCanvasForm* form = nullptr;
    Object* head = nullptr;
    TimelineKey* key = nullptr;
    ObjectGraphicsProxy* proxy = nullptr;
    bool exposed = false;
};

}

class TestSubEntityCanvasForm : public QObject
{
    Q_OBJECT

private slots:
    // The list leaves out animations that play the host animation, directly or through others.
    void listLeavesOutCycles()
    {
        SubScene s;
        s.open();
        QStringList offered;
        for (int i = 0; i < s.form->animComboBox->count(); ++i)
            offered << s.form->animComboBox->itemText(i);
        // Of main, idle, talk, loop and deep, the host and the two that lead back to it drop out,
        // leaving two in the order they were added.
        QCOMPARE(offered, (QStringList{"idle", "talk"}));
        QCOMPARE(s.form->animComboBox->currentText(), QString("idle"));
        QVERIFY(s.form->proxyWidget->isVisible());
        QCOMPARE(s.form->timeRatio, 0.25);
    }

    void openAndCloseChangesNothing()
    {
        SubScene s;
        s.open();
        s.release();
        // A release with nothing hovered or scrubbed must not push a step, or merely opening the
        // form would fill the undo history.
        QCOMPARE(s.stack.count(), 0);
        QVERIFY(!s.form->proxyWidget->isVisible());
        QVERIFY(!s.form->target());
    }

    // A hovered animation is kept on release as one step; undo brings back the old one.
    // A name the list leaves out is neither previewed nor kept.
    void hoverAndRelease_data()
    {
        QTest::addColumn<QString>("hovered");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("played");
        // The step text ends in 0.25 because changing the animation leaves the key's ratio alone.
        QTest::newRow("offered") << "talk" << QStringList{"subentity head animation state changed to talk:0.25"}
                                 << "talk";
        QTest::newRow("would nest the host") << "loop" << QStringList() << "idle";
        QTest::newRow("the host itself") << "main" << QStringList() << "idle";
    }
    void hoverAndRelease()
    {
        QFETCH(QString, hovered);
        QFETCH(QStringList, steps);
        QFETCH(QString, played);
        SubScene s;
        s.open();
        // Emitting the signal stands in for hovering the list, so a name the list does not contain
        // can be tried too. The preview is read from the proxy before the release, the key after
        // it.
        emit s.form->animComboBox->textHighlighted(hovered);
        QCOMPARE(s.proxy->currentEntityInfo.animation()->name(), played);
        s.release();
        QCOMPARE(s.undoTexts(), steps);
        QCOMPARE(s.playedByKey(), played);
        if (!steps.isEmpty()) {
            s.stack.undo();
            QCOMPARE(s.playedByKey(), QString("idle"));
        }
    }

    // Left of the bar gives ratio 0, right of it 1; the speed is not held to its range.
    void scrubbing_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("along");
        QTest::addColumn<double>("value");
        QTest::newRow("left of the bar") << int(EntityInfo::AbsoluteTime) << -0.5 << 0.0;
        QTest::newRow("a quarter") << int(EntityInfo::AbsoluteTime) << 0.25 << 0.25;
        QTest::newRow("right of the bar") << int(EntityInfo::AbsoluteTime) << 1.5 << 1.0;
        // Both speed rows fit along * 2 - 1: 1.5 gives 2.0 and 0.5 gives 0.0. The time ratio at
        // 1.5 stops at 1.0 instead.
        QTest::newRow("speed beyond the range") << int(EntityInfo::Speed) << 1.5 << 2.0;
        QTest::newRow("speed at the middle") << int(EntityInfo::Speed) << 0.5 << 0.0;
    }
    void scrubbing()
    {
        QFETCH(int, method);
        QFETCH(double, along);
        QFETCH(double, value);
        SubScene s{EntityInfo::RatioControlMethod(method)};
        s.open();
        const QRectF bar = s.form->proxyWidget->subWidgetRect(s.form->tWidget);
        s.pointAt(QPointF(bar.left() + along * bar.width(), bar.center().y()));
        const double shown = method == EntityInfo::Speed ? s.form->speedRatio : s.form->timeRatio;
        // Half a pixel on the 150-pixel bar is about 0.0033 of ratio, or 0.0067 of speed, which
        // covers twice the span; both fit within 0.01.
        QVERIFY2(qAbs(shown - value) < 0.01, qPrintable(QString::number(shown)));
        s.release();
        // The quarter row expects a step as well, although its key already starts at 0.25.
        QCOMPARE(s.stack.count(), 1);
        const EntityInfo& kept = s.key->entityInfo();
        QVERIFY(qAbs((method == EntityInfo::Speed ? kept.speedRatio() : kept.timeRatio()) - value) < 0.01);
    }

    // The item the form was opened on goes away with its instance's animation:
    // the form lets go of it and keys nothing.
    void targetDeletedWhileOpen()
    {
        SubScene s;
        s.open();
        // "talk" has no timelines, so switching to it leaves no item for head; s.proxy must not be
        // used from here on.
        s.instance->setCurrentAnimation(s.fixture.entity->animation("talk"), KelvaneSettings::updateStamp());
        // The right button is still down at this tick, so the form closes because its target is
        // gone and not because of a release.
        s.form->_on_timer_timeout();
        QVERIFY(!s.form->target());
        QVERIFY(!s.form->proxyWidget->isVisible());
        s.release();
        QCOMPARE(s.stack.count(), 0);
    }

    void markerFollowsTheValue()
    {
        SubScene s;
        s.open();
        // Grabbing renders the widget itself, so the pixels do not depend on what the screen
        // shows.
        const QImage bar = s.form->tWidget->grab().toImage();
        // The white marker a quarter along the 150-pixel bar.
        QCOMPARE(QColor(bar.pixel(int(0.25 * 149), 10)), QColor(Qt::white));
        // Pixel 100 stands for a ratio of about 0.67, far from the marker; this rules out a bar
        // that is white all over.
        QVERIFY(QColor(bar.pixel(100, 10)) != QColor(Qt::white));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below for the
// slots to be found.
QTEST_MAIN(TestSubEntityCanvasForm)
#include "tst_subentitycanvasform.moc"
