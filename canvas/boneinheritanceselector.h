#ifndef BONEINHERITANCESELECTOR_H
#define BONEINHERITANCESELECTOR_H

#include <QPoint>
#include <QWidget>

#include "model/address.h"

#include "ui_boneinheritanceselector.h"

class KelvaneCanvasScene;
class Object;
class ObjectGraphicsProxy;
class PersistentImageSelector;
class QGraphicsItem;
class QGraphicsProxyWidget;
class QTimer;

// A small bar of toggles near an object with a parent, opened by the right
// button: inherit the parent's angle or dimensions and, for a bone, anchor
// it to its parent in IK. Releasing the button over a toggle flips it on the
// object, in every animation, without undo; releasing elsewhere closes it.
class BoneInheritanceSelector : public QWidget, public Ui::BoneInheritanceSelector
{
    Q_OBJECT
public:
    BoneInheritanceSelector(QGraphicsItem* item, QWidget* parent, KelvaneCanvasScene* scene);

    // Builds a pop-up in the scene, hidden, above everything, with the proxies of its toggles.
    static BoneInheritanceSelector* embed(KelvaneCanvasScene* scene, PersistentImageSelector* imageStrip);
    // Whether an anchored bone is flipped: angle is its angle in its parent's
    // space, scaleProduct the product of the parent's and its own x scale.
    static bool anchorFlip(bool hasParent, double angle, double scaleProduct);

    void populate(ObjectGraphicsProxy* item, int x, int y);
    void setGlobalOffset(QPoint offset, bool grabbedFlag);
    QRect globalRect() const;
    void resizeToSmallest();
    void fakeDestroy();
    ObjectGraphicsProxy* objectItem() const;

    QGraphicsProxyWidget* proxyWidget = nullptr;
    double popupOpacity = 0.0;
    QGraphicsProxyWidget* anchorProxy = nullptr;
    QGraphicsProxyWidget* angleProxy = nullptr;
    QGraphicsProxyWidget* dimensionsProxy = nullptr;
    bool grabbed = false;
    bool choiceMade = false;
    bool closing = false;
    QPoint globalOffset;
    PersistentImageSelector* imageStrip = nullptr;

public slots:
    void checkForMouseOver();
    void on_anchorIkButton_clicked(bool checked);
    void on_inheritAngleButton_clicked(bool checked);
    void on_inheritDimensionsButton_clicked(bool checked);
    void on_inheritPosButton_clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Whether the pointer lies over a scene item, through the scene's first view.
    bool pointerOver(QGraphicsItem* sceneItem) const;
    void hideImageStrip();
    void fadeStep();
    void closingTest();
    void afterToggle();
    // Sets one inheritance flag on the object as one undo step, then closes as a toggle does.
    void setInheritance(void (Object::*set)(bool), bool checked, const QString& what);
    // Gives the object the changed definition as one named undo step.
    void editObject(Object* object, const Object& changed, const QString& text);
    QRect toggleRect(QPushButton* button) const;

    QTimer* timer = nullptr;
    Address item;
};

#endif
