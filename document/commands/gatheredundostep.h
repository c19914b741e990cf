#ifndef GATHEREDUNDOSTEP_H
#define GATHEREDUNDOSTEP_H

#include <QUndoCommand>
#include <QUndoStack>

// One undo step gathered apart from the document's stack while a job applies it a
// piece at a time: its commands go, applied, into one macro on a stack of its own.
// Pushed on the document's stack once complete, its first redo changes nothing;
// a step that is not pushed is taken back whole.
class GatheredUndoStep : public QUndoCommand
{
public:
    explicit GatheredUndoStep(const QString& text);

    // Where the step's commands are pushed until it is closed.
    QUndoStack* stack() { return &gathered; }
    // Ends the gathering; later calls do nothing.
    void close();
    // Undoes every command gathered, for a step that will not be pushed.
    void takeBack();
    // The commands gathered so far, for a check.
    int gatheredCount() const;

    void undo() override;
    void redo() override;

private:
    QUndoStack gathered;
    bool open = true;
    bool applied = true;
};

#endif
