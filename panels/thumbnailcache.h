#ifndef THUMBNAILCACHE_H
#define THUMBNAILCACHE_H

#include <QAtomicInt>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <list>

// Thumbnails of files, made on worker threads when asked for and kept within a byte
// budget, the least recently used going first. A thumbnail is held with the file's
// modification time and size: one made while the file changed is thrown away, and one
// of a file that changed since is forgotten when next looked up.
class ThumbnailCache : public QObject
{
    Q_OBJECT
public:
    // Runs on a worker thread: reads the file and draws on images only. Null for no thumbnail.
    using Maker = std::function<QImage(const QString& path)>;
    enum State { Missing, Ready, NoThumbnail };

    static const qint64 DefaultBudget = qint64(32) * 1024 * 1024;

    explicit ThumbnailCache(Maker maker, QObject* parent = nullptr);
    // Drops the queued work and waits for the thumbnails being made.
    ~ThumbnailCache() override;

    // The thumbnail held for the file as it is now, as an icon that selection does not tint.
    State find(const QString& path, QIcon* icon);
    // Has the thumbnail made unless it is held or being made; ready() tells when it is.
    void request(const QString& path);
    void clear();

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
    // A thumbnail was made for the file, or the attempt was thrown away and may be asked again.
    void ready(const QString& path);

private:
    struct Stamp
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Stamp& other) const
        {
            return exists == other.exists && size == other.size && modified == other.modified;
        }
        bool operator!=(const Stamp& other) const { return !(*this == other); }
    };
    struct Entry
    {
        QIcon icon;
        bool none = false;
        qint64 bytes = 0;
        Stamp stamp;
        std::list<QString>::iterator use;
    };

    static Stamp stampOf(const QString& path);
    void deliver(const QString& path, const QImage& image, const Stamp& before, const Stamp& after);
    void forget(const QString& path);
    void trim();

    Maker maker;
    QThreadPool pool;
    QHash<QString, Entry> entries;
    // Most recently used first.
    std::list<QString> uses;
    QSet<QString> pending;
    qint64 byteBudget = DefaultBudget;
    qint64 held = 0;
    int requests = 0;
    QAtomicInt makeCount;
};

#endif
