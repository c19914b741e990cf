#ifndef CLOSERELAY_H
#define CLOSERELAY_H

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QHash>
#include <QPointer>

class KelvaneWindow;
class QWidget;

// Closes that Qt would not hand to the main window: the window manager's close of the
// window while a modal dialog blocks it (Qt drops it), and the close of a progress or busy
// box watched here (it would only hide it). While a long job runs, either becomes the
// window's own close, which then waits for the job to end. A manager's close of a watched
// box read only once the box has gone (its job held the thread all the while it showed)
// still closes the window.
class CloseRelay : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit CloseRelay(KelvaneWindow* window);

    // From now on a close of dialog closes the window while a long job runs.
    void watch(QWidget* dialog);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    // Asks the window to close when a long job runs; answers whether it did.
    bool relay();

    QPointer<KelvaneWindow> window;
    // The X atoms of the window manager's close, or 0 on another platform.
    quint32 protocolsAtom = 0;
    quint32 deleteWindowAtom = 0;
    // The X windows the watched progresses were shown in.
    QHash<quint32, QPointer<QWidget>> watchedWindows;
};

#endif
