#include "app/undodockwidget.h"

#include <QCoreApplication>
#include <QUndoView>
#include <QVBoxLayout>

UndoDockWidget::UndoDockWidget(QUndoStack* stack, QWidget* parent) : QDockWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("UndoDockWidget"));
    resize(342, 293);
    setMinimumSize(80, 0);
    setAutoFillBackground(true);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dockWidgetContents = new QWidget(this);
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    dockWidgetContents->setAutoFillBackground(true);
    verticalLayout = new QVBoxLayout(dockWidgetContents);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    view = new QUndoView(dockWidgetContents);
    view->setObjectName(QStringLiteral("view"));
    verticalLayout->addWidget(view);
    setWidget(dockWidgetContents);
    setWindowTitle(QCoreApplication::translate("UndoDockWidget", "History"));
    view->setStack(stack);
}
