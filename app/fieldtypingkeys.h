#ifndef FIELDTYPINGKEYS_H
#define FIELDTYPINGKEYS_H

#include <QObject>

// The printable keys typed in a widget that takes text (a line or text edit, a spin box, an
// editable combo box) or searches its rows as they are typed (a list or tree) go to that widget,
// never to the one-key shortcuts of the window. Keys with Ctrl, Alt or Meta are left to Qt and
// the widgets, as are the keys typed in the canvas and the timeline.
class FieldTypingKeys : public QObject
{
    Q_OBJECT
public:
    explicit FieldTypingKeys(QObject* parent);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

#endif
