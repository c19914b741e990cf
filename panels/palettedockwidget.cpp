#include "panels/palettedockwidget.h"

PaletteDockWidget::PaletteDockWidget(QWidget* parent) : QDockWidget(parent) {}
