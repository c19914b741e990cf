#ifndef FIELDUNDOKEYS_H
#define FIELDUNDOKEYS_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>

class QAbstractSpinBox;
class QAction;
class QKeyEvent;
class QWidget;

// The undo keys in the window's number fields. A field whose value is committed (Return,
// leaving it, or nothing typed since it took the focus) leaves the keys of the window's undo
// and redo actions to those actions, as the canvas does; while typed text waits to be
// committed, the field's own text undo keeps them.
class FieldUndoKeys : public QObject
{
    Q_OBJECT
public:
    FieldUndoKeys(QWidget* window, QList<QAction*> undoActions);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool inWindow(const QWidget* widget) const;
    bool undoKeys(const QKeyEvent* event) const;
    void watch(QAbstractSpinBox* field);

    QWidget* const window;
    QVector<QPointer<QAction>> actions;
    QSet<const QObject*> watched;
    // Fields typed in since their value was last committed.
    QSet<const QObject*> typing;
};

#endif
