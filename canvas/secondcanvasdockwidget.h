#ifndef SECONDCANVASDOCKWIDGET_H
#define SECONDCANVASDOCKWIDGET_H

#include <QDockWidget>

#include "ui_secondcanvasdockwidget.h"

class KelvaneGraphicsView;

// The "Second View" dock: the canvas scene at its own zoom, with an outline of what the main
// canvas shows.
class SecondCanvasDockWidget : public QDockWidget, public Ui::SecondCanvasDockWidget
{
    Q_OBJECT
public:
    SecondCanvasDockWidget(QWidget* parent, KelvaneGraphicsView* mainView);

    double previousZoom = 1.0;

public slots:
    void on_centerButton_clicked();
    void on_oneButton_clicked();
    void on_twoButton_clicked();
    void on_threeButton_clicked();
    void on_fourButton_clicked();
    void on_view_wheelRolled(int delta);
    void on_zoomDoubleSpinBox_valueChanged(double value);
};

#endif
