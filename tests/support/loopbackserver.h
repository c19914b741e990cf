#ifndef LOOPBACKSERVER_H
#define LOOPBACKSERVER_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 at a free port. Each path answers with
// its page (status and body); a path without one gets 404; a dropped path
// closes the connection without an answer. While held, answers wait for
// release().
class LoopbackServer : public QObject
{
    Q_OBJECT
public:
    LoopbackServer();

    // "http://127.0.0.1:<port>"
    QString base() const;
    void setPage(const QString& path, const QByteArray& body, int status = 200);
    void dropConnection(const QString& path);
    void hold() { holding = true; }
    void release();

    // The paths asked for, in order.
    QStringList requests;

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);

    struct Page
    {
        int status;
        QByteArray body;
    };
    QTcpServer server;
    QHash<QString, Page> pages;
    QStringList dropped;
    bool holding = false;
    QHash<QTcpSocket*, QByteArray> heads;
    QList<QPair<QPointer<QTcpSocket>, QString>> waiting;
};

#endif
