#include "app/boundednetworkaccessmanager.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/boundedreply.h"

int BoundedNetworkAccessManager::deadlineMs = 30000;
int BoundedNetworkAccessManager::idleTimeoutMs = 15000;

BoundedNetworkAccessManager::BoundedNetworkAccessManager(qint64 sizeLimit, QObject* parent)
    : QNetworkAccessManager(parent), limit(sizeLimit)
{
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

BoundedNetworkAccessManager::~BoundedNetworkAccessManager()
{
    // Qt's manager deletes every reply below it, a reply's own source as well as the reply
    // that owns it: the replies go first, each with its source.
    qDeleteAll(findChildren<BoundedReply*>(QString(), Qt::FindDirectChildrenOnly));
}

QString BoundedNetworkAccessManager::failure(const QNetworkReply* reply)
{
    const auto* bounded = qobject_cast<const BoundedReply*>(reply);
    return bounded ? bounded->failure() : QString();
}

QNetworkReply* BoundedNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                          QIODevice* outgoingData)
{
    QNetworkRequest bounded(request);
    // Whatever the caller asked for: the same or a safer scheme only.
    bounded.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // No buffer sized from the declared length before it is checked.
    bounded.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, QVariant());
    // Bodies come as sent: a small compressed one cannot unpack to far more than the limit.
    bounded.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, bounded, outgoingData);
    return new BoundedReply(reply, limit, idleTimeoutMs, deadlineMs, this);
}
