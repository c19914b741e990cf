#include "panels/objectformwidget.h"

ObjectFormWidget::ObjectFormWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ObjectFormWidget"));
    setWindowTitle(tr("Object Properties"));
    setWidget(new QWidget(this));
}
