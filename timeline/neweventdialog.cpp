/*
 * Adds an event object to the main scene's entity and animation, under a name typed by the user.
 * The Ok button is enabled while the text is not blank; accepting makes the name unique, then
 * pushes all changes during the life of one UndoMacroGuard. The selection and timeline refresh
 * commands enclose the edit in pairs, so their order matters in both directions.
 */
#include "timeline/neweventdialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

NewEventDialog::NewEventDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &NewEventDialog::on_buttonBox_accepted);
    connect(lineEdit, &QLineEdit::textChanged, this, &NewEventDialog::on_lineEdit_textChanged);
}

// Blank text gives an empty string, which stops the caller. A taken name gets the first free
// number from 2 up: with hit and hit_2 in use, hit becomes hit_3. Without an entity the text comes
// back unchanged.
QString NewEventDialog::uniqueEventName(const QString& typed, const Entity* entity)
{
    if (typed.trimmed().isEmpty())
        return QString();
    if (!entity || !entity->objectFromName(typed))
        return typed;
    for (int n = 2;; ++n) {
        const QString name = typed + QLatin1Char('_') + QString::number(n);
        if (!entity->objectFromName(name))
            return name;
    }
}

void NewEventDialog::on_lineEdit_textChanged(const QString& text)
{
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
}

void NewEventDialog::on_buttonBox_accepted()
{
    KelxData* document = KelvaneSettings::mainKelx();
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    if (!document || !document->undoStack() || !instance)
        return;
    Entity* entity = instance->entity();
    Animation* animation = instance->animation();
    // A blank name, or one the entity already uses, would make undo remove the wrong object.
    const QString name = uniqueEventName(lineEdit->text(), entity);
    if (!entity || !animation || name.isEmpty())
        return;
    const int time = KelvaneSettings::mainCurrentTime();
    Object event(name, EventObjectType);

    QUndoStack* stack = document->undoStack();
    UndoMacroGuard guard(stack, QStringLiteral("added event ") + name);
    // QUndoStack undoes a macro in reverse, so the selection commands are outermost and the
    // refresh commands just inside them either way.
    stack->push(new ObjectSelectionCommand(scene, false, false, true));
    stack->push(new RefreshTimelineCommand(document, false));
    stack->push(new AppendObjectCommand(&event, entity, false));
    // push() runs a command at once, so the append above has already taken effect when the entity
    // is searched for the name.
    stack->push(new AppendObjectAsTimelineCommand(animation, entity->objectFromName(name), scene));
    // Without a timeline the event is still added, only without its first key.
    if (Timeline* timeline = animation->timeline(-1)) {
        const TimelineKey key(DisplayInfo(0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, Qt::white, 200.0, 200.0), time);
        timeline->createUndoFromKey(key, scene, false, false, false);
    }
    stack->push(new RefreshTimelineCommand(document, true));
    stack->push(new ObjectSelectionCommand(scene, true, false, true));
}
