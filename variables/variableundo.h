#ifndef VARIABLEUNDO_H
#define VARIABLEUNDO_H

class KelxData;
class QUndoCommand;

// Pushes a variable or tag command on the document's undo stack. A document
// without a stack (the clipboard) gets the command's effect at once and the
// command is deleted, so that data edited beside it stays in step.
void pushVariableUndo(KelxData* document, QUndoCommand* command);

#endif
