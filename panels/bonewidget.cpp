/*
 * Fills the bone tree by the state of the sprites checkbox, on a click of it and whenever a
 * refresh is asked for, and lets the dock itself take drops while it floats.
 */
#include "panels/bonewidget.h"

#include <QCheckBox>

#include "panels/boneview.h"

BoneWidget::BoneWidget(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);
    ui.treeView->boneWidget = this;

    connect(ui.showSpritesCheckBox, &QCheckBox::clicked, ui.treeView, &BoneView::refreshToEntityInstance);
    connect(this, &QDockWidget::topLevelChanged, this, &BoneWidget::on_topLevelChanged);
}

void BoneWidget::refreshToEntityInstance(EntityInstance*)
{
    ui.treeView->refreshToEntityInstance(ui.showSpritesCheckBox->isChecked());
}

void BoneWidget::on_topLevelChanged(bool floating)
{
    setAcceptDrops(floating);
}
