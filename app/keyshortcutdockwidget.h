#ifndef KEYSHORTCUTDOCKWIDGET_H
#define KEYSHORTCUTDOCKWIDGET_H

#include <QDockWidget>

#include "ui_keyshortcutdockwidget.h"

// The "Keyboard Shortcuts" dock: a read-only table of the editor's keys and gestures.
class KeyShortcutDockWidget : public QDockWidget, public Ui::KeyShortcutDockWidget
{
    Q_OBJECT
public:
    explicit KeyShortcutDockWidget(QWidget* parent = nullptr);
};

#endif
