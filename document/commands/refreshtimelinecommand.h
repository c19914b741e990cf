#ifndef REFRESHTIMELINECOMMAND_H
#define REFRESHTIMELINECOMMAND_H

#include <QPointer>
#include <QUndoCommand>

class KelxData;

// Changes nothing: makes every view refresh once, on redo when refreshOnRedo
// is set (the closing command of a macro), else on undo (the opening one).
class RefreshTimelineCommand : public QUndoCommand
{
public:
    RefreshTimelineCommand(KelxData* document, bool refreshOnRedo);

    void undo() override;
    void redo() override;

private:
    void refresh();

    QPointer<KelxData> document;
    bool refreshOnRedo;
};

#endif
