// ObjectRef: the items that show a reference in the hierarchy tree and the objects-in-frame list.
#include "model/objectref.h"

#include <QIcon>
#include <QStandardItem>

#include <vector>

#include "document/pictures/pictureloader.h"
#include "model/animation.h"
#include "model/deepitems.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

// The library is static: naming the resource's initializer keeps it in every program.
static QPixmap resourceIcon(const QString& path)
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(kelvane);
        return true;
    }();
    Q_UNUSED(registered);
    return QPixmap(path);
}

namespace {

const QString BOX_ICON = QStringLiteral(":/images/boxicon.png");
const QString POINT_ICON = QStringLiteral(":/images/dotIcon.png");

// One pixmap, also for the selected mode.
QIcon viewIcon(const QPixmap& pixmap)
{
    QIcon icon;
    icon.addPixmap(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected, QIcon::Off);
    return icon;
}

// What an item's icon was made from: a picture's cache key, or one of these.
const int IconSourceRole = Qt::UserRole + 4;
const qint64 BONE_ICON_SOURCE = -1;
const qint64 BOX_ICON_SOURCE = -2;
const qint64 POINT_ICON_SOURCE = -3;
const qint64 NO_ICON_SOURCE = -4;

// A new icon never equals the shown one, and each change has the tree look for the row
// from the top: the icon is set only when made from another picture.
template<typename MakeIcon>
void setIconFrom(QStandardItem* item, qint64 source, MakeIcon makeIcon)
{
    const QVariant shown = item->data(IconSourceRole);
    if (shown.isValid() && shown.toLongLong() == source)
        return;
    item->setIcon(makeIcon());
    item->setData(source, IconSourceRole);
}

// Fills one item of the hierarchy tree with a reference's own name, icon and roles.
void fillBoneViewItem(ObjectRef* ref, QStandardItem* item)
{
    const bool drawable = ref->isSprite() || ref->isBox() || ref->isPoint();
    const QString objectName = ref->name();
    item->setData(objectName, Qt::DisplayRole);
    item->setData(objectName, Qt::UserRole + 3);
    if (ref->isBone()) {
        // One icon for all bones: a deep chain would load and keep one per bone.
        static const QIcon boneViewIcon = viewIcon(ObjectRef::boneIcon());
        setIconFrom(item, BONE_ICON_SOURCE, [] { return boneViewIcon; });
        item->setData(QStringLiteral("bone"), Qt::UserRole + 1);
        item->setDragEnabled(true);
        item->setDropEnabled(true);
    } else if (drawable) {
        if (ref->isSprite()) {
            TimelineKey* key = ref->timelineKey(false, false, false);
            const QPixmap picture = key ? PictureLoader::shownPicture(key->fileInfo().file(false)) : QPixmap();
            setIconFrom(item, picture.cacheKey(), [&picture] { return viewIcon(picture); });
        } else {
            const bool box = ref->isBox();
            setIconFrom(item, box ? BOX_ICON_SOURCE : POINT_ICON_SOURCE,
                        [box] { return viewIcon(resourceIcon(box ? BOX_ICON : POINT_ICON)); });
        }
        item->setData(QStringLiteral("sprite"), Qt::UserRole + 1);
        item->setDragEnabled(true);
        item->setDropEnabled(false);
    } else {
        // Rows are reused by position: a mesh or sub-entity row keeps nothing of the row before.
        setIconFrom(item, NO_ICON_SOURCE, [] { return QIcon(); });
        item->setData(QVariant(), Qt::UserRole + 1);
        item->setDragEnabled(true);
        item->setDropEnabled(true);
    }
}

}

// Walks the subtree with a stack of its own, so a deep chain costs heap, not stack.
QStandardItem* ObjectRef::boneViewProxy(bool showDrawables, QStandardItem* item)
{
    struct Level
    {
        ObjectRef* ref;
        QStandardItem* item;
        // Drawable children first, then bones; skins under a bone are not shown.
        QVector<QPair<ObjectRef*, bool>> children;
        int next = 0;
        int row = 0;
        bool created = false;
    };
    // Child lists from a damaged file may loop; no real tree is deeper than the bone list.
    const int limit = hierarchyLimit();
    std::vector<Level> levels;
    QStandardItem* result = nullptr;

    // Starts a level for ref in item (or a new one); false when ref is not shown.
    const auto enter = [&](ObjectRef* ref, bool drawables, QStandardItem* existing) {
        const bool drawable = ref->isSprite() || ref->isBox() || ref->isPoint();
        if (!drawables && (drawable || ref->isSkin()))
            return false;
        Level level{ref, existing ? existing : new QStandardItem, {}};
        level.created = !existing;
        fillBoneViewItem(ref, level.item);
        if (int(levels.size()) + 1 <= limit) {
            if (drawables) {
                for (int i = 0; i < ref->children.size(); ++i) {
                    ObjectRef* child = ref->boneChild(i);
                    if (child && (child->isSprite() || child->isBox() || child->isPoint()))
                        level.children.append({child, true});
                }
            }
            for (int i = 0; i < ref->children.size(); ++i) {
                ObjectRef* child = ref->boneChild(i);
                if (child && child != ref && child->isBone())
                    level.children.append({child, drawables});
            }
        }
        levels.push_back(std::move(level));
        return true;
    };

    if (!enter(this, showDrawables, item))
        return nullptr;
    while (!levels.empty()) {
        Level& top = levels.back();
        if (top.next < top.children.size()) {
            const QPair<ObjectRef*, bool> child = top.children.at(top.next++);
            QStandardItem* existing = top.item->child(top.row, 0);
            if (!existing)
                top.created = true;
            const int parentIndex = int(levels.size()) - 1;
            if (enter(child.first, child.second, existing) && !existing)
                levels.at(parentIndex).item->setChild(levels.at(parentIndex).row, 0, levels.back().item);
            if (int(levels.size()) - 1 > parentIndex)
                ++levels.at(parentIndex).row;
            continue;
        }
        while (top.item->rowCount() > top.row)
            DeepItems::removeRow(top.item, top.item->rowCount() - 1);
        if (top.created)
            top.item->setData(true, Qt::UserRole + 2);
        result = top.item;
        levels.pop_back();
    }
    return result;
}

QStandardItem* ObjectRef::getZListProxy()
{
    QStandardItem* item = new QStandardItem;
    Animation* animation = parentAnimation();
    Timeline* line = animation ? animation->timelineFromObjectId(objectIdentifier) : nullptr;
    Entity* entity = line ? line->parentEntity() : nullptr;
    if (Object* found = entity ? entity->objectFromId(objectIdentifier) : nullptr)
        item->setText(found->name());
    if (parentMainlineKey()) {
        QPixmap picture;
        TimelineKey* key = isSprite() ? timelineKey(false, false, false) : nullptr;
        if (key)
            picture = PictureLoader::shownPicture(key->fileInfo().file(false));
        else if (isBox())
            picture = resourceIcon(BOX_ICON);
        else if (isPoint())
            picture = resourceIcon(POINT_ICON);
        item->setIcon(viewIcon(picture));
    }
    item->setDropEnabled(false);
    return item;
}

QPixmap ObjectRef::boneIcon()
{
    return resourceIcon(QStringLiteral(":/images/bone.png"));
}
