#include <QtTest>
#include <QTemporaryDir>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"
#include "canvas/rulerwidget.h"
#include "model/animation.h"
#include "model/guideline.h"
#include "model/kelvanesettings.h"
#include "support/modelfixture.h"

namespace {

// The rulers frame around a canvas showing one animation at 100 %.
struct Frame
{
    Frame() : fixture(&stack)
    {
        frame.resize(320, 320);
        canvas()->setSmoothing(false);
        EditorContext::mainScene = canvas()->scene();
        canvas()->scene()->setModel(&fixture.document);
        canvas()->scene()->setSceneRect(-500, -500, 1000, 1000);
        EntityInstance* instance = canvas()->scene()->appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        frame.horizontalRuler->canvas = canvas();
        frame.verticalRuler->canvas = canvas();
        frame.pollTimer->stop();  // the tests poll by hand
        frame.show();
        canvas()->centerOn(0, 0);
    }
    ~Frame()
    {
        EditorContext::mainScene = nullptr;
        InputState::clear();
    }
    KelvaneGraphicsView* canvas() { return frame.canvas; }

    // Releases the button with the cursor over a canvas point (widget coordinates).
    void dropAt(QPoint canvasPoint)
    {
        InputState::setMouseButtons(Qt::NoButton);
        InputState::setCursorPos(canvas()->mapToGlobal(canvasPoint));
        frame.on_timeout();
    }

    QUndoStack stack;
    ModelFixture fixture;
    KelvaneGraphicsViewWithRulers frame;
};

}

class TestRulers : public QObject
{
    Q_OBJECT

private slots:
    void coolValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");

        for (auto row : {std::make_pair(1, 1), {2, 5}, {5, 10}, {10, 10}, {11, 20}, {20, 50}, {37, 50}, {50, 100},
                         {100, 100}, {101, 200}, {9999, 10000}})
            QTest::addRow("%d", row.first) << row.first << row.second;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -250 << 1;
        QTest::newRow("largest int") << std::numeric_limits<int>::max() << 1000000000;
    }

    void coolValues()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(RulerWidget::roundToCoolValue(value), expected);
    }

    // The major interval is what 100 pixels cover; a ruler with no pixels draws nothing.
    void majorIntervalPerZoom_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("expected");

        QTest::newRow("100 %") << 300 << 300 << 100;
        QTest::newRow("10000 %") << 3 << 300 << 1;
        QTest::newRow("1 %") << 30000 << 300 << 10000;
        QTest::newRow("collapsed canvas") << 0 << 0 << 0;
        QTest::newRow("reversed") << 10 << -5 << 0;
    }

    void majorIntervalPerZoom()
    {
        QFETCH(int, span);
        QFETCH(int, pixels);
        QFETCH(int, expected);
        QCOMPARE(RulerWidget::majorInterval(span, pixels), expected);
    }

    // Painting at a collapsed canvas or an extreme zoom must not fault.
    void paintsAtEveryCanvasSize_data()
    {
        QTest::addColumn<QSize>("canvasSize");
        QTest::addColumn<int>("zoom");

        QTest::newRow("normal") << QSize(300, 300) << 100;
        QTest::newRow("collapsed") << QSize(0, 0) << 100;
        QTest::newRow("far in") << QSize(300, 300) << 10000;
        QTest::newRow("far out") << QSize(300, 300) << 1;
    }

    void paintsAtEveryCanvasSize()
    {
        QFETCH(QSize, canvasSize);
        QFETCH(int, zoom);
        Frame f;
        f.canvas()->setZoom(zoom);
        f.canvas()->setFixedSize(canvasSize);
        f.frame.resize(canvasSize + QSize(20, 20));
        QCoreApplication::processEvents();
        const QImage top = f.frame.horizontalRuler->grab().toImage();
        const QImage left = f.frame.verticalRuler->grab().toImage();
        QVERIFY(!top.isNull() || canvasSize.isEmpty());
        QVERIFY(!left.isNull() || canvasSize.isEmpty());
    }

    // At the window's real size, and again after it grows, both rulers draw ticks along their
    // inner edge and whole numbers in the band beside them.
    void rulersDrawAtRealSize()
    {
        Frame f;
        InputState::setCursorPos(QPoint(-10000, -10000));  // no cursor mark in the picture
        for (const QSize size : {QSize(501, 356), QSize(900, 700)}) {
            f.frame.resize(size);
            QCoreApplication::processEvents();
            f.canvas()->centerOn(0, 0);
            const QImage top = f.frame.horizontalRuler->grab().toImage();
            const QImage left = f.frame.verticalRuler->grab().toImage();
            const QRgb back = top.pixel(top.width() / 2, 16);
            QCOMPARE(top.height(), 20);
            QCOMPARE(left.width(), 20);
            QCOMPARE(left.height(), f.frame.canvas->height());

            // Marked pixels of the picture within [from, to) across the ruler, counted per
            // position along it.
            auto marks = [back](const QImage& image, bool vertical, int from, int to) {
                QVector<int> along(vertical ? image.height() : image.width());
                for (int i = 0; i < along.size(); ++i)
                    for (int j = from; j < to; ++j)
                        if ((vertical ? image.pixel(j, i) : image.pixel(i, j)) != back)
                            ++along[i];
                return along;
            };
            auto positions = [](const QVector<int>& along) {
                int n = 0;
                for (int v : along)
                    n += v > 0;
                return n;
            };
            for (const bool vertical : {false, true}) {
                const QImage& image = vertical ? left : top;
                const int length = vertical ? image.height() : image.width();
                // Major ticks every 100 pixels at 100 %, minor ones every 10.
                const QVector<int> ticks = marks(image, vertical, 18, 20);
                QVERIFY2(positions(ticks) >= length / 10 - 2, vertical ? "left ticks" : "top ticks");
                // The far end of the canvas is measured too, not only what fitted at first.
                int lastTick = -1;
                for (int i = 0; i < ticks.size(); ++i)
                    if (ticks[i])
                        lastTick = i;
                QWidget* port = f.canvas()->viewport();
                QVERIFY(lastTick >= (vertical ? port->height() : port->width()) - 12);
                // Numbers: glyph pixels well inside the band and none cut at its outer edge
                // beyond what a whole digit row shows.
                const QVector<int> inner = marks(image, vertical, 2, 11);
                QVERIFY2(positions(inner) >= length / 100 * 4, vertical ? "left numbers" : "top numbers");
                const QVector<int> outer = marks(image, vertical, 0, 1);
                QCOMPARE(positions(outer), 0);
            }
        }
    }

    // A line pulled from a ruler onto the canvas is one undo step, lands at the truncated drop
    // position and is saved with the animation.
    void newGuideFromRuler_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("from the top ruler") << true;
        QTest::newRow("from the left ruler") << false;
    }

    void newGuideFromRuler()
    {
        QFETCH(bool, vertical);
        Frame f;
        RulerWidget* ruler = vertical ? f.frame.verticalRuler : f.frame.horizontalRuler;
        QTest::mousePress(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(f.frame.draggingGuide);
        QCOMPARE(f.frame.draggedGuideVertical, vertical);

        InputState::setMouseButtons(Qt::LeftButton);
        f.frame.on_timeout();
        QVERIFY(f.frame.draggingGuide);
        const QPoint drop(150, 120);
        const QPointF scenePos = f.canvas()->mapToScene(drop);
        f.dropAt(drop);

        QVERIFY(!f.frame.draggingGuide);
        Animation* animation = f.fixture.animation;
        QCOMPARE(animation->guidelineCount(), 1);
        QCOMPARE(*animation->guideline(0), GuideLine(int(vertical ? scenePos.x() : scenePos.y()), vertical));
        QCOMPARE(f.stack.count(), 1);

        QTemporaryDir dir;
        const QString path = dir.filePath("guides.kelx");
        QVERIFY(f.fixture.document.saveFile(dir.path(), path, false, false));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray line = QByteArrayLiteral("<gline pos=\"")
                                + QByteArray::number(animation->guideline(0)->position()) + '"';
        QVERIFY2(saved.readAll().contains(line), line.constData());

        f.stack.undo();
        QCOMPARE(animation->guidelineCount(), 0);
    }

    // Ending a drag: a new line dropped off the canvas is dropped; an existing one dropped off
    // is deleted and dropped on is moved to the rounded position; a right press starts nothing.
    void dropRules()
    {
        Frame f;
        Animation* animation = f.fixture.animation;
        QTest::mousePress(f.frame.horizontalRuler->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(!f.frame.draggingGuide);

        f.frame.on_lineDragStarted(true);
        f.dropAt(QPoint(-30, 50));
        QCOMPARE(animation->guidelineCount(), 0);
        QCOMPARE(f.stack.count(), 0);

        animation->appendGuideLine(10, true);
        animation->appendGuideLine(20, false);
        f.frame.draggingGuide = true;
        f.frame.draggedGuideIndex = 0;
        f.frame.draggedGuideVertical = true;
        const QPoint at(200, 60);
        f.dropAt(at);
        QCOMPARE(animation->guideline(0)->position(), qRound(f.canvas()->mapToScene(at).x()));
        QCOMPARE(f.frame.draggedGuideIndex, -1);

        f.frame.draggingGuide = true;
        f.frame.draggedGuideIndex = 1;
        InputState::setMouseButtons(Qt::LeftButton | Qt::RightButton);  // a second button ends it too
        InputState::setCursorPos(f.canvas()->mapToGlobal(QPoint(5000, 10)));
        f.frame.on_timeout();
        QCOMPARE(animation->guidelineCount(), 1);
        QCOMPARE(f.stack.count(), 2);
        f.stack.undo();
        QCOMPARE(animation->guidelineCount(), 2);
    }
};

QTEST_MAIN(TestRulers)
#include "tst_rulers.moc"
