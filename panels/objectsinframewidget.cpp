#include "panels/objectsinframewidget.h"

ObjectsInFrameWidget::ObjectsInFrameWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ObjectsInFrameWidget"));
    setWindowTitle(tr("Z-order"));
    setWidget(new QWidget(this));
}
