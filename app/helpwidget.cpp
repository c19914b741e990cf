#include "app/helpwidget.h"

HelpWidget::HelpWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("HelpWidget"));
    setWindowTitle(tr("Help"));
    setWidget(new QWidget(this));
}
