#include "panels/bonewidget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QVBoxLayout>

#include "panels/boneview.h"

BoneWidget::BoneWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("BoneWidget"));
    setWindowTitle(tr("Hierarchy"));
    resize(98, 113);
    setMinimumSize(85, 0);
    setAutoFillBackground(true);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto* layout = new QVBoxLayout(contents);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    showSpritesCheckBox = new QCheckBox(tr("Show Sprites"), contents);
    showSpritesCheckBox->setObjectName(QStringLiteral("showSpritesCheckBox"));
    showSpritesCheckBox->setChecked(true);
    layout->addWidget(showSpritesCheckBox);
    treeView = new BoneView(contents);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setAutoFillBackground(true);
    treeView->setStyleSheet(QStringLiteral("QAbstractItemView { background: #404040; }"));
    treeView->setFrameShadow(QFrame::Plain);
    treeView->setDragEnabled(true);
    treeView->setDragDropMode(QAbstractItemView::DragDrop);
    treeView->setDefaultDropAction(Qt::MoveAction);
    treeView->setAlternatingRowColors(false);
    treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeView->setIndentation(15);
    treeView->setHeaderHidden(true);
    treeView->header()->setMinimumSectionSize(15);
    treeView->boneWidget = this;
    layout->addWidget(treeView);
    setWidget(contents);

    connect(showSpritesCheckBox, &QCheckBox::clicked, treeView, &BoneView::refreshToEntityInstance);
    connect(this, &QDockWidget::topLevelChanged, this, &BoneWidget::on_topLevelChanged);
}

void BoneWidget::refreshToEntityInstance(EntityInstance*)
{
    treeView->refreshToEntityInstance(showSpritesCheckBox->isChecked());
}

void BoneWidget::on_topLevelChanged(bool floating)
{
    setAcceptDrops(floating);
}
