#ifndef RIGHTCLICKANIMATIONVIEW_H
#define RIGHTCLICKANIMATIONVIEW_H

#include <QListWidget>

#include "model/address.h"

class ObjectGraphicsProxy;

// The animation chooser's list: the animations a sub-entity on the canvas may play. A click
// on one makes the sub-entity play it, as one undo step, and closes the chooser.
class RightClickAnimationView : public QListWidget
{
    Q_OBJECT
public:
    explicit RightClickAnimationView(QWidget* parent = nullptr);

    // Lists the animations offered to the sub-entity item and marks the one it plays;
    // null empties the list.
    void setProx(ObjectGraphicsProxy* item);
    // The item while it lives.
    ObjectGraphicsProxy* prox() const;

signals:
    void chosen();

private:
    void choose(QListWidgetItem* row);
    // Follows the item and forgets it when the item is deleted.
    Address targetAddress;
};

#endif
