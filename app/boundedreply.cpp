/*
 * Relays a source reply's signals and headers while collecting its body privately. Data goes from
 * the source through takeBody() into the body buffer, and readData() hands it out only after the
 * reply has finished. There are two ways to finish: sourceFinished() keeps the body, while end(),
 * reached from stop() or abort(), discards it. Both test isFinished() first, so the closing
 * signals are sent once. After release() the source is null, which is why the methods that use it
 * later check it.
 */
#include "app/boundedreply.h"

#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslError>
#endif

#include <cstring>

namespace {

// The most the network side reads ahead of this reply.
const qint64 READ_AHEAD = 64 * 1024;

// What a reply tells of itself, beside its headers.
const QNetworkRequest::Attribute REPLY_ATTRIBUTES[] = {
    QNetworkRequest::HttpStatusCodeAttribute,       QNetworkRequest::HttpReasonPhraseAttribute,
    QNetworkRequest::RedirectionTargetAttribute,    QNetworkRequest::ConnectionEncryptedAttribute,
    QNetworkRequest::SourceIsFromCacheAttribute,    QNetworkRequest::HttpPipeliningWasUsedAttribute,
    QNetworkRequest::SpdyWasUsedAttribute,          QNetworkRequest::Http2WasUsedAttribute,
    QNetworkRequest::OriginalContentLengthAttribute};

QString tooLarge()
{
    return QObject::tr("reply too large");
}

QString timedOut()
{
    return QObject::tr("timed out");
}

}

BoundedReply::BoundedReply(QNetworkReply* from, qint64 sizeLimit, int idleMs, int deadlineMs, QObject* parent)
    : QNetworkReply(parent), source(from), limit(sizeLimit)
{
    // As a child, the source is deleted with this reply at the latest.
    source->setParent(this);
    // The network side stops reading once this much waits; it is taken here as it comes.
    source->setReadBufferSize(READ_AHEAD);
    setRequest(source->request());
    setOperation(source->operation());
    setUrl(source->url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    // Restarted by new headers and by body data, so it measures silence only.
    idle = new QTimer(this);
    idle->setSingleShot(true);
    idle->setInterval(idleMs);
    connect(idle, &QTimer::timeout, this, [this]() { stop(timedOut()); });
    idle->start();
    // Started here once and not restarted, so steady but slow data cannot extend it.
    deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this]() { stop(timedOut()); });
    deadline->start(deadlineMs);

    // Headers are copied before the length is looked up, because header() reads this reply's own
    // copy. With a limit of 100, a declared 100 passes and 101 is stopped, in which case
    // metaDataChanged is not relayed.
    connect(source, &QNetworkReply::metaDataChanged, this, [this]() {
        idle->start();
        takeMetaData();
        // A declared length over the cap is refused before its body comes.
        const QVariant length = header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            stop(tooLarge());
        else
            emit metaDataChanged();
    });
    connect(source, &QIODevice::readyRead, this, &BoundedReply::takeBody);
    connect(source, &QNetworkReply::finished, this, &BoundedReply::sourceFinished);
    connect(source, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
    connect(source, &QNetworkReply::redirected, this, &QNetworkReply::redirected);
#if QT_CONFIG(ssl)
    connect(source, &QNetworkReply::encrypted, this, &QNetworkReply::encrypted);
    connect(source, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
#endif
    // One that ended before it was handed over ends here once its reader listens.
    if (source->isFinished())
        QTimer::singleShot(0, this, &BoundedReply::sourceFinished);
}

void BoundedReply::takeMetaData()
{
    // Headers the source no longer has, such as those of an earlier answer before a redirect, are
    // dropped: setting a null value removes a raw header.
    const QList<QByteArray> had = rawHeaderList();
    for (const QByteArray& name : had) {
        if (!source->hasRawHeader(name))
            setRawHeader(name, QByteArray());
    }
    const QList<RawHeaderPair> headers = source->rawHeaderPairs();
    for (const RawHeaderPair& pair : headers)
        setRawHeader(pair.first, pair.second);
    for (QNetworkRequest::Attribute code : REPLY_ATTRIBUTES)
        setAttribute(code, source->attribute(code));
    // After a redirect the source's address differs from the one first asked for.
    setUrl(source->url());
}

// Counted as it comes: no more than the cap and one more byte is ever kept.
void BoundedReply::takeBody()
{
    if (isFinished() || !source)
        return;
    idle->start();
    while (source->bytesAvailable() > 0) {
        // The extra byte reveals an overrun without reading it all. With a limit of 100 and 60
        // received, at most 41 bytes are read; the 41st makes 101 and stops the reply. As received
        // never exceeds the limit here, the size asked for is at least 1.
        const QByteArray piece = source->read(qMin(source->bytesAvailable(), limit - received + 1));
        if (piece.isEmpty())
            break;
        received += piece.size();
        if (received > limit) {
            stop(tooLarge());
            return;
        }
        body.append(piece);
    }
    // A total of -1 is Qt's way of saying that the length is unknown.
    const QVariant length = header(QNetworkRequest::ContentLengthHeader);
    emit downloadProgress(received, length.isValid() ? length.toLongLong() : -1);
}

void BoundedReply::sourceFinished()
{
    if (isFinished() || !source)
        return;
    // The last of the body may come with the end: it is counted like the rest.
    takeBody();
    // takeBody() may have stopped the reply at the cap, and its closing signals are then already
    // out.
    if (isFinished())
        return;
    takeMetaData();
    idle->stop();
    deadline->stop();
    // A failed source keeps its body readable, so the text of an HTTP error page can still be
    // read.
    if (source->error() != NoError)
        setError(source->error(), source->errorString());
    // Must come before readyRead: until the reply is finished, bytesAvailable() counts nothing of
    // the body and readData() returns 0.
    setFinished(true);
    if (source->error() != NoError)
        emit errorOccurred(source->error());
    if (bytesAvailable() > 0)
        emit readyRead();
    emit downloadProgress(received, received);
    emit readChannelFinished();
    emit finished();
}

void BoundedReply::stop(const QString& why)
{
    if (isFinished())
        return;
    // Set before end() emits anything, so that slots on errorOccurred or finished already find the
    // reason in failure().
    stopped = why;
    end(OperationCanceledError, why);
}

void BoundedReply::end(NetworkError code, const QString& text)
{
    if (isFinished())
        return;
    idle->stop();
    deadline->stop();
    // The source goes before the signals are emitted, so no slot can find a body in a reply that
    // was ended early.
    release();
    setError(code, text);
    setFinished(true);
    emit errorOccurred(code);
    emit readChannelFinished();
    emit finished();
}

// Lets go of the transfer and of what it brought, now rather than when the reply goes.
void BoundedReply::release()
{
    if (source) {
        // Disconnected first, since abort() makes the source emit finished, which would run
        // sourceFinished() in the middle of this. Deletion is deferred because the call may come
        // from one of the source's own signals.
        disconnect(source, nullptr, this, nullptr);
        source->abort();
        source->deleteLater();
        source = nullptr;
    }
    QByteArray().swap(body);
    handedOut = 0;
}

void BoundedReply::abort()
{
    // Goes past stop(), so failure() stays empty for a caller's own cancel.
    end(OperationCanceledError, tr("Operation canceled"));
}

void BoundedReply::close()
{
    // Closing an unfinished reply cancels it, with the error and finished signals; closing a
    // finished one only drops the unread rest.
    if (!isFinished())
        abort();
    QByteArray().swap(body);
    handedOut = 0;
    QNetworkReply::close();
}

qint64 BoundedReply::bytesAvailable() const
{
    const qint64 held = isFinished() ? body.size() - handedOut : 0;
    return held + QNetworkReply::bytesAvailable();
}

qint64 BoundedReply::readData(char* data, qint64 maxSize)
{
    // 0 means nothing yet, while -1 below means the end of the data.
    if (!isFinished())
        return 0;
    const qint64 count = qMin(maxSize, qint64(body.size()) - handedOut);
    if (count <= 0)
        return -1;
    std::memcpy(data, body.constData() + handedOut, size_t(count));
    handedOut += count;
    // Once all is read the buffer is freed. Both counts are then 0, so the next read gives -1.
    if (handedOut == body.size()) {
        QByteArray().swap(body);
        handedOut = 0;
    }
    return count;
}

void BoundedReply::ignoreSslErrors()
{
    if (source)
        source->ignoreSslErrors();
}

#if QT_CONFIG(ssl)
void BoundedReply::sslConfigurationImplementation(QSslConfiguration& configuration) const
{
    if (source)
        configuration = source->sslConfiguration();
}

void BoundedReply::setSslConfigurationImplementation(const QSslConfiguration& configuration)
{
    if (source)
        source->setSslConfiguration(configuration);
}

void BoundedReply::ignoreSslErrorsImplementation(const QList<QSslError>& errors)
{
    if (source)
        source->ignoreSslErrors(errors);
}
#endif
