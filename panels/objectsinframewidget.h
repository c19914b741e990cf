#ifndef OBJECTSINFRAMEWIDGET_H
#define OBJECTSINFRAMEWIDGET_H

#include <QDockWidget>

// The dock listing the current frame's objects in drawing order. Empty until its contents are built.
class ObjectsInFrameWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit ObjectsInFrameWidget(QWidget* parent = nullptr);
};

#endif
