#include "mesh/ui/skindialog.h"

#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "mesh/ui/skinscene.h"
#include "mesh/ui/skintransformcontrols.h"
#include "mesh/ui/skinview.h"

namespace {

// The file whose picture the item shows, through the character map.
File* shownFile(ObjectGraphicsProxy* item)
{
    return item ? item->currentFileInfo.file(true) : nullptr;
}

}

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
    File* file = shownFile(item);
    if (file && file->picturePending()) {
        // Not waited for: the judged shape stands in until the picture comes, and the
        // canvas's pose on its arrival refreshes the controls and this.
        ui.view->setStandIn(file->shownSize());
        return;
    }
    // An item not posed since its picture arrived still stands in for it.
    ui.view->setPixmap(SkinTransformControls::pictureArriving(item) && file ? file->pixmap() : item->pixmap());
}
