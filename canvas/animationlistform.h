#ifndef ANIMATIONLISTFORM_H
#define ANIMATIONLISTFORM_H

#include <QWidget>

class QGraphicsProxyWidget;
class QGraphicsScene;
class RightClickAnimationView;

// The sub-entity animation chooser that floats over the canvas.
class AnimationListForm : public QWidget
{
    Q_OBJECT
public:
    explicit AnimationListForm(QWidget* parent = nullptr);

    // Builds a chooser in the scene, hidden, above everything.
    static AnimationListForm* embed(QGraphicsScene* scene);

    RightClickAnimationView* view = nullptr;
    QGraphicsProxyWidget* proxyWidget = nullptr;
};

#endif
