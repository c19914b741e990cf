// KelxData's members that push undo commands: pointing every reference of one file at another.
#include "document/kelxdata.h"

#include "charmaps/charactermap.h"
#include "document/commands/charmaps/editcharmapcommand.h"
#include "document/file.h"
#include "model/entity.h"
#include "model/timelinekey.h"

void KelxData::replaceFileReferences(Address oldFile, Address newFile, bool undoable)
{
    const bool withUndo = undoable && undo;
    for (int e = 0; e < entities.size(); ++e) {
        Entity* entity = entities.at(e);
        if (!entity)
            continue;
        for (int m = 0; m < entity->charMaps().size(); ++m) {
            CharacterMap edited = entity->charMaps().at(m);
            bool changed = false;
            for (MapInstruction& instruction : edited.instructions) {
                if (*instruction.original == oldFile) {
                    instruction.original = newFile;
                    changed = true;
                }
                if (*instruction.replacement == oldFile) {
                    instruction.replacement = newFile;
                    changed = true;
                }
            }
            if (!changed)
                continue;
            if (withUndo)
                pushUndo(new EditCharMapCommand(entity, edited.name, edited));
            else
                entity->charMaps()[m] = edited;
        }
        File* replacement = newFile.file(false);
        entity->forEachTimelineKey([&](TimelineKey* key) {
            File* image = key->fileInfo().file(false);
            if (image && image->address() == oldFile)
                key->fileInfo().setFile(replacement);
            if (*key->displayInfo().pivotLink() == oldFile)
                key->displayInfo().pivotLink() = newFile;
        });
    }
}
