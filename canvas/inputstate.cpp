/*
 * Each getter chooses between a stored value and Qt's live one by its own flag, so the cursor can
 * be fixed while the buttons stay real. The state is shared by the whole process and lasts until
 * clear.
 */
#include "canvas/inputstate.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// Separate flags are needed because a zero point or no buttons is also a valid value to set.
bool cursorSet = false;
bool buttonsSet = false;
bool modifiersSet = false;
QPoint fakeCursor;
Qt::MouseButtons fakeButtons;
Qt::KeyboardModifiers fakeModifiers;
}

QPoint InputState::cursorPos()
{
    return cursorSet ? fakeCursor : QCursor::pos();
}

Qt::MouseButtons InputState::mouseButtons()
{
    return buttonsSet ? fakeButtons : QGuiApplication::mouseButtons();
}

Qt::KeyboardModifiers InputState::keyboardModifiers()
{
    return modifiersSet ? fakeModifiers : QGuiApplication::keyboardModifiers();
}

void InputState::setCursorPos(QPoint pos)
{
    fakeCursor = pos;
    cursorSet = true;
}

void InputState::setMouseButtons(Qt::MouseButtons buttons)
{
    fakeButtons = buttons;
    buttonsSet = true;
}

void InputState::setKeyboardModifiers(Qt::KeyboardModifiers modifiers)
{
    fakeModifiers = modifiers;
    modifiersSet = true;
}

void InputState::clear()
{
    // The stored values remain but are not read until set again.
    cursorSet = buttonsSet = modifiersSet = false;
}
