#ifndef KEYSHORTCUTDOCKWIDGET_H
#define KEYSHORTCUTDOCKWIDGET_H

#include <QDockWidget>

class QTreeWidget;
class QVBoxLayout;

// The "Keyboard Shortcuts" dock: a read-only table of the editor's keys and gestures.
class KeyShortcutDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit KeyShortcutDockWidget(QWidget* parent = nullptr);

    QWidget* dockWidgetContents;
    QVBoxLayout* verticalLayout;
    QTreeWidget* treeWidget;
};

#endif
