#ifndef RENAMEANIMATIONCOMMAND_H
#define RENAMEANIMATIONCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

class Animation;
class Entity;
class KelxData;

// Renames an animation under a name unique in its entity; the text names
// the name actually given.
class RenameAnimationCommand : public QUndoCommand
{
public:
    RenameAnimationCommand(Animation* animation, const QString& newName);

    void undo() override;
    void redo() override;

private:
    Animation* animation() const;
    void setTextTo(const QString& name);

    QString oldName;
    QString newName;
    QPointer<KelxData> document;
    int entityRow = -2;
    int animationRow = -2;
};

#endif
