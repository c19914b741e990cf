#ifndef X11WINDOWBACKGROUND_H
#define X11WINDOWBACKGROUND_H

#include <QColor>
#include <QWidget>

// Gives a native window of the X server a background colour of its own: the server then paints
// it whenever the window is exposed, before its owner draws. For
// an OpenGL window this shows its colour at once, with no drawing through the renderer, whose
// first frame is slow in a software one.
struct X11WindowBackground
{
    // Whether the window is filled with it at once, or at its next exposure.
    enum Fill { Now, Later };
    // False where the program does not run on X or the window cannot be reached.
    static bool set(WId window, const QColor& colour, Fill fill);
};

#endif
