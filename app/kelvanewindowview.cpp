// The View and Modes commands of the main window: zoom, centring, background,
// guide lines, display options, smoothing and the two persisted preferences.

#include "app/kelvanewindow.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QScrollBar>
#include <QSettings>

#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "model/kelvanesettings.h"
#include "timeline/mainlineview.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelineview.h"

// Turns the scene's zoom factor, where 1.0 is 100 percent, into a whole percentage moved by step
// and held within 5 to 800: 1.0 with a step of 5 gives 105.
int KelvaneWindow::steppedCanvasZoom(double sceneZoomFactor, int step)
{
    const double percent = 100.0 * sceneZoomFactor + step;
    // Written as a negation so that NaN lands here too; a plain "less than" would let it through
    // to the int conversion, which is undefined for it.
    if (!(percent >= 5.0))
        return 5;
    if (percent > 800.0)
        return 800;
    return int(percent);
}

double KelvaneWindow::steppedTimelineZoom(double current, double step)
{
    // The step is added, not multiplied: 49.5 with a step of 1 gives 50.
    return qMin(current + step, 50.0);
}

void KelvaneWindow::zoomTimeline(double step)
{
    TimelineView* view = editorTimelineView();
    if (!view || !view->animation())
        return;
    // The time under the view's centre stays there.
    const int cx = int(view->width() * 0.5);
    // Read before the zoom factor changes, since the same pixel stands for another time
    // afterwards.
    const int time = view->timeFromX(view->mapToScene(cx, 0).x());
    view->setZoomFactor(steppedTimelineZoom(view->zoomFactor(), step));
    const double x = view->xFromTime(time);
    const double centre = view->mapToScene(cx, 0).x();
    QScrollBar* bar = view->horizontalScrollBar();
    // The centre less the bar's value is the distance from the scroll position to the middle of
    // the view. With the bar at 200, the centre at 600 and the time now at 900, the bar goes to
    // 500. The bar keeps to its range, so near an end the time can leave the centre.
    bar->setValue(int(x - (centre - bar->value())));
    view->refreshToEntityInstance(nullptr, false);
    view->update();
    view->updateViews();
    if (timelineDockWidget->mainlineView)
        timelineDockWidget->mainlineView->viewport()->update();
}

bool KelvaneWindow::timelineHasFocus() const
{
    if (!timelineDockWidget)
        return false;
    QWidget* focused = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, so the dock is compared separately.
    return focused && (focused == timelineDockWidget || timelineDockWidget->isAncestorOf(focused));
}

void KelvaneWindow::setCanvasZoom(int percent)
{
    if (!canvas)
        return;
    canvas->setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // The transform is replaced rather than multiplied, so percent is absolute and repeated calls
    // do not build up: 150 gives a scale of 1.5.
    canvas->setTransform(QTransform::fromScale(percent / 100.0, percent / 100.0));
    if (canvas->scene())
        canvas->scene()->invalidate(canvas->scene()->sceneRect(), QGraphicsScene::AllLayers);
    canvas->setZoom(percent);
}

void KelvaneWindow::on_actionZoom_In_triggered()
{
    // The timeline zooms instead while it has the focus.
    if (timelineHasFocus()) {
        zoomTimeline(1.0);
        return;
    }
    if (canvas && canvas->scene())
        setCanvasZoom(steppedCanvasZoom(canvas->scene()->zoom(), 5));
}

void KelvaneWindow::on_actionZoom_Out_triggered()
{
    if (timelineHasFocus()) {
        zoomTimeline(-1.0);
        return;
    }
    if (canvas && canvas->scene())
        setCanvasZoom(steppedCanvasZoom(canvas->scene()->zoom(), -5));
}

// Resets the canvas whichever widget has the focus; the timeline keeps its zoom.
void KelvaneWindow::on_actionRestore_Zoom_triggered()
{
    setCanvasZoom(100);
}

void KelvaneWindow::on_actionCenterView_triggered()
{
    if (canvas)
        canvas->centerOn(0, 0);
}

void KelvaneWindow::on_actionWhite_triggered()
{
    if (canvas)
        canvas->setBackgroundBrush(QBrush(Qt::white));
}

void KelvaneWindow::on_actionBlack_triggered()
{
    if (canvas)
        canvas->setBackgroundBrush(QBrush(Qt::black));
}

void KelvaneWindow::on_actionGrey_triggered()
{
    if (canvas)
        canvas->setBackgroundBrush(QBrush(Qt::lightGray));
}

void KelvaneWindow::on_actionColorBackground_triggered()
{
    if (!canvas)
        return;
    // A cancelled dialog returns an invalid colour, which leaves the background as it was.
    const QColor chosen = QColorDialog::getColor(canvas->backgroundBrush().color(), canvas, QString());
    if (chosen.isValid())
        canvas->setBackgroundBrush(QBrush(chosen));
}

void KelvaneWindow::on_actionShow_Guidelines_triggered(bool checked)
{
    KelvaneSettings::drawGuidelines = checked;
    if (KelvaneCanvasScene* scene = EditorContext::mainScene)
        scene->invalidate(scene->sceneRect(), QGraphicsScene::AllLayers);
}

// The bone and sprite options share this handler; it takes no checked state and leaves the work to
// the scene.
void KelvaneWindow::on_actionShow_Bones_triggered()
{
    if (EditorContext::mainScene)
        EditorContext::mainScene->refreshViewOptions();
}

void KelvaneWindow::on_actionLock_Bones_triggered()
{
    on_actionShow_Bones_triggered();
}

void KelvaneWindow::on_actionShow_Sprites_2_triggered()
{
    on_actionShow_Bones_triggered();
}

void KelvaneWindow::on_actionLock_Sprites_triggered()
{
    on_actionShow_Bones_triggered();
}

// Smoothing is in force only with smooth sampling on and pixel art off. This handler and the next
// work out the same condition, each from its new value and the other's stored flag, so they must
// change together.
void KelvaneWindow::on_actionSmooth_Sampling_toggled(bool on)
{
    KelvaneSettings::canvasSmoothSampling = on;
    if (canvas)
        canvas->setSmoothing(on && !KelvaneSettings::pixelArtMode);
}

void KelvaneWindow::on_actionPixel_Art_Mode_toggled(bool on)
{
    KelvaneSettings::pixelArtMode = on;
    // Disabled, not unchecked: the smoothing choice survives and applies again when pixel art mode
    // ends.
    if (QAction* smooth = heldAction(QStringLiteral("actionSmooth_Sampling")))
        smooth->setEnabled(!on);
    if (canvas)
        canvas->setSmoothing(KelvaneSettings::canvasSmoothSampling && !on);
}

void KelvaneWindow::on_actionRotation_Snapping_toggled(bool on)
{
    KelvaneSettings::rotationSnapping = on;
}

void KelvaneWindow::on_actionDisable_Open_GL_requires_restart_toggled(bool disable)
{
    // The action says "disable" while the setting says "enabled", so both copies take the negated
    // value.
    KelvaneSettings::openGLEnabled = !disable;
    QSettings().setValue(QStringLiteral("openGLEnabled"), !disable);
}

void KelvaneWindow::on_actionAlways_Play_Subentities_toggled(bool on)
{
    KelvaneSettings::alwaysPlaySubEntities = on;
    QSettings().setValue(QStringLiteral("alwaysPlaySubEntities"), on);
}
