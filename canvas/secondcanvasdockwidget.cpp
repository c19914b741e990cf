/*
 * Runs a dock that shows the main view's scene at a zoom of its own. Buttons, wheel and typing all
 * go through the zoom spin box, and its valueChanged handler is the one place that scales the
 * view. previousZoom holds the zoom applied last, which lets the handler notice a crossing of 1.0
 * and switch between steps of 1.0 above and 0.1 below.
 */
#include "canvas/secondcanvasdockwidget.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "canvas/kelvanegraphicsview.h"
#include "canvas/secondview.h"

namespace {
// Four arrows pointing at the middle.
QIcon centerIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 60, 120), 1.5));
    const QPointF middle(8, 8);
    for (const QPointF& corner : {QPointF(1, 1), QPointF(15, 1), QPointF(15, 15), QPointF(1, 15)}) {
        // For the corner (1, 1) the tip lies at (5.9, 5.9), and the two barbs run back to (3.45,
        // 5.9) and (5.9, 3.45).
        const QPointF tip = middle + (corner - middle) * 0.3;
        painter.drawLine(corner, tip);
        const QPointF back = (corner - tip) * 0.5;
        painter.drawLine(tip, tip + QPointF(back.x(), 0));
        painter.drawLine(tip, tip + QPointF(0, back.y()));
    }
    return QIcon(pixmap);
}

// Zoom values are compared after rounding to hundredths, since sums of decimal steps are seldom
// exactly equal as doubles.
double atTwoDecimals(double v)
{
    return std::round(v * 100.0) / 100.0;
}
}

SecondCanvasDockWidget::SecondCanvasDockWidget(QWidget* parent, KelvaneGraphicsView* mainView)
    : QDockWidget(parent)
{
    setupUi(this);
    centerButton->setIcon(centerIcon());
    view->mainView = mainView;
    if (mainView)
        view->setScene(mainView->QGraphicsView::scene());
    view->centerOn(0, 0);
    connect(centerButton, &QPushButton::clicked, this, &SecondCanvasDockWidget::on_centerButton_clicked);
    connect(oneButton, &QPushButton::clicked, this, &SecondCanvasDockWidget::on_oneButton_clicked);
    connect(twoButton, &QPushButton::clicked, this, &SecondCanvasDockWidget::on_twoButton_clicked);
    connect(threeButton, &QPushButton::clicked, this, &SecondCanvasDockWidget::on_threeButton_clicked);
    connect(fourButton, &QPushButton::clicked, this, &SecondCanvasDockWidget::on_fourButton_clicked);
    connect(view, &SecondView::wheelRolled, this, &SecondCanvasDockWidget::on_view_wheelRolled);
    connect(zoomDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &SecondCanvasDockWidget::on_zoomDoubleSpinBox_valueChanged);
}

void SecondCanvasDockWidget::on_centerButton_clicked()
{
    view->centerOn(0, 0);
}

void SecondCanvasDockWidget::on_oneButton_clicked()
{
    zoomDoubleSpinBox->setValue(1.0);
}

void SecondCanvasDockWidget::on_twoButton_clicked()
{
    zoomDoubleSpinBox->setValue(2.0);
}

void SecondCanvasDockWidget::on_threeButton_clicked()
{
    zoomDoubleSpinBox->setValue(3.0);
}

void SecondCanvasDockWidget::on_fourButton_clicked()
{
    zoomDoubleSpinBox->setValue(4.0);
}

void SecondCanvasDockWidget::on_view_wheelRolled(int delta)
{
    const double step = zoomDoubleSpinBox->singleStep();
    // Only the sign of delta counts, so a fast roll still moves one step. The spin box keeps the
    // result within its range.
    zoomDoubleSpinBox->setValue(zoomDoubleSpinBox->value() + (delta > 0 ? step : -step));
}

void SecondCanvasDockWidget::on_zoomDoubleSpinBox_valueChanged(double)
{
    const double v = zoomDoubleSpinBox->value();
    const double min = zoomDoubleSpinBox->minimum();
    const double p = previousZoom;
    if (p >= 1.0 && v < 1.0) {
        zoomDoubleSpinBox->setSingleStep(0.1);
        // A step of 1.0 down from 1.0 is cut off at the minimum, and 0.9 is taken instead.
        // previousZoom is set first because setValue enters this handler again, and that inner
        // call applies the 0.9.
        if (atTwoDecimals(v) == atTwoDecimals(min)) {
            previousZoom = 0.9;
            zoomDoubleSpinBox->setValue(0.9);
            return;
        }
    }
    if (p < 1.0 && v >= 1.0)
        zoomDoubleSpinBox->setSingleStep(1.0);
    // Brings a step up from the minimum back to whole tenths. With a minimum of 0.05, say, a step
    // gives 0.15, grid is 0.1 and their sum matches, so the box is set to 0.1 and the nested call
    // applies it.
    const double grid = std::trunc(10.0 * v) / 10.0;
    if (atTwoDecimals(p) == atTwoDecimals(min) && atTwoDecimals(v) != atTwoDecimals(p)
        && atTwoDecimals(v) == atTwoDecimals(min + grid)) {
        zoomDoubleSpinBox->setValue(grid);
        return;
    }
    // Replaces the old transform, so zooms do not multiply.
    view->setTransform(QTransform::fromScale(v, v));
    previousZoom = v;
}
