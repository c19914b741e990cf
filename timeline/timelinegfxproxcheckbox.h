#ifndef TIMELINEGFXPROXCHECKBOX_H
#define TIMELINEGFXPROXCHECKBOX_H

#include <QGraphicsPixmapItem>

class TimelineGraphicsProxy;

// A row's expand box: checked while the row's children are shown.
class TimelineGfxProxCheckBox : public QGraphicsPixmapItem
{
public:
    explicit TimelineGfxProxCheckBox(TimelineGraphicsProxy* ownerRow);

    bool checked() const { return checkState; }
    // A change makes the document announce refreshTimelines() unless told not to; no change does nothing.
    void setCheckState(bool state, bool announce = true);
    void toggleCheckState() { setCheckState(!checkState); }

    QPainterPath shape() const override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool checkState = false;
    TimelineGraphicsProxy* ownerRow = nullptr;
};

#endif
