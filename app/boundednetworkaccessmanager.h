#ifndef BOUNDEDNETWORKACCESSMANAGER_H
#define BOUNDEDNETWORKACCESSMANAGER_H

#include <QNetworkAccessManager>

// A network manager for the maker's pages. A redirect may lead to the same or
// a safer scheme only. Each reply is a BoundedReply: its body can be read once
// all of it is in, and it is stopped once its body passes the size limit, once
// it has heard nothing for a while, or once its deadline has passed, however
// slowly the data still trickles in. failure() then says why.
class BoundedNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    BoundedNetworkAccessManager(qint64 sizeLimit, QObject* parent = nullptr);
    ~BoundedNetworkAccessManager() override;

    // Why the manager stopped reply, in a user's words ("reply too large",
    // "timed out"); empty when it did not.
    static QString failure(const QNetworkReply* reply);

    // The whole transfer's time limit in ms, redirects included; tests shorten it.
    static int deadlineMs;
    // How long a transfer may hear nothing, in ms.
    static int idleTimeoutMs;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    qint64 limit;
};

#endif
