#ifndef FITTEDSIZE_H
#define FITTEDSIZE_H

#include <QMargins>
#include <QSize>

class QWidget;

// The size a window's contents get: the designed size on a screen with room
// for it and its frame, else as much of each side as the free area holds
// once the frame is taken off.
QSize fittedSize(const QSize& designed, const QSize& available, const QMargins& frame = QMargins());

// Resizes a top-level widget to fittedSize() of its current size on its
// screen (its parent's until it is shown). Once it is shown its own frame
// counts, and it is also moved wholly onto the screen's free area.
void fitToScreen(QWidget* window);

#endif
