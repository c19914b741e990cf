#ifndef QUITKEYS_H
#define QUITKEYS_H

#include <QKeySequence>
#include <QList>

// The desktop's keys to quit; a session with none (a plain X window manager) gets Ctrl+Q.
QList<QKeySequence> quitKeys();

#endif
