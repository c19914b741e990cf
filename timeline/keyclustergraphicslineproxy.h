#ifndef KEYCLUSTERGRAPHICSLINEPROXY_H
#define KEYCLUSTERGRAPHICSLINEPROXY_H

#include "timeline/timelinegraphicsproxy.h"
#include "timeline/vallinegraphicsproxy.h"
#include "variables/valuelineholder.h"

class Animation;

// The "meta data" row of one value-line holder (an animation's or an object
// timeline's): one key per keyed time, one child row per line, and the code
// that turns key drags and deletions on them into one rewrite of the holder.
class KeyClusterGraphicsLineProxy : public TimelineGraphicsProxy
{
public:
    KeyClusterGraphicsLineProxy() = default;
    KeyClusterGraphicsLineProxy(const KeyClusterGraphicsLineProxy& other);
    KeyClusterGraphicsLineProxy& operator=(const KeyClusterGraphicsLineProxy& other);
    ~KeyClusterGraphicsLineProxy() override;

    QString label() override;
    void enactChangesCommand(bool passOn) override;
    KeyTimeChangeInstructionSet childChanges() override;
    void deleteSelectedItemsCommand() override;
    QVector<int> keyTimes() override;
    QVector<TimelineGraphicsProxy*> childTimelines() override;
    QColor color() override;

    void setTo(Animation* animation);
    void setTo(Timeline* timeline);
    QPair<AddressWrapper, ValueLineHolder> copyOfSelected(int length);

private:
    // Every key of every line, unmoved; for a collapsed row, whose line rows have no key items.
    KeyTimeChangeInstructionSet changesFromHolder();
    void applyChanges();

    QVector<ValLineGraphicsProxy> lineRows;
};

#endif
