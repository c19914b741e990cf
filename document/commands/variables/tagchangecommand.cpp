#include "document/commands/variables/tagchangecommand.h"

#include "document/kelxdata.h"

TagChangeCommand::TagChangeCommand(KelxData* document, const TagManager& oldTags, const TagManager& newTags)
    : QUndoCommand(QStringLiteral("tag list changed")), document(document), oldTags(oldTags), newTags(newTags)
{
}

void TagChangeCommand::undo()
{
    apply(oldTags);
}

void TagChangeCommand::redo()
{
    apply(newTags);
}

void TagChangeCommand::apply(const TagManager& tags)
{
    if (document.isNull())
        return;
    document->tagManager()->overwriteTags(this, tags);
    document->emitRefreshVariables();
}
