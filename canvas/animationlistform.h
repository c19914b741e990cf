#ifndef ANIMATIONLISTFORM_H
#define ANIMATIONLISTFORM_H

#include <QWidget>

#include "ui_animationlistform.h"

class QGraphicsProxyWidget;
class QGraphicsScene;

// The sub-entity animation chooser that floats over the canvas.
class AnimationListForm : public QWidget, public Ui::AnimationListForm
{
    Q_OBJECT
public:
    explicit AnimationListForm(QWidget* parent = nullptr);

    // Builds a chooser in the scene, hidden, above everything.
    static AnimationListForm* embed(QGraphicsScene* scene);

    QGraphicsProxyWidget* proxyWidget = nullptr;
};

#endif
