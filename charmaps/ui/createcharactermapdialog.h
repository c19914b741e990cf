#ifndef CREATECHARACTERMAPDIALOG_H
#define CREATECHARACTERMAPDIALOG_H

#include <QDialog>
#include <QPointer>

#include "panels/imagereplacementtarget.h"
#include "ui_createcharactermapdialog.h"

class CharacterMapDockWidget;
class Entity;
class KelxData;

// Builds a new character map or edits one, for the entity that was current
// when the dialog opened; OK pushes one undo step on that entity, and does
// nothing once the entity is gone. Modeless; deletes itself when closed.
class CreateCharacterMapDialog : public QDialog, public ImageReplacementTarget
{
    Q_OBJECT
public:
    explicit CreateCharacterMapDialog(CharacterMapDockWidget* dock);
    ~CreateCharacterMapDialog() override;

    void attemptToReplaceActiveImage(QString name, bool isFolder) override;
    // The entity the dialog edits; null once it is gone.
    Entity* entity() const;

    Ui::CreateCharacterMapDialog ui;

public slots:
    void hideSelected();
    void ignoreSelected();
    void cancelPressed();
    void okPressed();

private:
    QPointer<KelxData> document;
    int entityId = -1;
};

#endif
