/*
 * Puts an image strip with its two labels into a scene and keeps them in agreement. embed builds
 * the form and ties it to its selector; hovering a label then sets the selector's source, 0 for
 * the folder or 1 for the object, moves the underline to that label and refills the strip.
 */
#include "canvas/imagestripsourceform.h"

#include <QGraphicsProxyWidget>

#include "canvas/hoverlabel.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/persistentimageselector.h"
#include "canvas/topz.h"

ImageStripSourceForm::ImageStripSourceForm(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(folderLabel, &HoverLabel::hovered, this, &ImageStripSourceForm::on_folderLabel_hovered);
    connect(objectLabel, &HoverLabel::hovered, this, &ImageStripSourceForm::on_objectLabel_hovered);
}

ImageStripSourceForm* ImageStripSourceForm::embed(KelvaneCanvasScene* scene)
{
    // Built without a parent, since addWidget takes only a top-level widget; the proxy then owns
    // the form.
    auto* form = new ImageStripSourceForm;
    QGraphicsProxyWidget* proxy = scene->addWidget(form);
    proxy->setZValue(TopZ);
    proxy->hide();
    // Form and selector point at each other before setup runs.
    form->selector = form->tableView;
    form->selector->sourceForm = form;
    form->selector->setup(scene, proxy, nullptr);
    return form;
}

void ImageStripSourceForm::refresh()
{
    QFont underlined = objectLabel->font();
    underlined.setUnderline(true);
    QFont plain = objectLabel->font();
    plain.setUnderline(false);
    // Without a selector the folder label is the underlined one.
    const bool object = selector && selector->source == 1;
    objectLabel->setFont(object ? underlined : plain);
    folderLabel->setFont(object ? plain : underlined);
}

void ImageStripSourceForm::refresh(bool folderImagesAvailable, bool objectImagesAvailable)
{
    folderLabel->setEnabled(folderImagesAvailable);
    objectLabel->setEnabled(objectImagesAvailable);
    refresh();
}

void ImageStripSourceForm::on_folderLabel_hovered()
{
    if (!selector)
        return;
    selector->source = 0;
    refresh();
    selector->repopulate();
}

void ImageStripSourceForm::on_objectLabel_hovered()
{
    if (!selector)
        return;
    selector->source = 1;
    refresh();
    selector->repopulate();
}
