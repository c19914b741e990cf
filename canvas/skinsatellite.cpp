/*
 * Renders one mesh segment of a skinned sprite from the sprite item's current mesh and the
 * transforms of up to two bones. Bounds, hit shape and drawing all start from canvasGrid, which
 * looks up the segment's reference and bones afresh on each call, so no geometry is stored here.
 * paint chooses one of three sinks and passes it to drawSkin, which feeds it the textured quads
 * and then draws wireframe and border with the painter.
 */
#include "canvas/skinsatellite.h"

#include <QPainter>

#include "canvas/entityinstance.h"
#include "canvas/glmeshsink.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "mesh/meshsink.h"
#include "mesh/paintermeshsink.h"
#include "model/displayinfo.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"

// One pointer shared by all satellites and not owned by them: whoever sets it must keep the sink
// alive until it is reset to null.
MeshSink* SkinSatellite::sinkOverride = nullptr;

// Without an owner the segment stays -1, so fragRef returns null and nothing is drawn. The item
// gets no parent item and sits at the origin, so canvas coordinates serve as item coordinates
// unchanged.
SkinSatellite::SkinSatellite(ObjectGraphicsProxy* owner, int segmentIndex) : ownerItem(owner)
{
    if (owner) {
        segment = segmentIndex;
        objectId = owner->objectId;
        instance = owner->entityInstance();
    }
    setPos(0, 0);
}

ObjectRef* SkinSatellite::mainRef() const
{
    return ownerItem ? ownerItem->ref(false) : nullptr;
}

ObjectRef* SkinSatellite::fragRef() const
{
    return ownerItem && segment >= 0 ? ownerItem->ref(segment, false) : nullptr;
}

ObjectRef* SkinSatellite::parentRef() const
{
    ObjectRef* own = fragRef();
    return own ? own->parentBoneRef() : nullptr;
}

// Segment 2, for example, asks for the parent bone of segment 1 and finds its reference in the
// skin's own mainline key. Segment 0 has nothing before it and gets null, which canvasGrid treats
// as a single-bone segment.
ObjectRef* SkinSatellite::previousParentRef() const
{
    if (segment < 1)
        return nullptr;
    ObjectRef* whole = mainRef();
    MainlineKey* key = whole ? whole->parentMainlineKey() : nullptr;
    return key ? key->refFromId(whole->segmentParentBoneId(segment - 1), -1) : nullptr;
}

namespace {

// Gives null when the owner, its canvas or the reference is missing; parentInfo and
// previousParentInfo then fall back to the identity transform.
ObjectGraphicsProxy* boneItem(ObjectGraphicsProxy* owner, EntityInstance* instance, ObjectRef* ref)
{
    KelvaneCanvasScene* canvas = owner ? owner->canvasScene() : nullptr;
    return canvas && ref ? canvas->refProxy(ref, instance) : nullptr;
}

}

ObjectGraphicsProxy* SkinSatellite::parentProx() const
{
    return boneItem(ownerItem, instance, parentRef());
}

ObjectGraphicsProxy* SkinSatellite::prevParentProx() const
{
    return boneItem(ownerItem, instance, previousParentRef());
}

DisplayInfo SkinSatellite::parentInfo() const
{
    ObjectGraphicsProxy* bone = parentProx();
    return bone ? bone->currentInfo : EntityInstance::identityInfo();
}

DisplayInfo SkinSatellite::previousParentInfo() const
{
    ObjectGraphicsProxy* bone = prevParentProx();
    return bone ? bone->currentInfo : EntityInstance::identityInfo();
}

VertSampleGrid SkinSatellite::canvasGrid(int level) const
{
    ObjectRef* own = fragRef();
    if (!own || !ownerItem)
        return VertSampleGrid();
    // The index comes from the reference, while the segments come from the sprite's current skin.
    // The two can disagree in number, hence the range check before at().
    const int index = own->segmentIndex();
    const SkinInfo& mesh = ownerItem->currentSkin;
    if (index < 0 || index >= mesh.segments.size())
        return VertSampleGrid();
    const Segment& drawn = mesh.segments.at(index);
    ObjectRef* bone = own->parentBoneRef();
    // Without a bone the segment's points are used as they are, with no transform applied.
    if (!bone)
        return drawn.smoothed(level);
    const DisplayInfo boneInfo = parentInfo();
    ObjectRef* before = previousParentRef();
    // With one bone, or the same bone on both sides, a single transform moves the whole segment,
    // so it is applied before smoothing. Two different bones need the call below, which takes both
    // transforms, the previous bone's first.
    if (!before || before == bone)
        return drawn.unmapped(boneInfo).smoothed(level);
    return drawn.smoothed(level, previousParentInfo(), boneInfo);
}

QRectF SkinSatellite::boundingRect() const
{
    if (!ownerItem)
        return QRectF(0, 0, 0, 0);
    const QRectF bounds = Segment::gridOutline(canvasGrid(8)).boundingRect();
    if (bounds.isNull())
        return QRectF(0, 0, 0, 0);
    // Room for the border's and the grid's pens.
    KelvaneCanvasScene* canvas = ownerItem->canvasScene();
    // Dividing by the zoom keeps the margin at three screen pixels: at zoom 2 it is 1.5 canvas
    // units. A missing canvas or a zoom of 0 counts as 1, which avoids a division by zero.
    const double margin = 3.0 / (canvas && canvas->zoom() > 0.0 ? canvas->zoom() : 1.0);
    return bounds.adjusted(-margin, -margin, margin, margin);
}

QPainterPath SkinSatellite::shape() const
{
    QPainterPath path;
    const QPolygonF outline = Segment::gridOutline(canvasGrid(8));
    // An empty path means that the item can't be hit by the pointer.
    if (outline.isEmpty())
        return path;
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

// The bounds depend on the sprite's skin and the bones, which the scene can't watch.
// prepareGeometryChange makes it ask for boundingRect again, and update schedules the repaint.
void SkinSatellite::refreshGeometry()
{
    prepareGeometryChange();
    update();
}

// The satellite is a separate item, so it has to follow the sprite's hidden flag and visibility
// itself. Without a canvas there is no showSprites switch to obey, and the sprite counts as shown.
bool SkinSatellite::drawable() const
{
    if (!ownerItem || ownerItem->hidden || !ownerItem->isVisible())
        return false;
    KelvaneCanvasScene* canvas = ownerItem->canvasScene();
    return !canvas || canvas->showSprites;
}

void SkinSatellite::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!drawable() || !fragRef() || ownerItem->pixmap().isNull())
        return;
    // The sprite's own image is painted once, invisibly, after every change of image.
    File* shown = ownerItem->currentFileInfo.file(true);
    if (shown && shown->fileName(false) != imageName) {
        imageName = shown->fileName(false);
        basePainted = false;
    }
    // Through OpenGL the mesh has its own texture; Qt's would be a second upload.
    const bool throughGl = !sinkOverride && GlMeshSink::paintsThroughGl(painter, KelvaneGraphicsView::glWidge);
    // When painting goes through OpenGL, basePainted stays false, so a later paint without it
    // still does this step. save and restore keep painter changes made by basePaint out of the
    // mesh drawing.
    if (!basePainted && !throughGl) {
        painter->save();
        ownerItem->basePaint(painter, option, widget);
        painter->restore();
        basePainted = true;
    }
    const int index = fragRef()->segmentIndex();
    if (index < 0 || index >= ownerItem->currentSkin.segments.size())
        return;
    const int level = KelvaneSettings::tessellationLevel;
    if (sinkOverride) {
        drawSkin(level, *sinkOverride, painter);
    } else if (throughGl) {
        GlMeshSink sink(painter, KelvaneGraphicsView::glWidge, this);
        drawSkin(level, sink, painter);
    } else {
        PainterMeshSink sink(painter);
        drawSkin(level, sink, painter);
    }
}

void SkinSatellite::drawSkin(int level, MeshSink& sink, QPainter* painter)
{
    const VertSampleGrid grid = canvasGrid(level);
    if (grid.isEmpty() || !ownerItem)
        return;
    // If the sink refuses to begin, the quads are skipped and end is not called, but the wireframe
    // and border below are still drawn.
    if (sink.begin(ownerItem->pixmap())) {
        feedGridQuads(grid, sink);
        sink.end();
    }
    if (!painter)
        return;
    KelvaneCanvasScene* canvas = ownerItem->canvasScene();
    const double zoom = canvas && canvas->zoom() > 0.0 ? canvas->zoom() : 1.0;
    const bool showGrid = canvas && canvas->showMeshWireframe;
    // An offscreen canvas gets no selection border, so the border stays out of images rendered
    // that way.
    const bool showBorder = ownerItem->isSelected() && !(canvas && canvas->offscreen);
    if (!showGrid && !showBorder)
        return;
    painter->save();
    painter->setOpacity(0.3);
    painter->setBrush(Qt::NoBrush);
    const int outer = grid.size();
    if (showGrid) {
        // Each vertex is joined only to its neighbour in the next row and the next one in its own
        // row, so no edge is drawn twice. A 3 x 3 grid gives 9 points and 12 lines. The size test
        // on the next row allows for rows of unequal length.
        for (int i = 0; i < outer; ++i) {
            const QVector<Vert>& entry = grid.at(i);
            const int inner = entry.size();
            for (int j = 0; j < inner; ++j) {
                painter->setPen(QPen(tessellationColor(i, outer, j, inner), 2.0 / zoom, Qt::SolidLine, Qt::SquareCap,
                                     Qt::BevelJoin));
                painter->drawPoint(entry.at(j).pos());
                if (i < outer - 1 && j < grid.at(i + 1).size())
                    painter->drawLine(entry.at(j).pos(), grid.at(i + 1).at(j).pos());
                if (j < inner - 1)
                    painter->drawLine(entry.at(j).pos(), entry.at(j + 1).pos());
            }
        }
    }
    if (showBorder) {
        painter->setPen(QPen(Qt::white, 2.5 / zoom, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        // The border is built from two sides, joining the first and the last vertices of
        // successive rows, and from the two end rows drawn below.
        for (int i = 0; i + 1 < outer; ++i) {
            const QVector<Vert>& here = grid.at(i);
            const QVector<Vert>& next = grid.at(i + 1);
            if (here.isEmpty() || next.isEmpty())
                continue;
            painter->drawLine(here.first().pos(), next.first().pos());
            painter->drawLine(here.last().pos(), next.last().pos());
        }
        for (int i : {0, outer - 1}) {
            const QVector<Vert>& end = grid.at(i);
            for (int j = 0; j + 1 < end.size(); ++j)
                painter->drawLine(end.at(j).pos(), end.at(j + 1).pos());
            // With a single row, 0 and outer - 1 are the same row; stopping here keeps it from
            // being drawn twice.
            if (outer == 1)
                break;
        }
    }
    painter->restore();
}
