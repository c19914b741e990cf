#include "document/commands/variables/editvaluelineholdercommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/timeline.h"

EditValueLineHolderCommand::EditValueLineHolderCommand(const ValueLineHolder& oldHolder,
                                                       const ValueLineHolder& newHolder, Timeline* timeline,
                                                       const QString& text, bool emitRefresh)
    : QUndoCommand(text)
{
    if (timeline)
        setupUndo(oldHolder, newHolder, timeline->address(), true, emitRefresh);
}

EditValueLineHolderCommand::EditValueLineHolderCommand(const ValueLineHolder& oldHolder,
                                                       const ValueLineHolder& newHolder, Animation* animation,
                                                       const QString& text, bool emitRefresh)
    : QUndoCommand(text)
{
    if (animation)
        setupUndo(oldHolder, newHolder, animation->address(), false, emitRefresh);
}

void EditValueLineHolderCommand::setupUndo(const ValueLineHolder& oldHolder, const ValueLineHolder& newHolder,
                                           const Address& address, bool isTimeline, bool emitRefresh)
{
    this->oldHolder = oldHolder;
    this->newHolder = newHolder;
    target = address;
    this->isTimeline = isTimeline;
    this->emitRefresh = emitRefresh;
}

ValueLineHolder* EditValueLineHolderCommand::getHolder()
{
    if (isTimeline) {
        Timeline* timeline = target->timeline();
        return timeline ? timeline->valueLines() : nullptr;
    }
    Animation* animation = target->animation();
    return animation ? animation->valueLines() : nullptr;
}

void EditValueLineHolderCommand::undo()
{
    apply(oldHolder);
}

void EditValueLineHolderCommand::redo()
{
    apply(newHolder);
}

void EditValueLineHolderCommand::apply(const ValueLineHolder& holder)
{
    ValueLineHolder* live = getHolder();
    if (!live)
        return;
    *live = holder;
    KelxData* document = KelvaneSettings::mainKelx();
    if (document && emitRefresh)
        document->emitRefreshVariables();
}
