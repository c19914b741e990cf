#ifndef BONEWIDGET_H
#define BONEWIDGET_H

#include <QDockWidget>

class BoneView;
class EntityInstance;
class QCheckBox;

// The "Hierarchy" dock: the bone tree of the key in force, optionally with the sprites.
class BoneWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit BoneWidget(QWidget* parent = nullptr);

    QCheckBox* showSpritesCheckBox = nullptr;
    BoneView* treeView = nullptr;

public slots:
    void refreshToEntityInstance(EntityInstance* inst = nullptr);
    void on_topLevelChanged(bool floating);
};

#endif
