#ifndef EDITORHOOKS_H
#define EDITORHOOKS_H

#include <QMap>
#include <QPolygonF>
#include <QString>
#include <QVariant>
#include <QVector>

#include "variables/linetimeid.h"

class Animation;
class Copy;
class DisplayInfo;
class ObjectRef;
class QGraphicsItem;
class Entity;
class EntityInstance;
class File;
class KelvaneCanvasScene;
class KelvaneModelItem;
class KelxData;
class MainlineKey;
class ObjectGraphicsProxy;
class OnionSkinEntityInstance;
class QAction;
class QProgressDialog;
class QXmlStreamWriter;
class SubEntityInstance;
class Timeline;
class TimelineKey;
class TimelineKeyGraphicsProxy;
class TimelineView;
class TweenableKey;
class TwoLevelProgress;

// What the data floors ask of the editor: the scene, the window, the palette's
// tools, progress and the status bar. The editor installs its answers at start-up;
// until it does, every call answers null or a neutral value and changes nothing.
class EditorHooks
{
public:
    virtual ~EditorHooks();

    // The installed hooks, or the neutral ones while none are installed.
    static EditorHooks& current();
    // Installs hooks, which the caller keeps alive; null goes back to the neutral ones.
    static void install(EditorHooks* hooks);
    static bool isInstalled();

    // The window.
    virtual KelxData* document() { return nullptr; }
    virtual TimelineView* timelineView() { return nullptr; }
    virtual bool isPlaying() { return false; }
    virtual int timeFromTimelineViewX(int) { return -1; }
    virtual int timelineViewXFromTime(int) { return -1; }
    virtual void setCurveFloaterTo(MainlineKey*, TimelineKeyGraphicsProxy*) {}
    virtual void setCurveFloaterTo(TimelineKey*, TimelineKeyGraphicsProxy*) {}
    virtual void setCurveFloaterTo(TweenableKey*, LineTimeId, Animation*, Timeline*, TimelineKeyGraphicsProxy*) {}
    // Timeline rows: the view's row tree drops its items and starts again (a document clear).
    virtual void resetTimelineRows() {}
    virtual QAction* windowAction(const QString&) { return nullptr; }
    // Canvas context menus: runs a slot of the main window by name; false without a window.
    virtual bool invokeWindowSlot(const char*) { return false; }
    virtual QProgressDialog* progressDialog() { return nullptr; }
    virtual void setProgressDialog(QProgressDialog*) {}
    // A two-level progress dialog over the main window, not shown yet and
    // owned by the caller; null without a widget application.
    virtual TwoLevelProgress* createTwoLevelProgress(const QString&, const QString&, int) { return nullptr; }
    virtual void showStatusMessage(const QString&, int) {}
    virtual void addRecentFile(const QString&) {}
    virtual QString currentStatusMessage() { return QString(); }

    // The palette's tool for Alt + click.
    virtual bool boneEquipped() { return false; }
    virtual bool boxEquipped() { return false; }
    virtual bool pointEquipped() { return false; }

    // The scene and its current entity instance.
    virtual EntityInstance* mainInstance() { return nullptr; }
    virtual Entity* currentMainEntity() { return nullptr; }
    virtual int mainCurrentTime() { return 0; }
    virtual void setCurrentTime(int, bool) {}
    virtual void refreshScene(bool /*refreshTransformBox*/, bool /*chooseAnimation*/, bool /*reloadImages*/, bool /*quiet*/) {}
    virtual void refreshObjectForm() {}
    // Re-poses the current instance's item of this timeline.
    virtual void refreshTimelineItem(Timeline*) {}
    // Sets the current instance to its own animation again, which rebuilds its items.
    virtual void resetMainInstanceAnimation() {}
    // The scene drops every instance and its items, when it shows this document.
    virtual void clearEntityInstances(KelxData*) {}
    // Points the instances' items at their timelines' present rows.
    virtual void reindexTimelineItems() {}
    // When the current instance shows the animation: gives its last timeline an item
    // (sound timelines have none) and poses it.
    virtual void addLastTimelineItem(Animation*) {}
    // Around deleting a timeline: its item goes first, the unclaimed items after.
    virtual void removeTimelineItem(Animation*, Timeline*) {}
    virtual void sweepUnusedItems() {}
    // Deletes a timeline of the animation; when the current instance shows it, its item
    // goes first and the scene's unclaimed items are swept after.
    void deleteTimelineWithItem(Animation* animation, Timeline* timeline);
    // The image files the current instance's sprites show, after character-map redirection.
    virtual QVector<File*> shownSpriteFiles() { return {}; }

    // Canvas items in the model's item tree: the editor's own types, and their use.
    virtual EntityInstance* entityInstanceOf(const KelvaneModelItem*, bool) { return nullptr; }
    virtual OnionSkinEntityInstance* onionSkinEntityInstanceOf(const KelvaneModelItem*) { return nullptr; }
    virtual SubEntityInstance* subEntityInstanceOf(const KelvaneModelItem*) { return nullptr; }
    virtual ObjectGraphicsProxy* graphicsProxyOf(const KelvaneModelItem*) { return nullptr; }
    virtual KelvaneModelItem* modelItemOf(EntityInstance*) { return nullptr; }
    virtual ObjectGraphicsProxy* proxyFromObjectId(EntityInstance*, int) { return nullptr; }
    virtual void refreshItem(ObjectGraphicsProxy*) {}
    virtual ObjectGraphicsProxy* objectIdProxy(int) { return nullptr; }
    // What the canvas shows of the model.
    virtual bool isRefSelected(const ObjectRef*) { return false; }
    virtual bool isTimelineSelected(Timeline*) { return false; }
    // True, with the bone (null for none), while a drag on the canvas gives the reference another parent.
    virtual bool parentOverride(const ObjectRef*, ObjectRef**) { return false; }
    // The transform a shown object's item has; false when it is not shown.
    virtual bool shownInfo(const ObjectRef*, DisplayInfo*) { return false; }
    // The item's corners in its parent bone's coordinates (in the scene's without one).
    virtual QPolygonF cornersInParentBone(ObjectGraphicsProxy*) { return QPolygonF(); }
    virtual QGraphicsItem* graphicsItem(ObjectGraphicsProxy*) { return nullptr; }
    virtual double itemAlpha(const QGraphicsItem* item);
    virtual void applyToItem(const DisplayInfo&, ObjectGraphicsProxy&, double) {}
    // The clipboard document takes what the canvas shows.
    virtual void appendSceneAsMainlineKey(Copy*, int) {}
    virtual void copySceneKeys(Copy*, const QVector<MainlineKey*>&, const QVector<TimelineKey*>&) {}
    // A scene of a document: posed again and its transform box put back around the selection.
    virtual void refreshSceneAndTransformBox(KelvaneCanvasScene*) {}
    virtual void emitRefreshAll(KelvaneCanvasScene*) {}

    // Baking: the animation the main instance shows, switched, and its frames
    // written by the scene (object ids: the baked entity's object list; depth:
    // the elements open around the frames).
    virtual Animation* mainInstanceAnimation() { return nullptr; }
    virtual void setMainInstanceAnimation(Animation*) {}
    virtual void writeBakedFrames(QXmlStreamWriter*, QVector<int>*, TwoLevelProgress*, int) {}
    virtual void writeBakedJsonFrames(QMap<QString, QVariant>*, QVector<int>*, TwoLevelProgress*) {}
};

#endif
