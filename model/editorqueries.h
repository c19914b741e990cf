#ifndef EDITORQUERIES_H
#define EDITORQUERIES_H

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "model/installable.h"

class Animation;
class BakeTurns;
class DisplayInfo;
class Entity;
class File;
class JsonStreamWriter;
class KelxData;
class ObjectRef;
class QAction;
class QObject;
class QXmlStreamWriter;
class Timeline;

// What the data floors ask of the editor: the open document, the canvas and what
// it shows, and the few things only the canvas can do (pose a time, bake frames).
// Every answer is in the data floors' own types. The editor installs its answers
// at start-up; until it does, every call answers null or a neutral value and
// changes nothing.
class EditorQueries : public Installable<EditorQueries>
{
public:
    virtual ~EditorQueries();

    // The window.
    virtual KelxData* document() { return nullptr; }
    virtual bool isPlaying() { return false; }
    virtual int timelineViewXFromTime(int) { return -1; }
    virtual QAction* windowAction(const QString&) { return nullptr; }
    // The palette's tool for Alt + click.
    virtual bool boneEquipped() { return false; }
    virtual bool boxEquipped() { return false; }
    virtual bool pointEquipped() { return false; }

    // The canvas, as a handle only compared and passed on; null without one.
    virtual QObject* canvas() { return nullptr; }
    // The canvas's current entity instance.
    virtual bool hasMainInstance() { return false; }
    virtual Entity* currentMainEntity() { return nullptr; }
    virtual Animation* mainInstanceAnimation() { return nullptr; }
    // Sets the current instance to the animation, which rebuilds its items.
    virtual void setMainInstanceAnimation(Animation*) {}
    virtual int mainCurrentTime() { return 0; }
    // Poses the current instance at the time.
    virtual void setCurrentTime(int /*time*/, bool /*refreshTimelines*/) {}
    // The image files the current instance's sprites show, after character-map redirection.
    virtual QVector<File*> shownSpriteFiles() { return {}; }

    // What the canvas shows of the model.
    virtual bool isRefSelected(const ObjectRef*) { return false; }
    virtual bool isTimelineSelected(Timeline*) { return false; }
    // True, with the bone (null for none), while a drag on the canvas gives the reference another parent.
    virtual bool parentOverride(const ObjectRef*, ObjectRef**) { return false; }
    // The transform a shown object's item has; false when it is not shown.
    virtual bool shownInfo(const ObjectRef*, DisplayInfo*) { return false; }

    // Baking: the frames of the animation the current instance shows, written by
    // the canvas (object ids: the baked entity's object list; depth: the elements
    // open around the frames), each frame posed through the turns when given.
    // False when the turns stopped the walk.
    virtual bool writeBakedFrames(QXmlStreamWriter*, QVector<int>*, BakeTurns*, int /*depth*/) { return true; }
    virtual bool writeBakedJsonFrames(JsonStreamWriter*, QVector<int>*, BakeTurns*) { return true; }
};

extern template class Installable<EditorQueries>;

#endif
