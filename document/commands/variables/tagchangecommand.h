#ifndef TAGCHANGECOMMAND_H
#define TAGCHANGECOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "variables/tagmanager.h"

class KelxData;

// Swaps the document's whole tag list between a copy before and after an edit.
class TagChangeCommand : public QUndoCommand
{
public:
    TagChangeCommand(KelxData* document, const TagManager& oldTags, const TagManager& newTags);
    ~TagChangeCommand() override = default;

    void undo() override;
    void redo() override;

private:
    void apply(const TagManager& tags);

    QPointer<KelxData> document;
    TagManager oldTags;
    TagManager newTags;
};

#endif
