#ifndef KEYPASTE_H
#define KEYPASTE_H

class MainlineKey;
class ObjectRef;
class QUndoStack;
class TimelineView;

// Pastes the project's clipboard into the timeline view's animation at the
// time cursor, as one undo step "keys pasted": mainline keys, objects,
// references, timeline keys, parenting, z order and variable and tag keys,
// under the paste options of KelvaneSettings::armedSettings.
class KeyPaste
{
public:
    static void pasteKeys(TimelineView* view);
    // Places a newly added z reference next to the object that neighboured
    // the pasted one in its own key.
    static void applyZOrderPasteChanges(ObjectRef* pastedRef, ObjectRef* newRef, MainlineKey* pasteKey,
                                        MainlineKey* targetKey, QUndoStack* stack);
};

#endif
