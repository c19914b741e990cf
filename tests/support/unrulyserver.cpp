/*
 * Accepts local connections, collects each request until its head is complete, then answers once
 * in the way the mode sets. State of a single request is kept in properties of its socket, while
 * the count of sent bytes is shared by all connections. Everything runs from signals, so the
 * thread's event loop must run for a client to get an answer.
 */
#include "support/unrulyserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// An endless body stops here all the same, so that a client without limits
// is not fed for ever.
const qint64 ENDLESS_STOP = qint64(256) << 20;
const qint64 CHUNK = 64 * 1024;
// What a Lying answer declares, whatever it sends.
const qint64 LYING_LENGTH = 1000;

}

UnrulyServer::UnrulyServer(Mode how, qint64 bodySize) : mode(how), size(bodySize)
{
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(this);
            // A head can arrive in pieces, even split within its closing blank line, so the pieces
            // are joined before the search. The answered mark keeps later data from starting a
            // second answer.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
                // Answered once the request's head is in.
                QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                socket->setProperty("head", head);
                if (head.contains("\r\n\r\n") && !socket->property("answered").toBool()) {
                    socket->setProperty("answered", true);
                    answer(socket);
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString UnrulyServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

void UnrulyServer::answer(QTcpSocket* socket)
{
    if (mode == Silent)
        return;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
    if (mode == Declared)
        head += "Content-Length: " + QByteArray::number(size) + "\r\n";
    else if (mode == Lying)
        head += "Content-Length: " + QByteArray::number(LYING_LENGTH) + "\r\n";
    else if (mode == Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    socket->write(head + "\r\n");
    if (mode == Declared || mode == Unsized || mode == Lying) {
        socket->write(QByteArray(int(size), '1'));
        sent += size;
        // Without a length only the closed connection ends the body; the disconnect waits until
        // the pending bytes are written.
        if (mode == Unsized)
            socket->disconnectFromHost();
        return;
    }
    if (mode == Chunked) {
        // A size of 100000 gives chunks of 65536 and 34464 bytes, headed 10000 and 86a0 in
        // hexadecimal. Size 0 sends just the closing chunk.
        for (qint64 at = 0; at < size; at += CHUNK) {
            const qint64 piece = qMin(CHUNK, size - at);
            socket->write(QByteArray::number(piece, 16) + "\r\n" + QByteArray(int(piece), '1') + "\r\n");
            sent += piece;
        }
        socket->write("0\r\n\r\n");
        return;
    }
    if (mode == Endless) {
        // Each write that drains calls for more, and the direct call starts the cycle.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket]() { feed(socket); });
        feed(socket);
        return;
    }
    // Only Trickle gets this far. The timer belongs to the socket and ends with it.
    auto* trickle = new QTimer(socket);
    const QPointer<QTcpSocket> alive(socket);
    connect(trickle, &QTimer::timeout, this, [this, alive]() {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
        alive->write("2");
        ++sent;
    });
    trickle->start(200);
}

void UnrulyServer::feed(QTcpSocket* socket)
{
    // Refilling only below one chunk keeps less than two chunks waiting per socket, however slowly
    // the client reads. The stop counts bytes over all connections, 4096 chunks in total.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() >= CHUNK || sent >= ENDLESS_STOP)
        return;
    socket->write(QByteArray(int(CHUNK), ' '));
    sent += CHUNK;
}
