#ifndef TAGCHANGECOMMAND_H
#define TAGCHANGECOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "variables/tagmanager.h"

// Swaps the document's whole tag list between a copy before and after an edit.
class TagChangeCommand : public SetValueCommand<KelxData, TagManager>
{
public:
    TagChangeCommand(KelxData* document, const TagManager& oldTags, const TagManager& newTags);

private:
    void apply(KelxData& document, const TagManager& tags) override;
};

#endif
