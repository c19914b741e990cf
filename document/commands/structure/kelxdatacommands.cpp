// KelxData's members that push undo commands: pointing every reference of one file at another.
#include "document/kelxdata.h"

#include <QUndoStack>

#include <optional>

#include "charmaps/charactermap.h"
#include "document/commands/charmaps/editcharmapcommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "model/entity.h"
#include "model/timelinekey.h"

void KelxData::replaceFileReferences(Address oldFile, Address newFile, bool undoable)
{
    const bool withUndo = undoable && undo;
    // All the commands go into one step, opened with the first of them.
    std::optional<UndoMacroGuard> step;
    auto push = [&](QUndoCommand* command) {
        if (!step)
            step.emplace(undo, tr("file references replaced"));
        undo->push(command);
    };

    File* replacement = newFile.file(false);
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
                push(new EditCharMapCommand(entity, edited.name, edited));
            else
                entity->charMaps()[m] = edited;
        }
        entity->forEachTimelineKey([&](TimelineKey* key) {
            File* image = key->fileInfo().file(false);
            const bool reimage = image && image->address() == oldFile;
            const bool relink = *key->displayInfo().pivotLink() == oldFile;
            if (!withUndo) {
                if (reimage)
                    key->fileInfo().setFile(replacement);
                if (relink)
                    key->displayInfo().pivotLink() = newFile;
                return;
            }
            // Undoing the image change links a key that follows its image's
            // pivot to the old image; the transform command goes first so
            // that undoing it afterwards puts back the transform as it was.
            const DisplayInfo& info = key->displayInfo();
            if (relink || (reimage && info.defaultPivotFlag() && info.file(false))) {
                DisplayInfo relinked(info);
                if (relink)
                    relinked.pivotLink() = newFile;
                push(new TimeKeyDisplayInfoChangeCommand(*key, relinked, true));
            }
            if (reimage)
                push(new TimeKeyFileInfoChangeCommand(*key, FileInfo(replacement)));
        });
    }
}
