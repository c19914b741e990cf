#ifndef UNDODOCKWIDGET_H
#define UNDODOCKWIDGET_H

#include <QDockWidget>

#include "ui_undodockwidget.h"

// The "History" dock: the project's undo stack as a list; a click moves the stack there.
class UndoDockWidget : public QDockWidget, public Ui::UndoDockWidget
{
    Q_OBJECT
public:
    UndoDockWidget(QUndoStack* stack, QWidget* parent = nullptr);
};

#endif
