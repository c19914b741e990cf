#include "app/boundednetworkaccessmanager.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const char* const FAILURE_PROPERTY = "boundedTransferFailure";

QString tooLarge()
{
    return QObject::tr("reply too large");
}

QString timedOut()
{
    return QObject::tr("timed out");
}

// Aborts reply, once, with the reason kept for the one who handles its end.
void stop(QNetworkReply* reply, const QString& why)
{
    if (reply->isFinished() || !reply->property(FAILURE_PROPERTY).toString().isEmpty())
        return;
    reply->setProperty(FAILURE_PROPERTY, why);
    reply->abort();
}

}

int BoundedNetworkAccessManager::deadlineMs = 30000;
int BoundedNetworkAccessManager::idleTimeoutMs = 15000;

BoundedNetworkAccessManager::BoundedNetworkAccessManager(qint64 sizeLimit, QObject* parent)
    : QNetworkAccessManager(parent), limit(sizeLimit)
{
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QString BoundedNetworkAccessManager::failure(const QNetworkReply* reply)
{
    return reply ? reply->property(FAILURE_PROPERTY).toString() : QString();
}

QNetworkReply* BoundedNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                          QIODevice* outgoingData)
{
    QNetworkRequest bounded(request);
    // Whatever the caller asked for: the same or a safer scheme only.
    bounded.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Bodies come as sent: a small compressed one cannot unpack to far more than the limit.
    bounded.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, bounded, outgoingData);
    if (reply->isFinished())
        return reply;

    const qint64 most = limit;
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, reply, [reply]() { stop(reply, timedOut()); });
    idle->start(idleTimeoutMs);
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply]() { stop(reply, timedOut()); });
    deadline->start(deadlineMs);

    // A declared length over the limit is refused before its body comes.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, idle, most]() {
        idle->start(idleTimeoutMs);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > most)
            stop(reply, tooLarge());
    });
    // Checked as the body arrives, so no more than the limit and one read are ever held.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, idle, most](qint64 received, qint64) {
        idle->start(idleTimeoutMs);
        if (received > most)
            stop(reply, tooLarge());
    });
    connect(reply, &QNetworkReply::finished, reply, [idle, deadline]() {
        idle->stop();
        deadline->stop();
    });
    return reply;
}
