#include "panels/animationlistdockwidget.h"

AnimationListDockWidget::AnimationListDockWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("AnimationListDockWidget"));
    setWindowTitle(tr("Animations"));
    setWidget(new QWidget(this));
}
