/*
 * Lets the texture editor's handles be dragged and copies their places into the sprite's current
 * mesh. Each mouse move writes the mesh, and a release writes once more and records the result.
 * The Shift state is gathered from key events and decides at each write whether other points
 * follow.
 */
#include "mesh/ui/skinscene.h"

#include <QKeyEvent>

#include "canvas/objectgraphicsproxy.h"
#include "mesh/skininfo.h"
#include "mesh/ui/skintransformcontrols.h"
#include "mesh/ui/skinuvcontrolpointitem.h"

SkinScene::SkinScene(QObject* parent) : QGraphicsScene(parent)
{
    setBackgroundBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
}

SkinScene::~SkinScene() = default;

void SkinScene::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        shiftDown = true;
    QGraphicsScene::keyPressEvent(event);
}

void SkinScene::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        shiftDown = false;
    QGraphicsScene::keyReleaseEvent(event);
}

// Builds a full grid of points and a matching grid of selection flags, then gives both to the mesh
// in one call. Unlike a canvas drag outside mesh mode, several points can be flagged at once. Does
// nothing without a sprite.
void SkinScene::writeHandlesToMesh()
{
    ObjectGraphicsProxy* item = controls ? controls->proxy : nullptr;
    if (!item)
        return;
    item->update();
    const auto& handles = controls->uvControlPoints;
    SkinInfo::VertGrid verts(handles.size());
    SkinInfo::SelectionGrid selected(handles.size());
    for (int s = 0; s < handles.size(); ++s) {
        verts[s].resize(handles.at(s).size());
        selected[s].resize(handles.at(s).size());
        for (int c = 0; c < handles.at(s).size(); ++c) {
            for (int r = 0; r < handles.at(s).at(c).size(); ++r) {
                SkinUVControlPointItem* handle = controls->uvControlPoint(s, c, r);
                SkinInfo& mesh = item->currentSkin;
                // A point without a handle is entered with its stored values; leaving it out would
                // shift the rows appended after it.
                verts[s][c].append(handle ? handle->vertFromPos()
                                          : Vert(mesh.vertXY(s, c, r), mesh.vertUV(s, c, r)));
                selected[s][c].append(handle && handle->isSelected());
            }
        }
    }
    item->currentSkin.VertTweenToEdges(verts, selected, shiftDown);
    controls->refreshSkin(true);
    item->update();
}

void SkinScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
    // Written after the handles moved, so the mesh holds this move's places.
    writeHandlesToMesh();
}

void SkinScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (controls && controls->proxy) {
        // Written before recording, so that the record holds the final places.
        writeHandlesToMesh();
        controls->recordSkinEdit();
    }
    QGraphicsScene::mouseReleaseEvent(event);
}
