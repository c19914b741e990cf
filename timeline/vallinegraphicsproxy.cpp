#include "timeline/vallinegraphicsproxy.h"

ValLineGraphicsProxy::~ValLineGraphicsProxy() = default;
QString ValLineGraphicsProxy::label() { return QString(); }
void ValLineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy*) {}
void ValLineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy*, QPointF) {}
void ValLineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy*, TweenInfo) {}
TweenInfo ValLineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy*) { return TweenInfo(); }
void ValLineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy*) {}
QVector<int> ValLineGraphicsProxy::keyTimes() { return {}; }
QVector<TimelineGraphicsProxy*> ValLineGraphicsProxy::childTimelines() { return {}; }
QColor ValLineGraphicsProxy::color() { return QColor(90, 90, 90); }
bool ValLineGraphicsProxy::showCheckBox() { return false; }
void ValLineGraphicsProxy::setTo(Animation*, LineId) {}
void ValLineGraphicsProxy::setTo(Timeline*, LineId) {}
ValLine* ValLineGraphicsProxy::valLine() { return nullptr; }
ValKey* ValLineGraphicsProxy::valKeyFromProx(TimelineKeyGraphicsProxy*) { return nullptr; }
bool ValLineGraphicsProxy::hasCurves() { return false; }
