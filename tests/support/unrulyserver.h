#ifndef UNRULYSERVER_H
#define UNRULYSERVER_H

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// An HTTP server on 127.0.0.1 at a free port whose every answer misbehaves
// in one way, whatever the path: a body of a declared size sent at once, a
// body without end, a body one byte every 200 ms, no answer at all, a body
// sent at once without a length (its end is the connection's), the same in
// chunks, or a body far longer than the small length it declares.
class UnrulyServer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Declared, Endless, Trickle, Silent, Unsized, Chunked, Lying };
    // size: the body's length, for the modes that send one at once.
    explicit UnrulyServer(Mode mode, qint64 size = 0);

    // "http://127.0.0.1:<port>"
    QString base() const;

    // Body bytes handed to the sockets so far.
    qint64 sent = 0;

private:
    void answer(QTcpSocket* socket);
    void feed(QTcpSocket* socket);

    Mode mode;
    qint64 size;
    QTcpServer server;
};

#endif
