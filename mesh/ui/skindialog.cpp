#include "mesh/ui/skindialog.h"

#include "canvas/objectgraphicsproxy.h"
#include "mesh/ui/skinscene.h"
#include "mesh/ui/skintransformcontrols.h"
#include "mesh/ui/skinview.h"

SkinDialog::SkinDialog(QWidget* parent, SkinTransformControls* owner) : QDialog(parent), controls(owner)
{
    ui.setupUi(this);
}

SkinDialog::~SkinDialog() = default;

ObjectGraphicsProxy* SkinDialog::prox() const
{
    return controls ? controls->proxy : nullptr;
}

SkinScene* SkinDialog::scene() const
{
    return ui.view ? ui.view->scene() : nullptr;
}

void SkinDialog::refreshToControls()
{
    ObjectGraphicsProxy* item = prox();
    if (!item || !isVisible()) {
        hide();
        return;
    }
    ui.view->setPixmap(item->pixmap());
}
