#include "timeline/keyclustergraphicslineproxy.h"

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
QString KeyClusterGraphicsLineProxy::label() { return QStringLiteral("meta data"); }
void KeyClusterGraphicsLineProxy::enactChangesCommand(bool passOn) { TimelineGraphicsProxy::enactChangesCommand(passOn); }
KeyTimeChangeInstructionSet KeyClusterGraphicsLineProxy::childChanges() { return KeyTimeChangeInstructionSet(); }
void KeyClusterGraphicsLineProxy::deleteSelectedItemsCommand() {}
QVector<int> KeyClusterGraphicsLineProxy::keyTimes() { return {}; }
QVector<TimelineGraphicsProxy*> KeyClusterGraphicsLineProxy::childTimelines() { return {}; }
QColor KeyClusterGraphicsLineProxy::color() { return QColor(75, 75, 75); }
void KeyClusterGraphicsLineProxy::setTo(Animation*) {}
void KeyClusterGraphicsLineProxy::setTo(Timeline*) {}
QPair<AddressWrapper, ValueLineHolder> KeyClusterGraphicsLineProxy::copyOfSelected(int)
{
    return qMakePair(AddressWrapper(), ValueLineHolder());
}
KeyTimeChangeInstructionSet KeyClusterGraphicsLineProxy::changesFromHolder() { return KeyTimeChangeInstructionSet(); }
void KeyClusterGraphicsLineProxy::applyChanges() {}
