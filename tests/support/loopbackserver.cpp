/*
 * Collects each connection's bytes until the blank line that ends a request head, then records the
 * path and answers it or queues it while holding. Setting pages, dropping paths and holding take
 * effect when a request is served or answered, so a test sets them before the request. The work
 * runs from socket signals and needs a running event loop.
 */
#include "support/loopbackserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

LoopbackServer::LoopbackServer()
{
    // Port 0 lets the system pick a free port, which base() reads back.
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this]() {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                heads.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QString LoopbackServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

void LoopbackServer::setPage(const QString& path, const QByteArray& body, int status)
{
    pages.insert(path, Page{status, body});
}

void LoopbackServer::dropConnection(const QString& path)
{
    dropped << path;
}

void LoopbackServer::release()
{
    holding = false;
    const auto pending = waiting;
    waiting.clear();
    for (const auto& request : pending) {
        // The pointer is null if the client left and its socket was deleted during the hold.
        if (request.first)
            answer(request.first, request.second);
    }
}

void LoopbackServer::serve(QTcpSocket* socket)
{
    // The whole head is read before the request is answered.
    QByteArray& head = heads[socket];
    head += socket->readAll();
    if (!head.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
    // This ends the life of the head reference; the split line holds its own copies.
    heads.remove(socket);
    const QString path = line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString();
    requests << path;
    if (holding)
        waiting.append({QPointer<QTcpSocket>(socket), path});
    else
        answer(socket, path);
}

void LoopbackServer::answer(QTcpSocket* socket, const QString& path)
{
    // Checked before the pages, so a dropped path stays dropped even if it has a page.
    if (dropped.contains(path)) {
        socket->abort();
        return;
    }
    const Page page = pages.value(path, Page{404, QByteArray("not here")});
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(page.status) + (page.status == 200 ? " OK" : " Error")
                       + "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.body.size())
                       + "\r\nConnection: close\r\n\r\n" + page.body;
    socket->write(reply);
    socket->disconnectFromHost();
}
