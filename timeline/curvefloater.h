#ifndef CURVEFLOATER_H
#define CURVEFLOATER_H

#include <QDialog>
#include <QTimer>

#include "model/address.h"
#include "variables/linetimeid.h"

class Animation;
class MainlineKey;
class QGraphicsProxyWidget;
class Timeline;
class TimelineKey;
class TimelineKeyGraphicsProxy;
class TweenableKey;

// A small widget floating beside a key of the timeline that draws the key's
// easing curve; it stays visible for two seconds after it was renewed, then
// fades out over two more. A double click opens the curve editor (when the
// floater lives in a timeline view).
// The source key is kept by address and looked up whenever it is used, so an
// edit that replaces or frees the key never leaves it pointing at freed memory.
class CurveFloater : public QDialog
{
    Q_OBJECT
public:
    static constexpr int VISIBLE_MS = 2000;
    static constexpr int HIDDEN_MS = 4000;

    CurveFloater(QWidget* parent, QPoint pos);
    ~CurveFloater() override;

    void setKey(MainlineKey* key);
    void setKey(TimelineKey* key);
    void setKey(TweenableKey* key, LineTimeId id, Animation* animation, Timeline* timeline);
    // No source: invisible at once.
    void setKey();

    // The timeline view's floater (of the view the key item is shown in) set to a key and
    // shown beside its item; nothing without a key, an item or a floater.
    static void showBeside(MainlineKey* key, TimelineKeyGraphicsProxy* keyItem);
    static void showBeside(TimelineKey* key, TimelineKeyGraphicsProxy* keyItem);
    static void showBeside(TweenableKey* key, LineTimeId lineAndTime, Animation* animation, Timeline* timeline,
                           TimelineKeyGraphicsProxy* keyItem);

    // The sources as they stand now; null when gone.
    MainlineKey* mainlineKey();
    TimelineKey* timelineKey();
    TweenableKey* tweenableKey();
    bool hasSource();
    double opacity() const;

    QGraphicsProxyWidget* hostProxy = nullptr;
    LineTimeId lineTimeId;
    QTimer fadeTimer;
    TimelineKeyGraphicsProxy* ownerItem = nullptr;
    // The key item the source was last shown beside; an applied curve goes to it.
    TimelineKeyGraphicsProxy* sourceItem = nullptr;
    int elapsedMs = HIDDEN_MS;

signals:
    // A double click while clearly visible: the curve editor for the source.
    void curveEditorRequested();

public slots:
    void on_fadeTimer_timeout();
    // Runs the fade timer again after it stopped at the end of a fade.
    void wakeFade();
    // The curve editor for the source, modally, as a child of the timeline view.
    void openCurveEditor();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void clearSources();
    void addElapsed(qint64 ms);

    AddressWrapper mainlineKeyAddress;
    AddressWrapper timelineKeyAddress;
    // The variable key's line owner: an animation or a timeline.
    AddressWrapper lineOwnerAddress;
    bool lineOfTimeline = false;
    qint64 lastStepMs = 0;
};

#endif
