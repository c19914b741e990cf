/*
 * Gives the undo view the stack it is to show.
 */
#include "app/undodockwidget.h"

#include <QUndoView>

UndoDockWidget::UndoDockWidget(QUndoStack* stack, QWidget* parent) : QDockWidget(parent)
{
    setupUi(this);
    view->setStack(stack);
}
