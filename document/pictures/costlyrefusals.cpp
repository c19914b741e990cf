/*
 * Keeps, for the whole process, why files were refused, where CpuDeadline counts the reason as
 * late, to be looked up by a file's stamp. Each public method holds the one mutex while it uses
 * the list.
 */
#include "document/pictures/costlyrefusals.h"

#include <QMutex>
#include <QMutexLocker>

#include <deque>

#include "document/pictures/cpudeadline.h"

namespace {

struct Refusal
{
    FileStamp stamp;
    QString why;
    // Refused as a thumbnail, and so whole too.
    bool small;
};

// The same file as it stood: its change time is left out, as a link or a rename changes it.
bool sameFile(const FileStamp& a, const FileStamp& b)
{
    return a.exists && b.exists && a.size == b.size && a.modified == b.modified && a.device == b.device
        && a.inode == b.inode;
}

QMutex& refusalsLock()
{
    static QMutex mutex;
    return mutex;
}

// The oldest first.
std::deque<Refusal>& refusals()
{
    static std::deque<Refusal> held;
    return held;
}

}

void CostlyRefusals::remember(const FileStamp& stamp, bool whole, const QString& why)
{
    if (!stamp.exists || !CpuDeadline::isLate(why))
        return;
    QMutexLocker locked(&refusalsLock());
    std::deque<Refusal>& held = refusals();
    bool small = !whole;
    // Keeps at most one entry for a device and inode. An earlier thumbnail refusal carries over
    // only if the file is unchanged.
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->stamp.device == stamp.device && it->stamp.inode == stamp.inode) {
            small = small || (sameFile(it->stamp, stamp) && it->small);
            held.erase(it);
            break;
        }
    }
    // A replaced entry is already gone, so the oldest makes way only for a newcomer.
    if (int(held.size()) >= MaxFiles)
        held.pop_front();
    held.push_back({stamp, why, small});
}

QString CostlyRefusals::recalled(const FileStamp& stamp, bool whole)
{
    QMutexLocker locked(&refusalsLock());
    for (const Refusal& refusal : refusals()) {
        // A thumbnail request is not answered by a refusal of the whole picture alone.
        if (sameFile(refusal.stamp, stamp) && (whole || refusal.small))
            return refusal.why;
    }
    return QString();
}

void CostlyRefusals::forget()
{
    QMutexLocker locked(&refusalsLock());
    refusals().clear();
}
