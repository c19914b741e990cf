#include "app/closerelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include <xcb/xcb.h>

#include "app/kelvanewindow.h"

namespace {

// The atom of that name, or 0 when the server has none.
quint32 existingAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

}

CloseRelay::CloseRelay(KelvaneWindow* owner) : QObject(owner), window(owner)
{
    // Only under X: on another platform (offscreen in the tests) nothing is relayed. Atoms are
    // the server's: a connection of our own finds the ones Qt's uses, without Qt's private API.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(connection)) {
            protocolsAtom = existingAtom(connection, "WM_PROTOCOLS");
            deleteWindowAtom = existingAtom(connection, "WM_DELETE_WINDOW");
        }
        xcb_disconnect(connection);
    }
    if (protocolsAtom && deleteWindowAtom)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

void CloseRelay::watch(QWidget* dialog)
{
    if (dialog)
        dialog->installEventFilter(this);
}

bool CloseRelay::relay()
{
    if (!window || !window->longJobRunning())
        return false;
    window->close();
    return true;
}

bool CloseRelay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && protocolsAtom) {
        if (auto* dialog = qobject_cast<QWidget*>(watched)) {
            for (auto shown = watchedWindows.begin(); shown != watchedWindows.end();)
                shown = shown->isNull() ? watchedWindows.erase(shown) : std::next(shown);
            watchedWindows.insert(quint32(dialog->internalWinId()), dialog);
        }
    }
    if (event->type() == QEvent::Close && relay()) {
        // The progress stays up until its job ends.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CloseRelay::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t" || !window)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != 32 || client->type != protocolsAtom || client->data.data32[0] != deleteWindowAtom)
        return false;
    const auto progress = watchedWindows.find(client->window);
    if (progress != watchedWindows.end()) {
        // Gone or hidden before its close was read, its job having held the thread: Qt would
        // drop the close or take it as a cancel. The window closes as Ctrl+Q closes it, once
        // this event is done with.
        const QWidget* dialog = progress->data();
        if (!dialog || !dialog->isVisible()) {
            watchedWindows.erase(progress);
            KelvaneWindow* closing = window.data();
            QTimer::singleShot(0, closing, [closing]() { closing->close(); });
        }
        return false;
    }
    if (client->window != window->internalWinId())
        return false;
    // Qt hands the close on itself unless a modal window blocks the main one; then it drops it.
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal && modal != window->windowHandle())
        relay();
    return false;
}
