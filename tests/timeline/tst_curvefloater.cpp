/*
 * Tests a curve floater's fading, its answers to the pointer, and how it finds its key again after
 * an undo or a delete. Each test makes a fake clock, a model with one keyed float variable and a
 * floater hosted in a scene, then gives the floater a key with setKey. Time passes by advancing
 * the clock and calling the fade timer's slot, or elapsedMs is set directly, and the count and the
 * opacity show what came of it.
 */
#include <QtTest>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QUndoStack>

#include <memory>

#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "support/fakeclock.h"
#include "support/modelfixture.h"
#include "timeline/curvefloater.h"
#include "variables/floatkey.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

namespace {

// A floater hosted in a scene, as the timeline view hosts it.
struct HostedFloater
{
    // The floater has no parent; addWidget hands it to a proxy that the scene owns, so the scene
    // deletes it.
    HostedFloater() : floater(new CurveFloater(nullptr, QPoint(100, 100)))
    {
        floater->resize(48, 24);
        floater->hostProxy = scene.addWidget(floater);
    }

    QGraphicsScene scene;
    CurveFloater* floater;
};

// An animation with one float variable keyed at 400 ms.
struct FloatFixture
{
    FloatFixture() : model(&stack)
    {
        ValInfoCollection* definitions = model.entity->variableDefinitions();
        definitions->addValInfoWithoutUndo(QStringLiteral("f"), 0.0, VAR_FLOAT, -1);
        ValueLineHolder::setValsToOwnerDefinitions(model.animation);
        line = LineId(VAR_FLOAT, definitions->idFromName(QStringLiteral("f")));
        setValue(1.0);
    }

    void setValue(double value)
    {
        FloatKey key(value);
        key.setTime(400, holder());
        holder()->setKey(line, &key, model.animation->length());
    }

    ValueLineHolder* holder() { return model.animation->valueLines(); }
    // Looks the key up on each call, since an undo replaces the keys and leaves an older pointer
    // dangling.
    TweenableKey* key() { return dynamic_cast<TweenableKey*>(holder()->key(LineTimeId(line, 400))); }

    QUndoStack stack;
    ModelFixture model;
    LineId line;
};

// A pointer move without a button, as mouse tracking delivers it.
void moveOver(QWidget* widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TestCurveFloater : public QObject
{
    Q_OBJECT

private slots:
    void fadesAfterTwoSeconds_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("opensEditor");
        QTest::newRow("renewed") << 0 << 1.0 << true;
        QTest::newRow("last fully visible moment") << 2000 << 1.0 << true;
        // Fully visible up to 2000 ms, then fading over 2000 more: at 3000, 1 - 1000 / 2000 = 0.5.
        // A double-click opens the editor only while the opacity is still 1.0.
        QTest::newRow("half way") << 3000 << 0.5 << false;
        QTest::newRow("gone") << 4000 << 0.0 << false;
        QTest::newRow("long after") << 100000000 << 0.0 << false;
    }

    void fadesAfterTwoSeconds()
    {
        QFETCH(int, afterMs);
        QFETCH(double, opacity);
        QFETCH(bool, opensEditor);
        FakeClock clock;
        FloatFixture fixture;
        HostedFloater hosted;
        CurveFloater* floater = hosted.floater;
        floater->setKey(fixture.model.addMainlineKey(0));
        floater->elapsedMs = 0;
        // Calling the slot by hand needs no event loop; with the clock unmoved it must leave the
        // floater opaque.
        floater->on_fadeTimer_timeout();
        QCOMPARE(floater->opacity(), 1.0);

        clock.advance(afterMs);
        floater->on_fadeTimer_timeout();
        QCOMPARE(floater->opacity(), opacity);
        // The count stops at the invisible value, so it cannot overflow.
        QVERIFY(floater->elapsedMs <= CurveFloater::HIDDEN_MS);

        QSignalSpy editorRequests(floater, &CurveFloater::curveEditorRequested);
        QTest::mouseDClick(floater, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(editorRequests.count(), opensEditor ? 1 : 0);
    }

    void pointerMovesKeepOrSpeedUpTheFade()
    {
        FakeClock clock;
        FloatFixture fixture;
        HostedFloater hosted;
        CurveFloater* floater = hosted.floater;
        floater->setKey(fixture.model.addMainlineKey(0));
        // Well into the visible time, so a move near the left end, at x 4, shows that it resets
        // the count; at x 20 the move adds 200 ms instead and brings the fade nearer.
        floater->elapsedMs = 1500;
        moveOver(floater, QPoint(4, 10));
        QCOMPARE(floater->elapsedMs, 0);
        moveOver(floater, QPoint(20, 10));
        QCOMPARE(floater->elapsedMs, 200);

        // A null key starts the fade from full opacity; no key at all hides at once.
        floater->setKey(static_cast<MainlineKey*>(nullptr));
        QCOMPARE(floater->elapsedMs, CurveFloater::VISIBLE_MS);
        floater->setKey();
        QCOMPARE(floater->opacity(), 0.0);
        QVERIFY(!floater->ownerItem);
    }

    // The source is looked up when it is drawn: an undo that replaces the
    // holder's keys leaves the floater on the new key, never on freed memory.
    void followsAVariableKeyThroughUndo()
    {
        FakeClock clock;
        FloatFixture fixture;
        HostedFloater hosted;
        CurveFloater* floater = hosted.floater;
        floater->setKey(fixture.key(), LineTimeId(fixture.line, -1), fixture.model.animation, nullptr);
        floater->elapsedMs = 0;
        floater->on_fadeTimer_timeout();

        // The edit goes onto a clone, so the live key stays as it is until the command runs.
        std::unique_ptr<ValKey> edited(fixture.key()->clone(false));
        TweenInfo bezier;
        bezier.setCurveTypeToBezier(0.1, 0.2, 0.3, 0.4);
        static_cast<TweenableKey*>(edited.get())->setCurve(bezier);
        fixture.holder()->setKeyCommand(fixture.line, edited.get(), fixture.model.animation->length(),
                                        fixture.model.animation);
        QVERIFY(fixture.key()->curve().isBezier());
        fixture.stack.undo();
        QVERIFY(!fixture.key()->curve().isBezier());

        // Compared with a fresh lookup, as the pointer given to setKey may be gone by now.
        QCOMPARE(floater->tweenableKey(), fixture.key());
        // grab() forces a paint, which must find the key and leave the count at 0.
        floater->grab();
        QCOMPARE(floater->elapsedMs, 0);

        // With the key gone the next paint hides the floater.
        fixture.holder()->deleteKey(LineTimeId(fixture.line, 400));
        // The lookup already finds nothing here, while the count waits for the paint below.
        QVERIFY(!floater->tweenableKey());
        floater->grab();
        QCOMPARE(floater->elapsedMs, CurveFloater::HIDDEN_MS);
    }
};

QTEST_MAIN(TestCurveFloater)
#include "tst_curvefloater.moc"
