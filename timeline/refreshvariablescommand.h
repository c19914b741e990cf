#ifndef REFRESHVARIABLESCOMMAND_H
#define REFRESHVARIABLESCOMMAND_H

#include <QUndoCommand>

// Changes nothing: makes the document announce refreshVariables() once, on
// redo when onRedo is set (the closing end of a macro), else on undo (the
// opening end), so the variable views rebuild after the whole macro ran.
class RefreshVariablesCommand : public QUndoCommand
{
public:
    explicit RefreshVariablesCommand(bool onRedo);

    void undo() override;
    void redo() override;

private:
    bool onRedo;
};

#endif
