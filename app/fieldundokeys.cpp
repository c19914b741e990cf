/*
 * Decides, for spin boxes in one window, whether an undo key belongs to the field or to the
 * window's actions. The filter sees focus and ShortcutOverride events application-wide; watch()
 * hooks each field on first sight, and the typing set then records which fields hold uncommitted
 * text.
 */
#include "app/fieldundokeys.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

FieldUndoKeys::FieldUndoKeys(QWidget* window, QList<QAction*> undoActions) : QObject(window), window(window)
{
    for (QAction* action : undoActions)
        actions.append(action);
    qApp->installEventFilter(this);
}

bool FieldUndoKeys::inWindow(const QWidget* widget) const
{
    // Floating docks are windows of their own, still children of the window.
    for (const QWidget* each = widget; each; each = each->parentWidget()) {
        if (each == window)
            return true;
    }
    return false;
}

bool FieldUndoKeys::undoKeys(const QKeyEvent* event) const
{
    // Joined into one key code, as QKeySequence stores it; the keypad flag would spoil the match.
    const QKeySequence pressed(int(event->modifiers() & ~Qt::KeypadModifier) | event->key());
    for (const QPointer<QAction>& action : actions) {
        // An action deleted meanwhile counts as having no shortcuts.
        for (const QKeySequence& keys : action ? action->shortcuts() : QList<QKeySequence>()) {
            if (keys == pressed)
                return true;
        }
    }
    return false;
}

void FieldUndoKeys::watch(QAbstractSpinBox* field)
{
    if (watched.contains(field))
        return;
    // Keeps a field from being connected twice. Removal on destruction matters because a new field
    // may get the same address.
    watched.insert(field);
    connect(field, &QObject::destroyed, this, [this, field]() {
        watched.remove(field);
        typing.remove(field);
    });
    // textEdited comes from the user's edits only, so values set by the program do not mark the
    // field.
    if (auto* text = field->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        connect(text, &QLineEdit::textEdited, this, [this, field]() { typing.insert(field); });
    connect(field, &QAbstractSpinBox::editingFinished, this, [this, field]() { typing.remove(field); });
}

bool FieldUndoKeys::eventFilter(QObject* object, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::ShortcutOverride)
        return false;
    auto* field = qobject_cast<QAbstractSpinBox*>(object);
    if (!field || field->isReadOnly() || !inWindow(field))
        return false;
    watch(field);
    if (type == QEvent::FocusIn) {
        // A field that takes the focus holds its committed value.
        typing.remove(field);
        return false;
    }
    if (typing.contains(field))
        return false;
    auto* keys = static_cast<QKeyEvent*>(event);
    if (!undoKeys(keys))
        return false;
    // Not taken by the field: the window's shortcut runs.
    keys->ignore();
    // The filter ends the event here, so the spin box cannot claim the key for its own text undo.
    return true;
}
