#include <QtTest>

#include <QSignalSpy>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/entity.h"
#include "model/object.h"
#include "support/editcanvas.h"

// How the canvas hands a press, its moves and its release from one gesture to another.
class TestCanvasGestures : public QObject
{
    Q_OBJECT

private slots:
    // Alt pressed in the middle of a plain drag turns it into a spawn: the new object
    // starts where the press went down.
    void altDuringDragSpawns()
    {
        EditCanvas canvas;
        canvas.addSprite(QStringLiteral("arm"), QPointF(-100, -100));
        canvas.show();
        canvas.equip(0);

        canvas.press(QPointF(50, 50));
        canvas.move(QPointF(70, 50));
        canvas.move(QPointF(100, 50), Qt::LeftButton, Qt::AltModifier);
        canvas.move(QPointF(120, 50), Qt::LeftButton, Qt::AltModifier);
        canvas.release(QPointF(120, 50), Qt::LeftButton, Qt::AltModifier);

        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("new bone created")});
        Object* made = canvas.fixture.entity->objectFromName(QStringLiteral("bone_000"));
        QVERIFY(made);
        QCOMPARE(canvas.keyPos(made, 0), QPointF(50, 50));
        QCOMPARE(canvas.scene()->spawnPreview, nullptr);
    }

    // M let go before the release: the origin goes back, later moves slide nothing and the
    // release writes nothing.
    void recentringEndsWithTheKey()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(300, 300));
        canvas.show();
        canvas.key(QEvent::KeyPress, Qt::Key_M);
        const QByteArray before = canvas.saved();

        canvas.press(QPointF(100, 100));
        canvas.move(QPointF(130, 80));
        QCOMPARE(canvas.scene()->recenterOffset, QPointF(30, -20));
        canvas.key(QEvent::KeyRelease, Qt::Key_M);
        canvas.move(QPointF(140, 80));
        canvas.release(QPointF(140, 80));

        QCOMPARE(canvas.scene()->recenterOffset, QPointF(0, 0));
        QCOMPARE(canvas.stack.count(), 0);
        QCOMPARE(canvas.keyPos(arm, 0), QPointF(300, 300));
        QCOMPARE(canvas.saved(), before);
    }

    // A move with no button held is a hover even when the press before it never saw its
    // release.
    void buttonlessMoveHovers()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        QSignalSpy names(canvas.scene(), &KelvaneCanvasScene::hovered);

        canvas.press(QPointF(200, 200));
        canvas.move(QPointF(0, 0), Qt::NoButton);

        QVERIFY(!names.isEmpty());
        QCOMPARE(names.last().first().toString(), QStringLiteral("arm"));
        QCOMPARE(canvas.scene()->hoveredProxy, canvas.item(arm));
        canvas.release(QPointF(0, 0));
        QCOMPARE(canvas.stack.count(), 0);
    }
};

QTEST_MAIN(TestCanvasGestures)
#include "tst_canvasgestures.moc"
