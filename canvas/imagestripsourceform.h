#ifndef IMAGESTRIPSOURCEFORM_H
#define IMAGESTRIPSOURCEFORM_H

#include <QWidget>

#include "ui_imagestripsourceform.h"

class KelvaneCanvasScene;

// The image swap strip with the two labels under it that switch its source
// between the sprite's folder and the images its object already uses.
class ImageStripSourceForm : public QWidget, public Ui::ImageStripSourceForm
{
    Q_OBJECT
public:
    explicit ImageStripSourceForm(QWidget* parent = nullptr);

    // Builds a form in the scene, hidden, above everything, with its strip set up.
    static ImageStripSourceForm* embed(KelvaneCanvasScene* scene);

    void refresh();
    void refresh(bool folderImagesAvailable, bool objectImagesAvailable);

    PersistentImageSelector* selector = nullptr;

public slots:
    void on_folderLabel_hovered();
    void on_objectLabel_hovered();
};

#endif
