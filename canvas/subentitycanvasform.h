#ifndef SUBENTITYCANVASFORM_H
#define SUBENTITYCANVASFORM_H

#include <QFont>
#include <QWidget>

#include "model/address.h"
#include "model/entityinfo.h"

#include "ui_subentitycanvasform.h"

class Animation;
class Entity;
class EntityInstance;
class ObjectGraphicsProxy;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QTimer;

// The right-button form over a sub-entity on the canvas: while the button is
// held, its animation box previews the hovered animation and its time bar
// scrubs the time ratio (or the speed); the release keys the change as one
// undo step. Polls the pointer, so it follows it over the open list too.
class SubEntityCanvasForm : public QWidget, public Ui::SubEntityCanvasForm
{
    Q_OBJECT
public:
    explicit SubEntityCanvasForm(QWidget* parent = nullptr);

    // Builds a form in the scene, hidden, above everything.
    static SubEntityCanvasForm* embed(QGraphicsScene* scene);

    // The speed range the time bar spans.
    static const double LowerSpeedLimit;
    static const double UpperSpeedLimit;
    // Where x lies along a bar from left over width, as a fraction; 0 for no width.
    static double scrubFraction(double x, double left, double width);
    // The entity's animations a sub-entity shown in host may play: none that
    // plays, directly or through sub-entities, what host or its hosts play.
    static QStringList offeredAnimations(Entity* entity, EntityInstance* host);

    void setTarget(EntityInstance* instance, ObjectGraphicsProxy* proxy);
    void setTarget();
    void setControlMethod(EntityInfo::RatioControlMethod method);
    bool isUsingAbsoluteTime() const;
    bool isUsingSpeed() const;
    bool isUsingOutside() const;
    double significantT() const;
    QGraphicsScene* scene() const;
    // The target while it lives.
    ObjectGraphicsProxy* target() const;

    QGraphicsProxyWidget* proxyWidget = nullptr;
    QString currentAnimationName;
    QString openingAnimationName;
    double openingTimeRatio = 0.0;
    double timeRatio = 0.0;
    QTimer* timer = nullptr;
    EntityInfo::RatioControlMethod openingControlMethod = EntityInfo::AbsoluteTime;
    EntityInfo::RatioControlMethod controlMethod = EntityInfo::AbsoluteTime;
    double speedRatio = 0.0;
    double openingSpeedRatio = 0.0;
    QFont underlinedFont;
    QFont plainFont;

public slots:
    void on_animHovered(const QString& hoveredString);
    void performClosingActions();
    void _on_timer_timeout();
    void set_preview_speedRatio(double newSpeed);

private:
    // The sub-entity's own instance, looked up again each time: it can be
    // rebuilt while the form is open.
    EntityInstance* targetInstance() const;

    // Follows the target item and forgets it when the item is deleted.
    Address targetAddress;
};

#endif
