// ObjectRef: the items that show a reference in the hierarchy tree and the objects-in-frame list.
#include "model/objectref.h"

#include <QIcon>
#include <QStandardItem>

#include "model/animation.h"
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

}

QStandardItem* ObjectRef::boneViewProxy(bool showDrawables, QStandardItem* item)
{
    const bool drawable = isSprite() || isBox() || isPoint();
    if (!showDrawables && (drawable || isSkin()))
        return nullptr;
    bool created = false;
    if (!item) {
        item = new QStandardItem;
        created = true;
    }
    const QString objectName = name();
    item->setData(objectName, Qt::DisplayRole);
    item->setData(objectName, Qt::UserRole + 3);
    if (isBone()) {
        // One icon for all bones: a deep chain would load and keep one per bone.
        static const QIcon boneViewIcon = viewIcon(boneIcon());
        item->setIcon(boneViewIcon);
        item->setData(QStringLiteral("bone"), Qt::UserRole + 1);
        item->setDragEnabled(true);
        item->setDropEnabled(true);
    } else if (drawable) {
        if (isSprite())
            item->setIcon(viewIcon(pixmap(false)));
        else
            item->setIcon(viewIcon(resourceIcon(isBox() ? BOX_ICON : POINT_ICON)));
        item->setData(QStringLiteral("sprite"), Qt::UserRole + 1);
        item->setDragEnabled(true);
        item->setDropEnabled(false);
    }

    // Drawable children first, then bones; skins under a bone are not shown.
    int row = 0;
    auto fillRow = [&](ObjectRef* child, bool showChildDrawables) {
        QStandardItem* existing = item->child(row, 0);
        if (!existing)
            created = true;
        QStandardItem* filled = child->boneViewProxy(showChildDrawables, existing);
        if (!filled)
            return;
        if (filled != existing)
            item->setChild(row, 0, filled);
        ++row;
    };
    // Child lists from a damaged file may loop; no real tree is deeper than the bone list.
    static int depth = 0;
    struct DepthGuard
    {
        DepthGuard() { ++depth; }
        ~DepthGuard() { --depth; }
    } guard;
    const bool descend = depth <= hierarchyLimit();
    if (showDrawables && descend) {
        for (int i = 0; i < children.size(); ++i) {
            ObjectRef* child = boneChild(i);
            if (child && (child->isSprite() || child->isBox() || child->isPoint()))
                fillRow(child, true);
        }
    }
    for (int i = 0; descend && i < children.size(); ++i) {
        ObjectRef* child = boneChild(i);
        if (child && child != this && child->isBone())
            fillRow(child, showDrawables);
    }
    while (item->rowCount() > row)
        item->removeRow(item->rowCount() - 1);
    if (created)
        item->setData(true, Qt::UserRole + 2);
    return item;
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
            picture = key->fileInfo().pixmap(false);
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
