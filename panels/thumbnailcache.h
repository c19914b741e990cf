#ifndef THUMBNAILCACHE_H
#define THUMBNAILCACHE_H

#include <QAtomicInt>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <list>
#include <memory>

#include "document/pictures/filestamp.h"

// Thumbnails of files, made on worker threads when asked for and kept within a byte
// budget, the least recently used going first. A thumbnail is held with the file's
// stamp (size, inode, modification and change times): one made while the file changed
// is thrown away, and one of a file that changed since is forgotten when next looked up.
class ThumbnailCache : public QObject
{
    Q_OBJECT
public:
    // Runs on a worker thread: reads the file and draws on images only. Null for no
    // thumbnail. Returns soon once cancelled is set; what it returns then is thrown away.
    using Maker = std::function<QImage(const QString& path, const std::atomic<bool>* cancelled)>;
    enum State { Missing, Ready, NoThumbnail };

    static const qint64 DefaultBudget = qint64(32) * 1024 * 1024;
    static const int StaleRequests = 128;

    explicit ThumbnailCache(Maker maker, QObject* parent = nullptr);
    // Drops the queued work, cancels the thumbnails being made and waits for them.
    ~ThumbnailCache() override;

    // The thumbnail held for the file as it is now, as an icon that selection does not tint.
    State find(const QString& path, QIcon* icon);
    // Has the thumbnail made unless it is held or being made; ready() tells when it is.
    // Requests still queued when StaleRequests newer ones came (rows scrolled past long
    // ago) are dropped unmade, and ready() tells of them too.
    void request(const QString& path);
    // Forgets every thumbnail and cancels those being made.
    void clear();
    // After the folder was listed again: the thumbnails of its files that changed since are
    // forgotten, and ready() tells of them and of files seen gone that are back, so rows
    // shown ask again.
    void recheck(const QString& folder);

    // The icon with the same picture for the selected mode, so selection does not tint it.
    static QIcon untinted(const QPixmap& pixmap);

    qint64 budget() const { return byteBudget; }
    void setBudget(qint64 bytes);
    qint64 bytesHeld() const { return held; }
    int heldCount() const { return entries.size(); }
    // How many thumbnails the workers made or tried to make.
    int made() const { return makeCount.loadAcquire(); }
    bool idle() const { return pending.isEmpty(); }

signals:
    // A thumbnail was made for the file, or the attempt or the one held was thrown away and
    // may be asked again.
    void ready(const QString& path);

private:
    struct Entry
    {
        QIcon icon;
        bool none = false;
        qint64 bytes = 0;
        FileStamp stamp;
        std::list<QString>::iterator use;
    };

    void deliver(const QString& path, const QImage& image, const FileStamp& before, const FileStamp& after,
                 bool cancelled);
    void forget(const QString& path);
    void remember(const QString& path);
    void trim();

    Maker maker;
    // Raised to cancel the work asked for until then; each batch of requests has its own.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    QThreadPool pool;
    QHash<QString, Entry> entries;
    // Most recently used first.
    std::list<QString> uses;
    QSet<QString> pending;
    // Files that were gone when their thumbnail was made or looked up, until asked again.
    QSet<QString> gone;
    qint64 byteBudget = DefaultBudget;
    qint64 held = 0;
    // Requests so far; read by the workers to drop those asked long ago.
    std::atomic<int> requests{0};
    QAtomicInt makeCount;
};

#endif
