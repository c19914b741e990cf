#ifndef OBJECTFORMWIDGET_H
#define OBJECTFORMWIDGET_H

#include <QDockWidget>

// The dock with the selected objects' properties. Empty until its contents are built.
class ObjectFormWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit ObjectFormWidget(QWidget* parent = nullptr);
};

#endif
