#include "canvas/animationlistform.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QVBoxLayout>

#include "canvas/rightclickanimationview.h"

AnimationListForm::AnimationListForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnimationListForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new RightClickAnimationView(this);
    layout->addWidget(view);
    resize(160, 200);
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
