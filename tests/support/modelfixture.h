#ifndef MODELFIXTURE_H
#define MODELFIXTURE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "document/kelxdata.h"
#include "model/displayinfo.h"
#include "model/objecttype.h"

class Animation;
class Entity;
class MainlineKey;
class Object;
class ObjectRef;
class QUndoStack;
class Timeline;
class TimelineKey;

// A document holding one entity with one animation (no mainline key yet).
// The helpers add objects, mainline keys, references and timeline keys the
// way the editor does; everything is owned by the document.
struct ModelFixture
{
    explicit ModelFixture(QUndoStack* undoStack = nullptr, int length = 1000, bool looping = false);

    // Appended with a new id.
    Object* addObject(const QString& name, ObjectType type);
    // Appended with a new id and sorted in.
    MainlineKey* addMainlineKey(int time);
    // The object's timeline in the animation, made on first use.
    Timeline* timelineOf(Object* object);
    // A reference of the object's timeline in the key, under parentBone (root when null).
    ObjectRef* addRef(MainlineKey* key, Object* object, Object* parentBone = nullptr);
    // A key sorted into the object's timeline, linked to the mainline key at its time if any.
    TimelineKey* addKey(Object* object, int time, const DisplayInfo& info = DisplayInfo());
    // count bones "b0", "b1", ..., each the child of the one before, keyed at time 0 with info.
    void addBoneChain(MainlineKey* key, int count, const DisplayInfo& info = DisplayInfo());
    // The document as its JSON project file says it.
    QByteArray saved();

    KelxData document;
    Entity* entity = nullptr;
    Animation* animation = nullptr;
};

// The texts of the stack's top-level steps, oldest first.
QStringList undoTexts(const QUndoStack& stack);

// x, y, angle and scales; the rest at the defaults.
DisplayInfo transform(double x, double y, double angle = 0.0, double scaleX = 1.0, double scaleY = 1.0);

// Position, angle and scales within 1e-9 (angles compared modulo 360).
bool sameTransform(const DisplayInfo& a, const DisplayInfo& b);
QString describe(const DisplayInfo& info);

#define COMPARE_TRANSFORM(actual, expected)                                                                  \
    do {                                                                                                     \
        const DisplayInfo actualInfo_ = (actual);                                                            \
        const DisplayInfo expectedInfo_ = (expected);                                                        \
        if (!sameTransform(actualInfo_, expectedInfo_))                                                      \
            QFAIL(qPrintable(QStringLiteral("got ") + describe(actualInfo_) + QStringLiteral(", expected ") \
                             + describe(expectedInfo_)));                                                     \
    } while (false)

#endif
