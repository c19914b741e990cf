#ifndef OBJECTSINFRAMEWIDGET_H
#define OBJECTSINFRAMEWIDGET_H

#include <QDockWidget>

#include "model/address.h"
#include "ui_objectsinframewidget.h"

class EntityInstance;
class KelvaneCanvasScene;
class MainlineKey;

// The "Z-order" dock: the objects of the mainline key shown on the canvas in drawing
// order. Moving a row, or one of the Edit menu's z-order moves, changes the object's
// z order in one undo step.
class ObjectsInFrameWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit ObjectsInFrameWidget(QWidget* parent = nullptr);

    // The key the list shows; null once it is gone.
    MainlineKey* mainlineKey() const;
    KelvaneCanvasScene* scene() const;

    Ui::ObjectsInFrameWidget ui;

public slots:
    void refreshToEntityInstance(EntityInstance* entityInstance);
    void refreshToEntityInstance(MainlineKey* key = nullptr);
    // Moves the reference at z index from to the insertion index to (counted before it is taken out).
    void changeZOrder(int from, int to);
    void on_topLevelChanged(bool floating);

private:
    void showKey(MainlineKey* key);

    AddressWrapper currentKey;
};

#endif
