#ifndef CREATECHARACTERMAPDIALOG_H
#define CREATECHARACTERMAPDIALOG_H

#include <QDialog>
#include <QPointer>

#include "panels/imagereplacementtarget.h"

class CharacterMapDockWidget;
class CharacterMapTreeView;
class Entity;
class FileAndSpriteSheetWidget;
class KelxData;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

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

    QSplitter* splitter;
    QLabel* label;
    QLineEdit* nameLineEdit;
    QGroupBox* groupBox;
    QPushButton* hideButton;
    QPushButton* ignoreButton;
    CharacterMapTreeView* charMapTreeView;
    QGroupBox* groupBox_2;
    QLabel* label_2;
    FileAndSpriteSheetWidget* fileView;
    QPushButton* cancelButton;
    QPushButton* okButton;

public slots:
    void on_hideButton_clicked();
    void on_ignoreButton_clicked();
    void on_cancelButton_clicked();
    void on_okButton_clicked();

private:
    QPointer<KelxData> document;
    int entityId = -1;
};

#endif
