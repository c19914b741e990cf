#include "timeline/timelinedockwidget.h"

TimelineDockWidget::TimelineDockWidget(QWidget* parent) : QDockWidget(parent) {}
