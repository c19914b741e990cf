#ifndef INPUTSTATE_H
#define INPUTSTATE_H

#include <QPoint>
#include <Qt>

// Pointer and keyboard state polled by timers. Answers the real state unless a test
// has set its own; clear() goes back to the real one.
class InputState
{
public:
    static QPoint cursorPos();
    static Qt::MouseButtons mouseButtons();
    static Qt::KeyboardModifiers keyboardModifiers();

    static void setCursorPos(QPoint pos);
    static void setMouseButtons(Qt::MouseButtons buttons);
    static void setKeyboardModifiers(Qt::KeyboardModifiers modifiers);
    static void clear();
};

#endif
