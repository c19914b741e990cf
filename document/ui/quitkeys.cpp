/*
 * Asks Qt for the platform's quit shortcuts, falling back on Ctrl+Q.
 */
#include "document/ui/quitkeys.h"

QList<QKeySequence> quitKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    return keys;
}
