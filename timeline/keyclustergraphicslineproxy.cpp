/*
 * Gathers the key moves made on a holder's summary row and on its line rows into one set of old
 * and new times, and hands that set to the holder. setTo must come first, because it sets the
 * address that edits and copies work through and fills the line rows. An edit then runs through
 * applyChanges and childChanges, which starts from the holder's unmoved keys and lays first the
 * line rows' moves and then the summary row's over them.
 */
#include "timeline/keyclustergraphicslineproxy.h"

#include "model/animation.h"
#include "model/timeline.h"
#include "variables/keytimechangeinstructionset.h"
#include "variables/valline.h"

namespace {

// With no variable and no line named, the address stands for the holder as a whole.
const LineId holderLine()
{
    return LineId(VAR_INVALID, LineId::NO_ID);
}

} // namespace

// A copy takes the base's state alone and has no line rows until setTo fills them.
KeyClusterGraphicsLineProxy::KeyClusterGraphicsLineProxy(const KeyClusterGraphicsLineProxy& other)
    : TimelineGraphicsProxy(other)
{
}

KeyClusterGraphicsLineProxy& KeyClusterGraphicsLineProxy::operator=(const KeyClusterGraphicsLineProxy& other)
{
    TimelineGraphicsProxy::operator=(other);
    return *this;
}

KeyClusterGraphicsLineProxy::~KeyClusterGraphicsLineProxy() = default;

QString KeyClusterGraphicsLineProxy::label()
{
    return QStringLiteral("meta data");
}

QColor KeyClusterGraphicsLineProxy::color()
{
    return QColor(75, 75, 75);
}

QVector<int> KeyClusterGraphicsLineProxy::keyTimes()
{
    QVector<int> times;
    if (ValueLineHolder* holder = address->lineHolder())
        for (int i = 0; i < holder->clusterLine.keyCount(); ++i)
            if (const ValKey* key = holder->clusterLine.valKey(i))
                times.append(key->time());
    return times;
}

// The pointers lead into lineRows, so they hold only until setTo resizes it.
QVector<TimelineGraphicsProxy*> KeyClusterGraphicsLineProxy::childTimelines()
{
    QVector<TimelineGraphicsProxy*> rows;
    rows.reserve(lineRows.size());
    for (ValLineGraphicsProxy& row : lineRows)
        rows.append(&row);
    return rows;
}

// The count and the ids use the same two flags as changesFromHolder, so row i and line i of the
// change set are the same line.
template <typename Owner>
static void pointLineRows(QVector<ValLineGraphicsProxy>& lineRows, ValueLineHolder* holder, Owner* owner)
{
    lineRows.resize(holder->valLineCount(false, true));
    for (int i = 0; i < lineRows.size(); ++i)
        lineRows[i].setTo(owner, holder->lineIdFromIndex(i, false, true));
}

void KeyClusterGraphicsLineProxy::setTo(Animation* animation)
{
    if (!animation)
        return;
    setAddress(Address(animation, holderLine()));
    if (ValueLineHolder* holder = address->lineHolder())
        pointLineRows(lineRows, holder, animation);
}

void KeyClusterGraphicsLineProxy::setTo(Timeline* timeline)
{
    if (!timeline)
        return;
    setAddress(Address(timeline, holderLine()));
    if (ValueLineHolder* holder = address->lineHolder())
        pointLineRows(lineRows, holder, timeline);
}

KeyTimeChangeInstructionSet KeyClusterGraphicsLineProxy::changesFromHolder()
{
    KeyTimeChangeInstructionSet set;
    ValueLineHolder* holder = address->lineHolder();
    if (!holder)
        return set;
    const int count = holder->valLineCount(false, true);
    for (int i = 0; i < count; ++i) {
        // Appended even if the line turns out to be null, so that later lines keep their index in
        // the set.
        set.appendKeyChanges(QVector<QPair<int, int> >());
        if (const ValLine* line = holder->line(i, false, true))
            for (int k = 0; k < line->keyCount(); ++k)
                if (const ValKey* key = line->valKey(k))
                    set.appendKeyChange(i, key->time(), key->time());
    }
    return set;
}

KeyTimeChangeInstructionSet KeyClusterGraphicsLineProxy::childChanges()
{
    const QVector<QPair<int, int> > own = changes();
    // The holder lists every key; a line row with an item for each of its line's keys gives
    // their new times. Rows without items (folded, or never near the shown area) move nothing,
    // and a set that missed a key would drop it.
    KeyTimeChangeInstructionSet set = changesFromHolder();
    if (childrenExpanded()) {
        for (int i = 0; i < lineRows.size() && i < set.lineCount(); ++i) {
            const ValLineGraphicsProxy& row = lineRows.at(i);
            // Row and set are paired by position, which works only when both have the same number
            // of keys; the check on the old time then guards each pair.
            if (row.keyCount() == 0 || row.keyCount() != set.keyCount(i))
                continue;
            const QVector<QPair<int, int> > moved = row.changes();
            for (int k = 0; k < moved.size(); ++k)
                if (set.oldKeyTime(i, k) == moved.at(k).first)
                    set.setNewTime(i, k, moved.at(k).second);
        }
    }
    for (const QPair<int, int>& cluster : own) {
        if (cluster.first == cluster.second)
            continue;
        // Only a key still at its old time follows its cluster. With the cluster dragged from 100
        // to 150, a key at 100 goes to 150, but one already dragged to 120 in its own row stays at
        // 120.
        for (int line = 0; line < set.lineCount(); ++line)
            for (int k = 0; k < set.keyCount(line); ++k)
                if (set.oldKeyTime(line, k) == cluster.first && set.newKeyTime(line, k) == cluster.first)
                    set.setNewTime(line, k, cluster.second);
    }
    return set;
}

void KeyClusterGraphicsLineProxy::applyChanges()
{
    ValueLineHolder* holder = address->lineHolder();
    Animation* animation = address->animation();
    if (!holder || !animation)
        return;
    const KeyTimeChangeInstructionSet set = childChanges();
    // The owner passed on is the one the address names, but the length is the animation's in both
    // cases.
    if (Timeline* timeline = address->kind() == Address::TimelineLineKind ? address->timeline() : nullptr)
        holder->setLinesToMovedLinesCommand(set, animation->length(), timeline, false);
    else if (address->kind() == Address::AnimationLineKind)
        holder->setLinesToMovedLinesCommand(set, animation->length(), animation, false);
}

void KeyClusterGraphicsLineProxy::enactChangesCommand(bool passOn)
{
    applyChanges();
    TimelineGraphicsProxy::enactChangesCommand(passOn);
}

void KeyClusterGraphicsLineProxy::deleteSelectedItemsCommand()
{
    applyChanges();
    TimelineGraphicsProxy::deleteSelectedItemsCommand();
}

QPair<AddressWrapper, ValueLineHolder> KeyClusterGraphicsLineProxy::copyOfSelected(int length)
{
    ValueLineHolder* holder = address->lineHolder();
    if (!holder)
        return qMakePair(AddressWrapper(), ValueLineHolder());
    // One list per line row, in row order, so a list's position tells which line its times belong
    // to.
    QVector<QVector<int> > times;
    for (ValLineGraphicsProxy& row : lineRows)
        times.append(row.selectedTimes(false));
    return qMakePair(AddressWrapper(*address), holder->copyOfSpecified(times, length));
}
