#ifndef SKINDIALOG_H
#define SKINDIALOG_H

#include <QDialog>

class ObjectGraphicsProxy;
class QVBoxLayout;
class SkinScene;
class SkinTransformControls;
class SkinView;

// The texture-coordinate editor: the bound sprite's image with a handle per
// control point. Not modal; hidden whenever the controls lose their sprite.
class SkinDialog : public QDialog
{
    Q_OBJECT
public:
    SkinDialog(QWidget* parent, SkinTransformControls* controls);
    ~SkinDialog() override;

    ObjectGraphicsProxy* prox() const;
    SkinScene* scene() const;
    void refreshToControls();

    QVBoxLayout* verticalLayout = nullptr;
    SkinView* view = nullptr;
    SkinTransformControls* controls;
};

#endif
