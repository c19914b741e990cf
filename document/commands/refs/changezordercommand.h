#ifndef CHANGEZORDERCOMMAND_H
#define CHANGEZORDERCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

class KelxData;
class MainlineKey;

// Moves one z reference of a mainline key from one drawing position to
// another (past the end: on top). The key is found by rows.
class ChangeZOrderCommand : public QUndoCommand
{
public:
    ChangeZOrderCommand(MainlineKey& key, int from, int to);

    void undo() override;
    void redo() override;
    void findAndRefresh() {}

private:
    MainlineKey* key() const;

    QPointer<KelxData> document;
    int from;
    int to;
    int keyRow = -2;
    int animationRow = -2;
    int entityRow = -2;
};

#endif
