#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Gives a top-level widget the size, and its children the places, that
// showing it would, without showing it.
void sizeAsShown(QWidget* window);

// The size a window's contents get: the designed size on a screen with room
// for it and its frame, else as much of each side as the free area holds
// once the frame is taken off.
QSize fittedSize(const QSize& designed, const QSize& available, const QMargins& frame = QMargins());

// Where a window's frame goes: the wanted frame, each side shrunk to the free
// area where it is larger, then moved wholly inside it. A frame that would
// cover keepClear (the main window's menu bar) goes just below it, else just
// above it; with room for it on neither side it takes the larger side, shrunk
// to it.
QRect placedFrame(const QRect& wanted, const QRect& area, const QRect& keepClear = QRect());

// The menu bar, in screen coordinates, of the main window that a window of
// the editor should leave uncovered; empty when none is shown.
QRect menuBarArea(const QWidget* window);

// Sizes a top-level widget from its layout (as showing it would), then gives
// it the size and place of placedFrame() for its frame wanted at frameTopLeft,
// on the free area of the screen there. Before the widget is framed its frame is
// taken to be the one last seen on a window of its kind (else its parent
// window's), so that it is shown once, in place. A widget already made gets its
// size and place from the window system in one request.
void placeOnScreen(QWidget* window, const QPoint& frameTopLeft);

// Keeps a top-level widget where it would open (where it was put, or for a
// dialog not moved, centred over its parent window), shrinking and moving it
// only as far as it must to lie on the screen's free area, clear of the menu
// bar. Once it is shown its own frame counts. Returns the top-left corner of
// its frame where it then stands.
QPoint fitToScreen(QWidget* window);

#endif
