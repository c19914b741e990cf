#include "panels/thumbnailcache.h"

#include <QFileInfo>
#include <QPixmap>

namespace {

// What an entry takes beside its picture: the path, the stamp, the list node.
const qint64 EntryOverhead = 256;

}

ThumbnailCache::ThumbnailCache(Maker maker, QObject* parent) : QObject(parent), maker(std::move(maker))
{
    pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount() / 2, 2));
}

ThumbnailCache::~ThumbnailCache()
{
    pool.clear();
    pool.waitForDone();
}

QIcon ThumbnailCache::untinted(const QPixmap& pixmap)
{
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

ThumbnailCache::Stamp ThumbnailCache::stampOf(const QString& path)
{
    const QFileInfo info(path);
    Stamp stamp;
    stamp.exists = info.isFile();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}

ThumbnailCache::State ThumbnailCache::find(const QString& path, QIcon* icon)
{
    auto it = entries.find(path);
    if (it == entries.end())
        return Missing;
    if (it->stamp != stampOf(path)) {
        forget(path);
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
    pending.insert(path);
    // The latest asked first: the rows shown now before those scrolled past.
    pool.start(
        [this, path]() {
            const Stamp before = stampOf(path);
            const QImage image = before.exists ? maker(path) : QImage();
            makeCount.fetchAndAddOrdered(1);
            const Stamp after = stampOf(path);
            // The cache waits for its workers before it goes; a call still queued then is dropped with it.
            QMetaObject::invokeMethod(
                this, [this, path, image, before, after]() { deliver(path, image, before, after); },
                Qt::QueuedConnection);
        },
        ++requests);
}

void ThumbnailCache::deliver(const QString& path, const QImage& image, const Stamp& before, const Stamp& after)
{
    pending.remove(path);
    // Changed while it was made, or since: nothing is kept, the next look-up asks again.
    if (before != after || after != stampOf(path) || !after.exists) {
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
    entries.clear();
    uses.clear();
    held = 0;
}
