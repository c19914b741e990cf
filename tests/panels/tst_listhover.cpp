#include <QtTest>
#include <QCheckBox>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <memory>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/object.h"
#include "panels/boneview.h"
#include "panels/bonewidget.h"
#include "panels/objectsinframeview.h"
#include "panels/objectsinframewidget.h"
#include "support/editcanvas.h"
#include "support/fakeclock.h"
#include "support/testsupport.h"

namespace {

const QRgb MARK = qRgb(255, 0, 255);

// Paints the row a view shows as hovered in a colour nothing else has.
class HoverMarkStyle : public QProxyStyle
{
public:
    HoverMarkStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelItemViewItem && (option->state & State_MouseOver))
            painter->fillRect(option->rect, QColor(MARK));
        else
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// The loose sprites "cup" and "plate" and the bone "arm" holding the sprite "hand" on the real
// canvas, beside the hierarchy or the z-order list, wired to the canvas's hover as the window
// wires them.
struct Lists
{
    explicit Lists(bool hierarchy)
    {
        arm = canvas.addBone(QStringLiteral("arm"), QPointF(-150, 150));
        canvas.addSprite(QStringLiteral("hand"), QPointF(0, -150), arm);
        canvas.addSprite(QStringLiteral("cup"), QPointF(100, 0));
        plate = canvas.addSprite(QStringLiteral("plate"), QPointF(100, 100));
        canvas.show(0);
        canvas.view.move(0, 0);
        tree.ui.treeView->document = &canvas.fixture.document;
        KelvaneCanvasScene* scene = canvas.scene();
        QObject::connect(scene, &KelvaneCanvasScene::hovered, tree.ui.treeView, &BoneView::initHover);
        QObject::connect(scene, &KelvaneCanvasScene::hoverOut, tree.ui.treeView, &BoneView::stopHover);
        QObject::connect(scene, &KelvaneCanvasScene::hovered, zOrder.ui.listView, &ObjectsInFrameView::initHover);
        QObject::connect(scene, &KelvaneCanvasScene::hoverOut, zOrder.ui.listView, &ObjectsInFrameView::stopHover);
        tree.refreshToEntityInstance();
        zOrder.refreshToEntityInstance(canvas.instance);
        dock = hierarchy ? static_cast<QDockWidget*>(&tree) : &zOrder;
        view = hierarchy ? static_cast<QAbstractItemView*>(tree.ui.treeView) : zOrder.ui.listView;
        dock->setGeometry(420, 0, 300, 400);
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        if (hierarchy) {
            hovered.reset(new QSignalSpy(tree.ui.treeView, &BoneView::hovered));
            out.reset(new QSignalSpy(tree.ui.treeView, &BoneView::hoverOut));
        } else {
            hovered.reset(new QSignalSpy(zOrder.ui.listView, &ObjectsInFrameView::hovered));
            out.reset(new QSignalSpy(zOrder.ui.listView, &ObjectsInFrameView::hoverOut));
        }
    }
    QModelIndex row(const QString& name) const
    {
        const QModelIndexList found =
            view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                 Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    // The rows the view shows as hovered.
    QStringList marked() const
    {
        const QImage shown = view->viewport()->grab().toImage();
        QStringList names;
        const QModelIndexList all = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                         QStringLiteral("*"), -1,
                                                         Qt::MatchWildcard | Qt::MatchRecursive);
        for (const QModelIndex& index : all) {
            const QRect area = view->visualRect(index).intersected(shown.rect());
            bool hit = false;
            for (int y = area.top(); y <= area.bottom() && !hit; ++y)
                for (int x = area.left(); x <= area.right() && !hit; ++x)
                    hit = shown.pixel(x, y) == MARK;
            if (hit)
                names << index.data().toString();
        }
        return names;
    }
    // Points on the screen: inside a row, and below every row.
    void moveOnto(const QString& name, QPoint offset = QPoint())
    {
        QTest::mouseMove(view->viewport(), view->visualRect(row(name)).center() + offset);
    }
    void moveBelowTheRows() { QTest::mouseMove(view->viewport(), QPoint(40, view->viewport()->height() - 5 - moves++)); }
    // The canvas pointer over an object, or over nothing.
    void canvasOnto(const QString& name)
    {
        canvas.move(canvas.instance->timelineProxy(name)->sceneBoundingRect().center(), Qt::NoButton);
    }
    void canvasOntoNothing() { canvas.move(QPointF(-350, -350 + moves++), Qt::NoButton); }
    double plateAlpha() const { return canvas.item(plate)->spriteAlpha(); }

    FakeClock clock;
    EditCanvas canvas;
    BoneWidget tree;
    ObjectsInFrameWidget zOrder;
    QDockWidget* dock = nullptr;
    QAbstractItemView* view = nullptr;
    // What the list reports.
    std::unique_ptr<QSignalSpy> hovered;
    std::unique_ptr<QSignalSpy> out;
    Object* arm = nullptr;
    Object* plate = nullptr;
    int moves = 0;
};

}

class TestListHover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        QApplication::setStyle(new HoverMarkStyle);
    }

    // The pointer over a row reports it once and lights its object on the canvas; over no row
    // it reports leaving on every move. A hover from the canvas marks the row without a report
    // back, and its end is reported once; a name the list does not show marks no row.
    void hoverIsMirrored_data()
    {
        QTest::addColumn<bool>("hierarchy");
        QTest::addColumn<QString>("unshown");
        QTest::newRow("hierarchy") << true << "cup";
        QTest::newRow("z-order") << false << "arm";
    }
    void hoverIsMirrored()
    {
        QFETCH(bool, hierarchy);
        QFETCH(QString, unshown);
        Lists lists(hierarchy);
        QVERIFY(lists.hovered && lists.out);
        QSignalSpy& hovered = *lists.hovered;
        QSignalSpy& out = *lists.out;

        lists.moveOnto(QStringLiteral("cup"));
        QCOMPARE(hovered.size(), 1);
        QCOMPARE(hovered.first().first().toString(), QStringLiteral("cup"));
        QTRY_COMPARE(lists.plateAlpha(), 0.5);
        lists.moveOnto(QStringLiteral("cup"), QPoint(10, 2));
        QCOMPARE(hovered.size(), 1);
        QCOMPARE(out.size(), 0);

        lists.moveBelowTheRows();
        lists.moveBelowTheRows();
        QCOMPARE(out.size(), 2);
        QCOMPARE(lists.canvas.scene()->hoveredObjectId, -1);
        QCOMPARE(lists.plateAlpha(), 1.0);
        QCOMPARE(lists.marked(), QStringList());

        lists.canvasOnto(QStringLiteral("hand"));
        QCOMPARE(lists.marked(), QStringList({"hand"}));
        lists.canvasOnto(QStringLiteral("cup"));
        QCOMPARE(lists.marked(), QStringList({"cup"}));
        QCOMPARE(hovered.size(), 1);
        QCOMPARE(out.size(), 2);

        lists.canvasOntoNothing();
        QCOMPARE(out.size(), 3);
        QCOMPARE(lists.marked(), QStringList());
        lists.canvasOntoNothing();
        QCOMPARE(out.size(), 3);

        if (hierarchy)
            QTest::mouseClick(lists.tree.ui.showSpritesCheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!lists.row(unshown).isValid());
        lists.canvasOnto(unshown);
        QCOMPARE(lists.marked(), QStringList());
        // Straight from a shown object to one the list does not show: the first mark goes.
        lists.canvasOntoNothing();
        lists.canvasOnto(hierarchy ? QStringLiteral("arm") : QStringLiteral("hand"));
        QVERIFY(!lists.marked().isEmpty());
        lists.canvasOnto(unshown);
        QCOMPARE(lists.marked(), QStringList());
        QCOMPARE(hovered.size(), 1);
        QCOMPARE(out.size(), 4);
    }
};

QTEST_MAIN(TestListHover)
#include "tst_listhover.moc"
