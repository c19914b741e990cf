/*
 * Finds a guide line near the pointer and passes its drag to the rulers. The hit test serves both
 * takes and press, because takes is const and stores no index.
 */
#include "canvas/gestures/guidelinegesture.h"

#include <QGraphicsSceneMouseEvent>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"
#include "model/animation.h"
#include "model/guideline.h"

int GuideLineGesture::lineAt(const QPointF& scenePos) const
{
    Animation* shown = canvas->animation();
    KelvaneGraphicsView* view = canvas->view();
    if (!shown || !view || !view->rulersFrame || itemUnder(scenePos))
        return -1;
    // Dividing by the zoom keeps the reach steady on screen: 1.5 scene units at zoom 2, 6 at zoom
    // 0.5.
    const double tolerance = 3.0 / canvas->zoom();
    return shown->guidelineAtPos(QPoint(qRound(scenePos.x()), qRound(scenePos.y())), tolerance);
}

bool GuideLineGesture::takes(QGraphicsSceneMouseEvent* event) const
{
    return lineAt(event->scenePos()) >= 0;
}

void GuideLineGesture::press(QGraphicsSceneMouseEvent* event)
{
    if (!beginPress(event))
        return;
    const int index = lineAt(event->scenePos());
    if (index >= 0) {
        // An index of 0 or more means lineAt found the animation, the view and its rulers, so they
        // are used unchecked.
        GuideLine* line = canvas->animation()->guideline(index);
        canvas->view()->rulersFrame->startGuideDrag(index, line ? line->vertical() : false);
    }
    basePress(event);
    endPress();
}
