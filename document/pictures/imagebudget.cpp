/*
 * Keeps one process-wide ledger, under one mutex, of the bytes that held pictures and running
 * decodes take against a common limit. A decode first sets bytes aside with reserve() or
 * reserveWhenFree(); they go back through release(), or through take() as the finished picture is
 * entered for its holder. A picture's bytes count once and stay until dropAll() has removed its
 * last holder.
 */
#include "document/pictures/imagebudget.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>
#include <QWaitCondition>

namespace {

struct Picture
{
    qint64 bytes = 0;
    int holders = 0;
};

struct Ledger
{
    QMutex mutex;
    // Told whenever room is given back.
    QWaitCondition freed;
    // The two maps change together: a picture's holders equals the number of lists in held that
    // name its key.
    QHash<qint64, Picture> pictures;
    // The pointer serves only as a key and is never followed.
    QHash<const void*, QVector<qint64> > held;
    qint64 used = 0;
    // Decodes under way.
    qint64 reserved = 0;
    qint64 limit = ImageBudget::DefaultLimit;
    qint64 peak = 0;
    qint64 reservedPeak = 0;

    // Call with the mutex held, after used or reserved has grown.
    void notePeak()
    {
        peak = qMax(peak, used + reserved);
        reservedPeak = qMax(reservedPeak, reserved);
    }
};

Ledger& ledger()
{
    static Ledger shared;
    return shared;
}

}

bool ImageBudget::take(const void* holder, qint64 pictureKey, qint64 bytes, qint64 fromReserved)
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    // Given back before any return below, so the caller must not release() these bytes again.
    if (fromReserved > 0) {
        book.reserved -= fromReserved;
        book.freed.wakeAll();
    }
    QVector<qint64>& keys = book.held[holder];
    if (keys.contains(pictureKey))
        return true;
    auto picture = book.pictures.find(pictureKey);
    if (picture == book.pictures.end()) {
        // Decodes under way give way to the pictures they make.
        if (bytes > book.limit - book.used) {
            // The lookup above made an empty list for a new holder; it must not stay behind.
            if (keys.isEmpty())
                book.held.remove(holder);
            return false;
        }
        picture = book.pictures.insert(pictureKey, Picture{bytes, 0});
        book.used += bytes;
        book.notePeak();
    }
    ++picture->holders;
    keys.append(pictureKey);
    return true;
}

void ImageBudget::dropAll(const void* holder)
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    const QVector<qint64> keys = book.held.take(holder);
    for (qint64 key : keys) {
        auto picture = book.pictures.find(key);
        // Others still hold the picture, so its bytes stay counted.
        if (picture == book.pictures.end() || --picture->holders > 0)
            continue;
        book.used -= picture->bytes;
        book.pictures.erase(picture);
    }
    book.freed.wakeAll();
}

bool ImageBudget::fits(qint64 bytes)
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    // Subtracting from the limit keeps a huge bytes from overflowing a sum.
    return bytes <= book.limit - book.used - book.reserved;
}

bool ImageBudget::reserve(qint64 bytes)
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    if (bytes > book.limit - book.used - book.reserved)
        return false;
    book.reserved += bytes;
    book.notePeak();
    return true;
}

void ImageBudget::release(qint64 bytes)
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    book.reserved -= bytes;
    book.freed.wakeAll();
}

ImageBudget::Wait ImageBudget::reserveWhenFree(qint64 bytes, const std::atomic<bool>* cancelled)
{
    // How often a waiting decode looks at its cancel.
    const unsigned long lookEveryMs = 50;
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    for (;;) {
        if (cancelled && cancelled->load())
            return Cancelled;
        // Asked anew after each wait, since used may have grown. With a limit of 100, 60 used and
        // 30 reserved, 50 fails here at once, while 20 waits for a release.
        if (bytes > book.limit - book.used)
            return NoRoom;
        if (bytes <= book.limit - book.used - book.reserved) {
            book.reserved += bytes;
            book.notePeak();
            return Reserved;
        }
        // The wait lets go of the mutex so others can release. Setting cancelled wakes nobody,
        // hence the timeout.
        book.freed.wait(&book.mutex, lookEveryMs);
    }
}

qint64 ImageBudget::used()
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    return book.used;
}

qint64 ImageBudget::reserved()
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    return book.reserved;
}

qint64 ImageBudget::peak()
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    return book.peak;
}

void ImageBudget::resetPeak()
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    book.peak = book.used + book.reserved;
    book.reservedPeak = book.reserved;
}

qint64 ImageBudget::peakReserved()
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    return book.reservedPeak;
}

qint64 ImageBudget::limit()
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    return book.limit;
}

void ImageBudget::setLimit(qint64 bytes)
{
    Ledger& book = ledger();
    QMutexLocker lock(&book.mutex);
    book.limit = bytes;
    // A changed limit can let waiting decodes in, or turn their wait into NoRoom.
    book.freed.wakeAll();
}
