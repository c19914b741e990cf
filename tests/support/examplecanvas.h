// The example project in a shown window, stopped at its start, with its objects
// clicked on the canvas as a user clicks them.
#ifndef EXAMPLECANVAS_H
#define EXAMPLECANVAS_H

#include <QGraphicsView>
#include <QPointF>
#include <QStringList>
#include <QToolButton>
#include <QtTest>

#include <cmath>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "support/editorstart.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"

struct ExampleCanvas : ExampleStart
{
    ExampleCanvas()
    {
        window->resize(1200, 900);
        window->show();
        window->activateWindow();
        exposed = QTest::qWaitForWindowActive(window);
        TimelineDockWidget* timeline = window->timelineDock();
        if (timeline->isPlaying())
            QTest::mouseClick(timeline->playPauseButton, Qt::LeftButton);
        QTest::mouseClick(timeline->startButton, Qt::LeftButton);
    }

    KelvaneGraphicsView* view() const { return window->canvas; }
    KelvaneCanvasScene* scene() const { return qobject_cast<KelvaneCanvasScene*>(window->canvas->scene()); }

    // The current instance's item of the named object; null when there is none.
    ObjectGraphicsProxy* item(const QString& name) const
    {
        EntityInstance* instance = scene() ? scene()->entityInstance(-1) : nullptr;
        for (int i = 0; instance && i < instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* each = instance->timelineProxyFromIndex(i);
            if (each && each->name() == name)
                return each;
        }
        return nullptr;
    }

    // A point of the item where a click finds it on top; NaN when there is none.
    QPointF pointOnTop(ObjectGraphicsProxy* item) const
    {
        const QRectF r = item->boundingRect();
        for (double u = 0.3; u <= 0.7; u += 0.05) {
            for (double v = 0.3; v <= 0.7; v += 0.05) {
                const QPointF p = item->mapToScene(QPointF(r.left() + u * r.width(), r.top() + v * r.height()));
                for (QGraphicsItem* found : scene()->items(QRectF(p - QPointF(2, 2), QSizeF(4, 4)))) {
                    if (found->type() == ObjectGraphicsProxy::Type && found->isVisible()) {
                        if (found == item)
                            return p;
                        break;
                    }
                }
            }
        }
        return QPointF(qQNaN(), qQNaN());
    }

    // A left click on the named object; false when it shows nowhere to click.
    bool click(const QString& name)
    {
        ObjectGraphicsProxy* target = item(name);
        const QPointF on = target ? pointOnTop(target) : QPointF(qQNaN(), qQNaN());
        if (std::isnan(on.x()))
            return false;
        view()->ensureVisible(QRectF(on, QSizeF(1, 1)));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, view()->mapFromScene(on));
        return true;
    }

    QStringList selectedNames() const
    {
        QStringList names;
        for (ObjectGraphicsProxy* each : scene()->timelineProxys(scene()->selectedItems(), false))
            names << each->name();
        names.sort();
        return names;
    }

    bool exposed = false;
};

#endif
