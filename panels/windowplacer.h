#ifndef WINDOWPLACER_H
#define WINDOWPLACER_H

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;
class QWindow;

// Watches the application's windows: every dialog and floating dock opens on
// the free area of its screen, clear of the main window's menu bar, at its
// designed size where that fits (fitToScreen()). It places a window on its
// show event, before the window system maps it, and once more when the window
// is first exposed: by then the window manager has framed it, and the window's
// place as the toolkit knows it may have been taken from the manager's frame
// before the manager moved that frame into place.
class WindowPlacer : public QObject
{
    Q_OBJECT
public:
    explicit WindowPlacer(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // How many shown windows wait to be placed once framed.
    int waiting() const { return pending.size(); }

private:
    // A window shown and not exposed yet, with the top-left corner of the frame it was given.
    struct Pending
    {
        QPointer<QWidget> window;
        QPoint frameTopLeft;
    };

    void placeOnceFramed(QWindow* handle);
    void forget(QObject* handle);

    // By window handle. An entry goes with its handle: a later window may be given the address.
    QHash<const QObject*, Pending> pending;
};

#endif
