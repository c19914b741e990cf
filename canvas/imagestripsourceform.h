#ifndef IMAGESTRIPSOURCEFORM_H
#define IMAGESTRIPSOURCEFORM_H

#include <QWidget>

class HoverLabel;
class KelvaneCanvasScene;
class PersistentImageSelector;
class QFrame;
class QGroupBox;

// The image swap strip with the two labels under it that switch its source
// between the sprite's folder and the images its object already uses.
class ImageStripSourceForm : public QWidget
{
    Q_OBJECT
public:
    explicit ImageStripSourceForm(QWidget* parent = nullptr);

    // Builds a form in the scene, hidden, above everything, with its strip set up.
    static ImageStripSourceForm* embed(KelvaneCanvasScene* scene);

    void refresh();
    void refresh(bool folderImagesAvailable, bool objectImagesAvailable);

    PersistentImageSelector* selector = nullptr;
    PersistentImageSelector* tableView = nullptr;
    QFrame* frame = nullptr;
    QGroupBox* groupBox = nullptr;
    HoverLabel* folderLabel = nullptr;
    QFrame* line = nullptr;
    HoverLabel* objectLabel = nullptr;

public slots:
    void on_folderLabel_hovered();
    void on_objectLabel_hovered();
};

#endif
