/*
 * Puts one of two whole tag lists into the document and then signals the change, so an edit is
 * swapped rather than replayed.
 */
#include "document/commands/variables/tagchangecommand.h"

#include "document/kelxdata.h"

TagChangeCommand::TagChangeCommand(KelxData* document, const TagManager& oldTags, const TagManager& newTags)
    : SetValueCommand(Address(document), oldTags, newTags, QStringLiteral("tag list changed"))
{
}

void TagChangeCommand::apply(KelxData& document, const TagManager& tags)
{
    document.tagManager()->overwriteTags(this, tags);
    document.emitRefreshVariables();
}
