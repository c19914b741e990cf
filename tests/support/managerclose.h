// A close asked of a window the way a window manager asks it.
#ifndef MANAGERCLOSE_H
#define MANAGERCLOSE_H

#include <QWidget>

// Last: its macros clash with Qt's names.
#include <X11/Xlib.h>

// Asks for the window's close as a window manager does for its title bar's close or
// Alt+F4: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind, sent by another client.
inline bool closeAsTheManagerAsks(WId window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, Window(window), False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

#endif
