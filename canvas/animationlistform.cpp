/*
 * Embeds the animation chooser in a graphics scene as a hidden proxy widget stacked high, and
 * hides that proxy again, without destroying the form, each time its view reports a choice.
 */
#include "canvas/animationlistform.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

#include "canvas/rightclickanimationview.h"

AnimationListForm::AnimationListForm(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    connect(view, &RightClickAnimationView::chosen, this, [this]() {
        if (proxyWidget)
            proxyWidget->hide();
    });
}

AnimationListForm* AnimationListForm::embed(QGraphicsScene* scene)
{
    auto* form = new AnimationListForm;
    QGraphicsProxyWidget* proxy = scene->addWidget(form);
    proxy->setZValue(9999999);
    proxy->hide();
    form->proxyWidget = proxy;
    return form;
}
