// The posed animation's current instance in the editor's own view, posed and
// painted one frame at a time: the frame the playback benchmarks measure against.
#ifndef CANVASFRAME_H
#define CANVASFRAME_H

#include <QCoreApplication>
#include <QGraphicsView>
#include <QSize>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "model/kelvanesettings.h"
#include "posefixture.h"

namespace canvasframe {

const int IMAGES = 12;
const QSize VIEW_SIZE(1600, 1000);

// The scene's queued item work (dirty items, update rects), then one paint of the view
// (the update request this leaves finds nothing left to paint).
inline void settleAndPaint(QGraphicsView& view)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    view.viewport()->repaint();
}

// The animation's current instance in a view of its own. The editor's main scene is
// this view's while it lives (and while it poses, when another scene lives beside it).
struct CanvasFrame
{
    explicit CanvasFrame(int objectCount, const QSize& viewSize = VIEW_SIZE)
        : project(objectCount, IMAGES), previousMainScene(EditorContext::mainScene)
    {
        view.resize(viewSize);
        EditorContext::mainScene = view.scene();
        view.scene()->setModel(&project.document);
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
        instance = view.scene()->appendEntityInstance(new EntityInstance);
        instance->setup(project.animation->parentEntity(), project.animation, nullptr);
        instance->setCurrentTime(437, false, false, false, false, KelvaneSettings::lastUpdateTime);
        QCoreApplication::processEvents();
        view.show();
        view.centerOn(view.scene()->itemsBoundingRect().center());
        QCoreApplication::processEvents();
    }
    ~CanvasFrame() { EditorContext::mainScene = previousMainScene; }
    CanvasFrame(const CanvasFrame&) = delete;
    CanvasFrame& operator=(const CanvasFrame&) = delete;

    void frameAt(int time)
    {
        pose(time);
        settleAndPaint(view);
    }
    void pose(int time)
    {
        EditorContext::mainScene = view.scene();
        instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::lastUpdateTime);
    }

    posefixture::PosedProject project;
    KelvaneCanvasScene* previousMainScene;
    KelvaneGraphicsView view;
    EntityInstance* instance = nullptr;
};

}

#endif
