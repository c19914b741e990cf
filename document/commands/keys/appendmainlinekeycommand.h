#ifndef APPENDMAINLINEKEYCOMMAND_H
#define APPENDMAINLINEKEYCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/mainlinekey.h"

class Animation;
class KelxData;

// Adds a mainline key to an animation: at a time, as a copy of the key in
// force there (an empty key when there is none), or as a copy of a given
// key. Its id is decided at construction; undo removes only a key that the
// redo added.
class AppendMainlineKeyCommand : public QUndoCommand
{
public:
    AppendMainlineKeyCommand(Animation* animation, int time);
    AppendMainlineKeyCommand(Animation* animation, MainlineKey& key, bool keepId);

    void undo() override;
    void redo() override;

private:
    void recordAnimation(Animation* animation);
    Animation* animation() const;

    QPointer<KelxData> document;
    int time = -1;
    int animationRow = -2;
    int entityRow = -2;
    MainlineKey copy;
    bool appendFlag = false;
    bool added = false;
};

#endif
