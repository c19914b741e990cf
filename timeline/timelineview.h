#ifndef TIMELINEVIEW_H
#define TIMELINEVIEW_H

#include <QBrush>
#include <QGraphicsView>
#include <QPair>
#include <QPen>
#include <QString>
#include <QVector>

#include "model/tweeninfo.h"
#include "timeline/animmainlinegraphicsproxy.h"

class Animation;
class AnimMainlineGraphicsProxy;
class CurveFloater;
class EntityInstance;
class KelvaneCanvasScene;
class KelxData;
class MainlineKey;
class MainlineView;
class Timeline;
class TimelineDockWidget;
class TimelineGraphicsProxy;
class TimelineHandle;
class TimelineKeyGraphicsProxy;
class TimelineLabelView;
class TimelineRowAccess;
class QResizeEvent;
class ValueLineHolder;
class QGraphicsProxyWidget;
class QTimer;

// The timeline editor's rows of keys, under the ruler and beside the names column.
class TimelineView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit TimelineView(QWidget* parent = nullptr);
    ~TimelineView() override;

    // The row tree behind the keys.
    TimelineRowAccess* rowAccess() const;

    Animation* animation() const;
    EntityInstance* entityInstance() const;
    KelvaneCanvasScene* canvasScene() const;
    KelxData* kelxData() const;
    TimelineDockWidget* dockWidget() const;
    bool isPlaying() const;
    bool snappingEnabled() const;
    double snapSize() const;

    double xFromTime(int t) const;
    int timeFromX(double x) const;
    int handleTime() const;
    void setZoomFactor(double f);
    // The zoom at which the length fills the viewport less 10 pixels.
    double fitZoom(int length) const;
    double zoomFactor() const { return zoom; }

    void setEntityInstance(EntityInstance* inst);
    // refreshToEntityInstance in slices of a few milliseconds, for a caller that runs them
    // from its loop: begin, then call refreshStep until it answers false; with thenResetZoom
    // it ends as setEntityInstance does. A whole refresh meanwhile takes the slices' place.
    void beginRefreshInSlices(bool thenResetZoom);
    bool refreshStep();
    // Forgets a refresh in slices, whose rows are going.
    void dropSteppedRefresh();
    // Takes every row's items away at once, in both views; the rows forget them. The time
    // handle and the curve floater stay. The keys go in slices from the loop, in a scene of
    // their own.
    void dropRowItems();
    // The view, the ruler and the names column painted on the loop's next turn, with whatever
    // else changed meanwhile.
    void updateViews();
    void setWindowTitle();
    void refreshCanvasThread(bool force);
    // Whether a row whose top is at the scene y gets its key items when laid out: the
    // mainline's row always, the others near the shown area only.
    bool keyItemsWanted(int rowTop) const;
    // The wheel as the rows take it (the ruler hands its wheel events on).
    void handleWheel(QWheelEvent* event);

    TimelineHandle* handle() const { return timeHandle; }
    void hideCurveFloater();

    // The timeline of the row under a scene y.
    Timeline* timelineFromY(int y);
    Timeline* timelineFromRow(int row);

    // Key commands.
    void truncateAnimationLength(int newLength);
    void setSelectedKeysToCurve(TweenInfo curve);
    // Pastes the clipboard at the time cursor under the armed paste options.
    void pasteKeys();

    AnimMainlineGraphicsProxy rootRow;
    QGraphicsProxyWidget* curveFloaterItem = nullptr;
    CurveFloater* curveFloater = nullptr;
    MainlineView* mainlineView = nullptr;
    TimelineLabelView* labelView = nullptr;

    QString lastHoveredTimelineName;
    QPen keyPen;
    QPen cursorKeyPen;
    QBrush keyBrush;
    QBrush cursorKeyBrush;
    QBrush selectedKeyBrush;
    QBrush selectedCursorKeyBrush;
    TimelineKeyGraphicsProxy* pressedKeyItem = nullptr;
    bool keysDragged = false;
    QString hoveredObjectName;
    TimelineKeyGraphicsProxy* menuKeyItem = nullptr;
    bool showSprites = true;
    bool showBones = true;
    bool showSkins = true;
    bool showPoints = true;
    bool showBoxes = true;
    bool showSounds = true;
    bool showEvents = true;
    bool showSubEntities = true;
    bool showSelectedOnly = false;
    TweenInfo copiedTween;

public slots:
    void refreshToEntityInstance(EntityInstance* inst = nullptr, bool cleanKeys = false);
    void refresh();
    void setHandleToTime();
    void refreshCanvas();
    void toggleShowSprites();
    void toggleShowBones();
    void toggleShowSkins();
    void toggleShowPoints();
    void toggleShowBoxes();
    void toggleShowSubEntities();
    void toggleShowSounds();
    void toggleShowEvents();
    void toggleShowSelected();
    void initHover(QString name);
    void stopHover();
    void selectAll();
    void createUndosFromSelectedItems();
    void deleteSelectedItems();
    void copyKeys(bool fromCanvas);
    void setKeyToInstant();
    void setKeyToLinear();
    void setKeyToCopiedTweenInfo();
    void setCopyTweenInfo();
    void openCustomTweenEditor();
    void openSoundProperties();
    void openLipSyncProperties();
    void popupAnimationProperties();

signals:
    void hovered(QString name);
    void refreshedZOrder(MainlineKey* key);

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The refresh's parts, before the rows are built, once they are built, and once they are laid out.
    Animation* beginRefresh(EntityInstance* inst);
    int fitSceneToRows(int length);
    void endRefresh(int totalHeight);
    // This view, the ruler and the names column.
    QVector<QAbstractScrollArea*> shownViews();
    void holdPaints(bool hold);
    void startSteppedLayout();
    // The refresh a new size needs.
    void refreshToSize();
    // Refits the zoom to the size: whether the rows' layout still holds for it.
    bool fitsLayout();
    void resetSteps();
    // The scenes document clears took the rows' items away in, deleted in slices from the loop:
    // its keys one by one from the highest address down, each then at the end of the scene's
    // index, which keeps its items by address; the rest with the scene.
    void retireScene(QGraphicsScene* old);
    void retireStep();
    void finishRetiring();
    void poseAt(int time);
    // Makes the key items of the rows that came near the shown area.
    void makeKeyItemsInView();
    // The scene span, top to bottom, whose rows get their key items.
    QPair<int, int> keyItemSpan() const;
    // A copy of the lines without their keys later than the length; true when any went.
    static bool truncatedLines(const ValueLineHolder& lines, int newLength, ValueLineHolder* truncated);
    TimelineRowAccess* rows = nullptr;
    Animation* shownAnimation = nullptr;
    TimelineKeyGraphicsProxy* keyItemAt(const QPoint& viewPos) const;

    // A refresh in slices: where it is, and what it has still to do.
    enum SteppedStage { NotStepping, SteppingRows, SteppingLayout };
    static constexpr int STEP_MILLISECONDS = 8;
    static constexpr int ROWS_PER_CHECK = 8;
    SteppedStage stepStage = NotStepping;
    QVector<TimelineGraphicsProxy*> stepChildren;
    int stepNext = 0;
    int stepChildTop = 0;
    int stepTotalHeight = 0;
    bool stepResized = false;
    bool stepResetZoom = false;

    // What the rows were last laid out for.
    double laidOutZoom = 0.0;
    int laidOutLabelWidth = 0;

    QVector<QGraphicsScene*> retiringScenes;
    QVector<QGraphicsItem*> retiringKeys;
    QTimer* retireTimer = nullptr;

    bool canvasRefreshBusy = false;
    double zoom = 1.0;
    TimelineHandle* timeHandle = nullptr;
};

#endif
