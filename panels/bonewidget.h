#ifndef BONEWIDGET_H
#define BONEWIDGET_H

#include <QDockWidget>

#include "ui_bonewidget.h"

class EntityInstance;

// The "Hierarchy" dock: the bone tree of the key in force, optionally with the sprites.
class BoneWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit BoneWidget(QWidget* parent = nullptr);

    Ui::BoneWidget ui;

public slots:
    void refreshToEntityInstance(EntityInstance* inst = nullptr);
    void on_topLevelChanged(bool floating);
};

#endif
