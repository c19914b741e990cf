#ifndef CLONEANIMATIONCOMMAND_H
#define CLONEANIMATIONCOMMAND_H

#include <QPointer>
#include <QUndoCommand>
#include <QVector>

class Animation;
class Entity;
class KelxData;

// Places copies of an animation right after it under numbered names. The
// advanced form makes 1 + additionalClones copies, copy k turned by
// k * rotate degrees and scaled about the origin (root objects only).
class CloneAnimationCommand : public QUndoCommand
{
public:
    explicit CloneAnimationCommand(Animation* animation);
    CloneAnimationCommand(Animation* animation, double rotate, int additionalClones, double scaleX, double scaleY);

    void undo() override;
    void redo() override;

private:
    Entity* entity() const;

    int targetRow = -2;
    int entityRow = -2;
    QPointer<KelxData> document;
    double rotate = 0.0;
    int additionalClones = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    // The copies' ids from their first making: later commands find them by them.
    QVector<int> cloneIds;
};

#endif
