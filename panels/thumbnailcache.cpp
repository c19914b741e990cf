#include "panels/thumbnailcache.h"

#include <QPixmap>

#include "document/pictures/pictureloader.h"

namespace {

// What an entry takes beside its picture: the path, the stamp, the list node.
const qint64 EntryOverhead = 256;
// Vanished files remembered at most.
const int MaxGone = 4096;

}

ThumbnailCache::ThumbnailCache(Maker maker, QObject* parent) : QObject(parent), maker(std::move(maker))
{
    pool.setMaxThreadCount(qBound(1, PictureLoader::usableCores() / 2, 2));
}

ThumbnailCache::~ThumbnailCache()
{
    cancelled->store(true);
    pool.clear();
    pool.waitForDone();
}

QIcon ThumbnailCache::untinted(const QPixmap& pixmap)
{
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

ThumbnailCache::State ThumbnailCache::find(const QString& path, QIcon* icon)
{
    auto it = entries.find(path);
    if (it == entries.end())
        return Missing;
    const FileStamp now = FileStamp::of(path);
    if (it->stamp != now) {
        forget(path);
        // Looked up outside a paint, the row would keep its placeholder: it is painted again.
        if (now.exists)
            QMetaObject::invokeMethod(this, [this, path]() { emit ready(path); }, Qt::QueuedConnection);
        else
            remember(path);
        return Missing;
    }
    uses.splice(uses.begin(), uses, it->use);
    if (it->none)
        return NoThumbnail;
    if (icon)
        *icon = it->icon;
    return Ready;
}

void ThumbnailCache::request(const QString& path)
{
    if (entries.contains(path) || pending.contains(path))
        return;
    gone.remove(path);
    pending.insert(path);
    // The latest asked first: the rows shown now before those scrolled past.
    std::shared_ptr<std::atomic<bool>> cancel = cancelled;
    const int order = ++requests;
    pool.start(
        [this, path, cancel, order]() {
            const FileStamp before = FileStamp::of(path);
            const bool stale = requests.load() - order >= StaleRequests;
            QImage image;
            if (before.exists && !stale && !cancel->load()) {
                image = maker(path, cancel.get());
                makeCount.fetchAndAddOrdered(1);
            }
            const FileStamp after = FileStamp::of(path);
            const bool dropped = stale || cancel->load();
            // The cache waits for its workers before it goes; a call still queued then is dropped with it.
            QMetaObject::invokeMethod(
                this, [this, path, image, before, after, dropped]() { deliver(path, image, before, after, dropped); },
                Qt::QueuedConnection);
        },
        order);
}

void ThumbnailCache::deliver(const QString& path, const QImage& image, const FileStamp& before, const FileStamp& after,
                             bool dropped)
{
    pending.remove(path);
    // Cancelled, or changed while it was made, or since: nothing is kept, the next look-up asks again.
    const FileStamp now = FileStamp::of(path);
    if (dropped || before != after || after != now || !after.exists) {
        if (!now.exists)
            remember(path);
        emit ready(path);
        return;
    }
    forget(path);
    Entry entry;
    entry.stamp = after;
    entry.none = image.isNull();
    entry.bytes = EntryOverhead;
    if (!entry.none) {
        const QPixmap picture = QPixmap::fromImage(image);
        entry.icon = untinted(picture);
        entry.bytes += qint64(picture.width()) * picture.height() * 4;
    }
    uses.push_front(path);
    entry.use = uses.begin();
    held += entry.bytes;
    entries.insert(path, entry);
    trim();
    // Over the budget on its own it went at once: the row keeps its placeholder.
    if (entries.contains(path))
        emit ready(path);
}

void ThumbnailCache::remember(const QString& path)
{
    // Only for the next listings: a folder emptied of many pictures starts the set afresh.
    if (gone.size() >= MaxGone)
        gone.clear();
    gone.insert(path);
}

void ThumbnailCache::recheck(const QString& folder)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const auto inFolder = [&prefix](const QString& path) {
        return path.startsWith(prefix) && path.indexOf(QLatin1Char('/'), prefix.size()) < 0;
    };
    QStringList changed;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (inFolder(it.key()) && it->stamp != FileStamp::of(it.key()))
            changed << it.key();
    }
    for (const QString& path : qAsConst(gone)) {
        if (inFolder(path) && FileStamp::of(path).exists)
            changed << path;
    }
    for (const QString& path : qAsConst(changed)) {
        forget(path);
        gone.remove(path);
        emit ready(path);
    }
}

void ThumbnailCache::forget(const QString& path)
{
    auto it = entries.find(path);
    if (it == entries.end())
        return;
    held -= it->bytes;
    uses.erase(it->use);
    entries.erase(it);
}

void ThumbnailCache::trim()
{
    while (held > byteBudget && !uses.empty()) {
        const QString last = uses.back();
        forget(last);
    }
}

void ThumbnailCache::setBudget(qint64 bytes)
{
    byteBudget = qMax<qint64>(0, bytes);
    trim();
}

void ThumbnailCache::clear()
{
    // The work asked for until now stops and is thrown away; what is asked next starts afresh.
    cancelled->store(true);
    cancelled = std::make_shared<std::atomic<bool>>(false);
    entries.clear();
    uses.clear();
    gone.clear();
    held = 0;
}
