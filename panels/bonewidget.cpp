#include "panels/bonewidget.h"

BoneWidget::BoneWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("BoneWidget"));
    setWindowTitle(tr("Hierarchy"));
    setWidget(new QWidget(this));
}
