#include "timeline/curvefloater.h"

#include <QGraphicsProxyWidget>

CurveFloater::CurveFloater(QWidget* parent, QPoint pos) : QDialog(parent)
{
    Q_UNUSED(pos);
}
CurveFloater::~CurveFloater() = default;
void CurveFloater::setKey(MainlineKey*) {}
void CurveFloater::setKey(TimelineKey*) {}
void CurveFloater::setKey(TweenableKey*, LineTimeId, Animation*, Timeline*) {}
void CurveFloater::setKey() {}
MainlineKey* CurveFloater::mainlineKey() { return nullptr; }
TimelineKey* CurveFloater::timelineKey() { return nullptr; }
TweenableKey* CurveFloater::tweenableKey() { return nullptr; }
bool CurveFloater::hasSource() { return false; }
double CurveFloater::opacity() const { return hostProxy ? hostProxy->opacity() : 0.0; }
void CurveFloater::on_fadeTimer_timeout() {}
void CurveFloater::mouseDoubleClickEvent(QMouseEvent* event) { QDialog::mouseDoubleClickEvent(event); }
void CurveFloater::mouseMoveEvent(QMouseEvent* event) { QDialog::mouseMoveEvent(event); }
void CurveFloater::paintEvent(QPaintEvent*) {}
void CurveFloater::clearSources() {}
void CurveFloater::addElapsed(qint64) {}
