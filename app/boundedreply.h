#ifndef BOUNDEDREPLY_H
#define BOUNDEDREPLY_H

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

class QTimer;

// Stands in for a network reply and holds its whole body, under a cap: the body is taken
// off the network a piece at a time as it comes, counted, and can be read only once all
// of it is in. A reply whose declared length or body passes the cap, that hears nothing
// for a while or that outlives its deadline is stopped: what it held is let go at once,
// its body is never handed on, and failure() says why.
class BoundedReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Takes source over; idleMs and deadlineMs as the manager's.
    BoundedReply(QNetworkReply* source, qint64 sizeLimit, int idleMs, int deadlineMs, QObject* parent = nullptr);

    // Why the reply was stopped, in a user's words ("reply too large", "timed out");
    // empty when it was not.
    QString failure() const { return stopped; }

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    void ignoreSslErrors() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
#if QT_CONFIG(ssl)
    void sslConfigurationImplementation(QSslConfiguration& configuration) const override;
    void setSslConfigurationImplementation(const QSslConfiguration& configuration) override;
    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override;
#endif

private:
    void takeMetaData();
    void takeBody();
    void sourceFinished();
    void stop(const QString& why);
    // Ends the reply with the error, without its body.
    void end(NetworkError code, const QString& text);
    void release();

    QNetworkReply* source;
    qint64 limit;
    qint64 received = 0;
    QByteArray body;
    qint64 handedOut = 0;
    QString stopped;
    QTimer* idle;
    QTimer* deadline;
};

#endif
