#ifndef BONEWIDGET_H
#define BONEWIDGET_H

#include <QDockWidget>

// The dock with the tree of the current entity's bones and objects. Empty until its contents are built.
class BoneWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit BoneWidget(QWidget* parent = nullptr);
};

#endif
