// Object: the members that build and push undo commands.
#include "model/object.h"

#include <QUndoStack>

#include <cmath>

#include "document/commands/structure/editobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

// Stores key as the object's default state. Without undo the fields are written directly; with it,
// the edit and the resizing in the animations share one macro. If overwrite is false, a default
// that is already set stays.
void Object::setDefaultState(const TimelineKey& key, bool overwrite, bool undoable)
{
    KelxData* document = model();
    if (undoable && !document)
        return;
    if (!overwrite && defaultsSet)
        return;
    if (!undoable) {
        defaults = key;
        defaultsSet = true;
        return;
    }

    Object modified(*this);
    modified.defaults = key;
    modified.defaultsSet = true;
    // Computed before the push, because the command replaces the old defaults that the factor is
    // measured from.
    const QPointF factor = resizeFactor(defaults.displayInfo(), key.displayInfo());
    UndoMacroGuard guard(document->undoStack(), objectName + " default state set");
    document->pushUndo(new EditObjectCommand(this, modified, QString()));
    resizeInAnimations(factor);
    // Closed by hand so that the step is complete before the signal goes out.
    guard.close();

    emit document->objectPropertiesChanged();
}

void Object::resizeInAnimations(QPointF factor)
{
    Entity* entity = parentEntity();
    if (!entity || (factor.x() == 1.0 && factor.y() == 1.0))
        return;
    // Dividing by a zero size gives infinity or NaN, which must not reach the animations.
    if (!std::isfinite(factor.x()) || !std::isfinite(factor.y()))
        return;
    for (int i = 0; i < entity->animationCount(); ++i) {
        if (Animation* animation = entity->animation(i))
            animation->resizeObjectAndMaintainUnmappedSize(objectId, factor, true);
    }
}
