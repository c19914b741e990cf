#include "timeline/timelinegfxproxcheckbox.h"

#include <QGraphicsSceneMouseEvent>

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

static void loadPictures()
{
    Q_INIT_RESOURCE(timelinerows);
}

TimelineGfxProxCheckBox::TimelineGfxProxCheckBox(TimelineGraphicsProxy* ownerRow)
    : QGraphicsPixmapItem(nullptr), ownerRow(ownerRow)
{
    loadPictures();
    setPixmap(QPixmap(QStringLiteral("://images/plus.png")));
}

void TimelineGfxProxCheckBox::setCheckState(bool state, bool announce)
{
    if (state == checkState)
        return;
    checkState = state;
    setPixmap(QPixmap(state ? QStringLiteral("://images/minus.png") : QStringLiteral("://images/plus.png")));
    if (!announce)
        return;
    if (KelxData* document = KelvaneSettings::mainKelx())
        document->emitRefreshTimelines();
}

QPainterPath TimelineGfxProxCheckBox::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void TimelineGfxProxCheckBox::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton)
        toggleCheckState();
}
