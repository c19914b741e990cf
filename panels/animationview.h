#ifndef ANIMATIONVIEW_H
#define ANIMATIONVIEW_H

#include <QPersistentModelIndex>
#include <QTreeView>

#include "canvas/animationdragsource.h"
#include "model/address.h"

class Animation;
class AnimationListDockWidget;
class Entity;

// The tree of the animation list: a mouse choice switches the canvas when the button
// is released, and drops inside the tree reorder entities and animations or move an
// animation to another entity, each as one undo step.
class AnimationView : public QTreeView
{
    Q_OBJECT
public:
    explicit AnimationView(QWidget* parent = nullptr);

    // The role that holds a row's kind: "entity" or "animation".
    static constexpr int KindRole = Qt::UserRole + 1;

    static bool isAnimation(const QModelIndex& index);
    static bool isEntity(const QModelIndex& index);

    void moveAnimationToNewEntity(Animation* animation, Entity* from, Entity* to, const QModelIndex& target);

    bool inMouseGesture = false;
    AnimationListDockWidget* listDock = nullptr;
    QPersistentModelIndex pressedIndex;
    AddressWrapper chosenAnimation;
    // The animation a drag onto the canvas would add as a sub-entity.
    AnimationDragSource dragSource;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void reorderEntity(const QModelIndex& dragged, int insertionRow);
    void reorderAnimation(const QModelIndex& dragged, int insertionRow);
    void holdChosenForCanvas();
};

#endif
