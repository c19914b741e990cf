/*
 * Puts bones and skinned sprites into a fixture document and works the canvas with mouse input at
 * scene points. Bones and skins are keyed at time 0 and referenced from the mainline key there, so
 * a bone has to be added before the skin whose segments follow it. The keyed mesh is read from the
 * skin's timeline and the shown one from its canvas item, and the two can differ. Selecting goes
 * through a click, whose place is searched for on the item as the view shows it.
 */
#include "support/skincanvas.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

SkinCanvas::SkinCanvas() : EditCanvas() {}

SkinCanvas::SkinCanvas(const QRectF& sceneRect) : EditCanvas(sceneRect) {}

Object* SkinCanvas::addBoneAt(const QString& name, QPointF at, double angle, Object* parent, double scale)
{
    Object* bone = fixture.addObject(name, BoneObjectType);
    fixture.addRef(mainlineKey(0), bone, parent);
    fixture.addKey(bone, 0, transform(at.x(), at.y(), angle, scale, scale));
    return bone;
}

Object* SkinCanvas::addSkin(const QString& name, const QImage& image, const SkinInfo& mesh,
                            const QVector<Object*>& bones)
{
    Folder* folder = new Folder(name);
    fixture.document.appendFolder(folder);
    // The file name repeats the folder's, so a skin named arm gets arm/skin.png. The picture is
    // set from memory.
    File* file = new File(name + QStringLiteral("/skin.png"));
    folder->appendFile(file);
    file->setPixmap(QPixmap::fromImage(image));
    Object* skin = fixture.addObject(name, SkinObjectType);
    MainlineKey* key = mainlineKey(0);
    Timeline* line = fixture.timelineOf(skin);
    key->appendZRef(new ZRef(line), -1);
    // The skin's reference without a segment goes in first, then one for each segment in order.
    // With two segments and one bone, segment 0 follows the bone and segment 1 is left without a
    // parent; bones past the last segment are ignored.
    for (int s = 0; s < mesh.segments.size(); ++s) {
        ZRef* fragment = key->appendZRef(new ZRef(line, s), -1);
        if (s < bones.size() && bones.at(s))
            fragment->setParentId(bones.at(s)->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
    }
    TimelineKey* keyed = fixture.addKey(skin, 0, EntityInstance::identityInfo());
    keyed->fileInfo().setFile(file);
    keyed->skinInfo() = mesh;
    return skin;
}

QImage SkinCanvas::twoColours(QSize size, QColor left, QColor right, double split)
{
    QImage image(size, QImage::Format_ARGB32);
    // The right colour fills the whole image first, since a new QImage's pixels are uninitialised;
    // the left part is then painted over it. At width 100 and split 0.25 the left colour takes 25
    // columns.
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, size.width() * split, size.height()), left);
    return image;
}

SkinInfo SkinCanvas::grid(QRectF over, int columns, int rows)
{
    return SkinInfo(QPolygonF({over.topLeft(), over.topRight(), over.bottomRight(), over.bottomLeft()}), columns,
                    rows);
}

SkinTransformControls* SkinCanvas::controls() const
{
    return scene()->skinTransformControls();
}

SkinInfo SkinCanvas::keyedMesh(Object* skin)
{
    // An empty mesh comes back when there is no timeline or key. The result is a copy, so changing
    // it leaves the key alone.
    Timeline* line = fixture.animation->timelineFromObjectId(skin->id());
    TimelineKey* key = line ? line->actualKeyFromTime(0, true, true) : nullptr;
    return key ? key->skinInfo() : SkinInfo();
}

SkinInfo& SkinCanvas::shownMesh(Object* skin)
{
    // This refers to the item's own mesh: writing through it changes what the item holds and not
    // the key. The object must already have an item.
    return item(skin)->currentSkin;
}

void SkinCanvas::select(Object* object)
{
    // Nothing selected, so no handles or arrows lie over the object; then a click on it.
    scene()->clearSelection();
    // The search below heeds object items only and would not notice a handle over the point, so
    // the selection has to be cleared before this.
    const QPointF at = clickPoint(object);
    press(at);
    release(at);
}

QPointF SkinCanvas::clickPoint(Object* object) const
{
    // The point of the object's shape (of its mesh, for a skin) nearest its middle where no
    // other object lies.
    ObjectGraphicsProxy* target = item(object);
    const QRectF bounds = target->sceneBoundingRect();
    // The middle of the bounds is also the answer when no sampled point qualifies.
    QPointF best = bounds.center();
    double bestDistance = -1;
    // Samples lie at 1/24 to 23/24 of each side, 23 x 23 points that leave out the edges. On a
    // width of 240 they are 10 apart.
    const int steps = 24;
    for (int i = 1; i < steps; ++i) {
        for (int j = 1; j < steps; ++j) {
            // Where a click through the view lands, and what the view finds there.
            const QPoint pixel = viewPoint(
                QPointF(bounds.left() + bounds.width() * i / steps, bounds.top() + bounds.height() * j / steps));
            // Rounding to a whole pixel shifts the point, so the tests below and the result use
            // the pixel's own scene position, not the sample's.
            const QPointF at = view.mapToScene(pixel);
            bool alone = true, found = false;
            for (QGraphicsItem* under : view.items(pixel)) {
                if (under == target)
                    found = true;
                else if (qgraphicsitem_cast<ObjectGraphicsProxy*>(under))
                    alone = false;
            }
            // An item without mesh segments needs no mesh test.
            bool onMesh = target->currentSkin.segments.isEmpty();
            for (int s = 0; s < target->currentSkin.segments.size() && !onMesh; ++s)
                onMesh = target->segShape(s, false).contains(at);
            const double distance = QLineF(at, bounds.center()).length();
            if (found && alone && onMesh && (bestDistance < 0 || distance < bestDistance)) {
                best = at;
                bestDistance = distance;
            }
        }
    }
    return best;
}

void SkinCanvas::doubleClick(QPointF scenePos, Qt::MouseButton button)
{
    const QPoint at = viewPoint(scenePos);
    // The double click takes the place of a second press, so only its release follows; the first
    // press and release are not sent.
    QMouseEvent event(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    release(scenePos, button);
}
