#ifndef HELPWIDGET_H
#define HELPWIDGET_H

#include <QDockWidget>

// The "Help" dock of the manual's pages; empty until the manual is built.
class HelpWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit HelpWidget(QWidget* parent = nullptr);
};

#endif
