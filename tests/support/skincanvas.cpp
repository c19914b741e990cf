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
    File* file = new File(name + QStringLiteral("/skin.png"));
    folder->appendFile(file);
    file->setPixmap(QPixmap::fromImage(image));
    Object* skin = fixture.addObject(name, SkinObjectType);
    MainlineKey* key = mainlineKey(0);
    Timeline* line = fixture.timelineOf(skin);
    key->appendZRef(new ZRef(line), -1);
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
    Timeline* line = fixture.animation->timelineFromObjectId(skin->id());
    TimelineKey* key = line ? line->actualKeyFromTime(0, true, true) : nullptr;
    return key ? key->skinInfo() : SkinInfo();
}

SkinInfo& SkinCanvas::shownMesh(Object* skin)
{
    return item(skin)->currentSkin;
}

void SkinCanvas::select(Object* object)
{
    scene()->clearSelection();
    item(object)->setSelected(true);
    // As a click leaves it: the selection an undo step brings back.
    scene()->savedSelection.setToSelection(scene());
}

void SkinCanvas::doubleClick(QPointF scenePos, Qt::MouseButton button)
{
    const QPoint at = viewPoint(scenePos);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    release(scenePos, button);
}
