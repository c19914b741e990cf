#ifndef UNDODOCKWIDGET_H
#define UNDODOCKWIDGET_H

#include <QDockWidget>

class QUndoStack;
class QUndoView;
class QVBoxLayout;

// The "History" dock: the project's undo stack as a list; a click moves the stack there.
class UndoDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    UndoDockWidget(QUndoStack* stack, QWidget* parent = nullptr);

    QWidget* dockWidgetContents;
    QVBoxLayout* verticalLayout;
    QUndoView* view;
};

#endif
