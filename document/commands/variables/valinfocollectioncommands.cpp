// ValInfoCollection: the members that build and push undo commands.
#include "variables/valinfocollection.h"

#include "document/commands/variables/editvarcollectioncommand.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/object.h"
#include "variables/variableundo.h"

namespace {
const char* const EDIT_TEXT = "Variable Decleration Changed";
}

// Must be called after the edit: *this is taken as the new state and the argument as the old one.
// The owner's type picks the matching constructor of the command.
template <typename Owner>
void ValInfoCollection::record(const ValInfoCollection& before, Owner* owner)
{
    // Without an owner the edited definitions stay, but no value lines are refit to them and no
    // undo step is made.
    if (!owner)
        return;
    // Without a document (or without its undo stack) the command is run at
    // once, so that the value lines follow the definitions all the same.
    pushVariableUndo(owner->model(), new EditVarCollectionCommand(before, *this, owner, QString::fromLatin1(EDIT_TEXT)));
}

void ValInfoCollection::addValInfo(const QString& name, const QVariant& defaultVal, VarType type, Entity* owner)
{
    // Whether the edit succeeds is known only afterwards, so the copy is made in advance and
    // simply dropped when the name is refused.
    const ValInfoCollection before = *this;
    if (appendIfNameFree(name, defaultVal, type, -1))
        record(before, owner);
}

void ValInfoCollection::addValInfo(const QString& name, const QVariant& defaultVal, VarType type, Object* owner)
{
    const ValInfoCollection before = *this;
    if (appendIfNameFree(name, defaultVal, type, -1))
        record(before, owner);
}

void ValInfoCollection::addValInfo(const ValInfo& info, Entity* owner)
{
    // Only the name, default and type are handed on; nothing else held by info reaches the new
    // definition.
    addValInfo(info.name, info.defaultVariant(), info.lineType(), owner);
}

void ValInfoCollection::addValInfo(const ValInfo& info, Object* owner)
{
    addValInfo(info.name, info.defaultVariant(), info.lineType(), owner);
}

void ValInfoCollection::removeValInfo(int uid, Entity* owner)
{
    // The copy still holds the erased definition, which is what undo puts back.
    const ValInfoCollection before = *this;
    if (eraseId(uid))
        record(before, owner);
}

void ValInfoCollection::removeValInfo(int uid, Object* owner)
{
    const ValInfoCollection before = *this;
    if (eraseId(uid))
        record(before, owner);
}

void ValInfoCollection::renameVal(int uid, const QString& name, Entity* owner)
{
    // A refused rename returns false, and then nothing is pushed and the value lines are left
    // alone.
    const ValInfoCollection before = *this;
    if (renameId(uid, name))
        record(before, owner);
}

void ValInfoCollection::renameVal(int uid, const QString& name, Object* owner)
{
    const ValInfoCollection before = *this;
    if (renameId(uid, name))
        record(before, owner);
}

void ValInfoCollection::editDefaultVal(int uid, const QVariant& value, Entity* owner)
{
    // The whole collection is copied even for one default, since the command works on complete
    // collections.
    const ValInfoCollection before = *this;
    if (setDefaultOfId(uid, value))
        record(before, owner);
}

void ValInfoCollection::editDefaultVal(int uid, const QVariant& value, Object* owner)
{
    const ValInfoCollection before = *this;
    if (setDefaultOfId(uid, value))
        record(before, owner);
}
