#ifndef EDITVARIABLEDIALOG_H
#define EDITVARIABLEDIALOG_H

#include <QCompleter>
#include <QDialog>
#include <QStringListModel>
#include <QVariant>
#include <QVector>

#include "variables/lineid.h"
#include "variables/linetimeid.h"
#include "variables/tagstate.h"
#include "variables/valinfo.h"
#include "ui_editvariabledialog.h"

class Animation;
class Entity;
class Object;
class QKeyEvent;
class TagListWidget;
class TagManager;
class Timeline;
class ValInfoCollection;
class ValueLineHolder;

// Edits the variable definitions of an entity or an object, or the keyed
// values and tags of an animation or a timeline at a chosen time. Every edit
// goes through the model's own undoable operations; the window keeps no copy
// and rebuilds from the model whenever the document says variables changed.
class EditVariableDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { NoMode = 0, EntityMode = 1, ObjectMode = 2, AnimationMode = 3, TimelineMode = 4 };

    EditVariableDialog(QWidget* parent, Entity* entity, LineId lineId);
    EditVariableDialog(QWidget* parent, Object* object, LineId lineId);
    EditVariableDialog(QWidget* parent, Animation* animation, LineTimeId lineTimeId);
    EditVariableDialog(QWidget* parent, Timeline* timeline, LineTimeId lineTimeId);

    // False when the target was missing: the dialog has scheduled its own
    // deletion and is not to be shown.
    bool hasTarget() const { return diagMode != NoMode; }
    int mode() const { return diagMode; }
    ValInfoCollection* valCollection() const;
    ValueLineHolder* valLineHolder() const;
    int currentTime() const;
    bool diagModeIsKeyType() const;

    Ui::EditVariableDialog ui;

public slots:
    void createVariablePressed();
    void addTypedTag();
    void timeChanged(int newVal);
    void keyTagsClicked(bool checked);
    void renameVariableAndCreateUndo(LineId lineId, QString newName);
    void changeValueAndCreateUndo(LineTimeId lineTimeId, QVariant newVal);
    void changeDefaultValueAndCreateUndo(LineId lineId, QVariant newVal);
    void changeActiveAndCreateUndo(LineTimeId lineId, bool newActive);
    void refreshVariableTableModel(int time = -1);
    void applyTagRename(int tagId, QString newName);
    void applyTagState(TagListWidget* source);
    void createNewVariableAndUndo(ValInfo newInfo);
    void updateTagModels();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupForm();
    void init();
    void initializeTagUiAndVariables(bool updateModels);
    void clampTime(int time);
    void setEditTimeShown(bool shown);
    void highlightTag(QString name);
    void setTagCompleterToModels();
    QVector<int> tagStateFromReverseOfAvailable();
    // Key modes: the set-up once the targets are known.
    void startAtTime(int time);
    void targetMissing();
    bool handleKey(QKeyEvent* event, QWidget* focus);
    void deleteCurrentTag();
    void deleteCurrentVariable();
    int animationLength() const;
    bool looping() const;

    int diagMode = NoMode;
    QStringListModel tagCompleterModel;
    QCompleter tagCompleter;
    TagManager* tagManager = nullptr;
    TagState tagState;
    Entity* entity = nullptr;
    Object* object = nullptr;
    Animation* animation = nullptr;
    Timeline* timeline = nullptr;
};

#endif
