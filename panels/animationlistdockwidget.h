#ifndef ANIMATIONLISTDOCKWIDGET_H
#define ANIMATIONLISTDOCKWIDGET_H

#include <QDockWidget>

// The dock listing the entities and their animations. Empty until its contents are built.
class AnimationListDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit AnimationListDockWidget(QWidget* parent = nullptr);
};

#endif
