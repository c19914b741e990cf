#include "timeline/timelinegfxproxcheckbox.h"

#include <QGraphicsSceneMouseEvent>
#include <QPixmapCache>

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

static void loadPictures()
{
    Q_INIT_RESOURCE(timelinerows);
}

// The box's picture, kept under a key of its own: a load by name looks at the file's time each
// time, and a timeline makes a box per row.
static QPixmap expandBoxPixmap(bool expanded)
{
    const QString key = expanded ? QStringLiteral("kelvane-row-minus") : QStringLiteral("kelvane-row-plus");
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        loadPictures();
        pixmap = QPixmap(expanded ? QStringLiteral("://images/minus.png") : QStringLiteral("://images/plus.png"));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

TimelineGfxProxCheckBox::TimelineGfxProxCheckBox(TimelineGraphicsProxy* ownerRow)
    : QGraphicsPixmapItem(nullptr), ownerRow(ownerRow)
{
    setPixmap(expandBoxPixmap(false));
}

void TimelineGfxProxCheckBox::setCheckState(bool state, bool announce)
{
    if (state == checkState)
        return;
    checkState = state;
    setPixmap(expandBoxPixmap(state));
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
