/*
 * The first insert asks the document to list the file; later ones put the same object back into
 * the folder that takeOut noted. If the first listed nothing, holding stays false and the later
 * steps do nothing.
 */
#include "document/commands/structure/appendfilecommand.h"

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"

AppendFileCommand::AppendFileCommand(KelxData* document, const QString& name)
    : AddRemoveCommand(InsertOnRedo), document(document), name(name)
{
}

AppendFileCommand::~AppendFileCommand()
{
    File* held = file();
    if (holding && held && !held->parent())
        delete held;
}

File* AppendFileCommand::file() const
{
    KelvaneModelItem* node = listed.isEmpty() ? nullptr : listed->cachedNode();
    return node ? node->toFile() : nullptr;
}

void AppendFileCommand::insert()
{
    if (!tried) {
        tried = true;
        // Looking without creating comes first, so a name already listed is not tracked and undo
        // cannot take that file away.
        if (document && !document->file(name, false)) {
            if (File* made = document->file(name, true))
                listed = Address(nullptr, QVector<int>(), made);
        }
        return;
    }
    KelvaneModelItem* node = folder.isEmpty() ? nullptr : folder->cachedNode();
    Folder* target = node ? node->toFolder() : nullptr;
    File* held = file();
    if (!holding || !held || !target)
        return;
    target->appendFile(held);
    holding = false;
}

void AppendFileCommand::takeOut()
{
    File* made = file();
    Folder* owner = made ? made->parentFolder() : nullptr;
    if (holding || !owner)
        return;
    // Note the folder while the file still has it as parent.
    folder = Address(nullptr, QVector<int>(), owner);
    owner->removeFile(made);
    holding = true;
}
