/*
 * Watches the whole application for ShortcutOverride, the event Qt sends to the focused widget
 * before it tries shortcuts. When typedKey() accepts the key and takesTyping() the widget, the
 * event is accepted, and the key arrives as an ordinary press.
 */
#include "app/fieldtypingkeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A printable key, alone or with Shift (on the keypad or not).
bool typedKey(const QKeyEvent* event)
{
    // Ctrl+A is refused here, while Shift+A or a keypad 5 goes on.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Return and Tab carry control characters as text, so they are refused; a space counts as
    // printable.
    for (const QChar each : text) {
        if (!each.isPrint())
            return false;
    }
    return true;
}

bool takesTyping(const QWidget* widget)
{
    // A scroll area's viewport stands for its area.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(widget ? widget->parentWidget() : nullptr)) {
        // From here on a list's viewport is judged as the list, a text edit's as the text edit.
        if (area->viewport() == widget)
            widget = area;
    }
    if (!widget || !widget->isEnabled())
        return false;
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    // Anything else, such as a canvas, gives null and so false.
    return qobject_cast<const QAbstractItemView*>(widget);
}

}

FieldTypingKeys::FieldTypingKeys(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool FieldTypingKeys::eventFilter(QObject* object, QEvent* event)
{
    // The widget test also makes the static_cast below valid.
    if (event->type() != QEvent::ShortcutOverride || !object->isWidgetType())
        return false;
    auto* keys = static_cast<QKeyEvent*>(event);
    if (!typedKey(keys) || !takesTyping(static_cast<QWidget*>(object)))
        return false;
    // Taken: Qt delivers the key to the widget rather than run a shortcut.
    keys->accept();
    return true;
}
