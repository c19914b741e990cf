#ifndef SKINDIALOG_H
#define SKINDIALOG_H

#include <QDialog>

#include "ui_skindialog.h"

class ObjectGraphicsProxy;
class SkinScene;
class SkinTransformControls;

// The texture-coordinate editor: the bound sprite's image with a handle per
// control point. Not modal; hidden whenever the controls lose their sprite. A
// picture on its way is shown as a plain area of its judged size until it arrives.
class SkinDialog : public QDialog
{
    Q_OBJECT
public:
    SkinDialog(QWidget* parent, SkinTransformControls* controls);
    ~SkinDialog() override;

    ObjectGraphicsProxy* prox() const;
    SkinScene* scene() const;
    void refreshToControls();

    Ui::SkinDialog ui;
    SkinTransformControls* controls;
};

#endif
