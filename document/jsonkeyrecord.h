#ifndef JSONKEYRECORD_H
#define JSONKEYRECORD_H

#include <QVariant>

// One element of a timeline's "key" array, holding the members the key reader
// takes, each as Json::toVariant gives it: invalid when absent or null.
struct JsonKeyRecord
{
    // The members of an "object" or "bone" record.
    enum Field {
        Folder,
        File,
        X,
        Y,
        ScaleX,
        ScaleY,
        Angle,
        Red,
        Green,
        Blue,
        PivotX,
        PivotY,
        EntityNumber,
        AnimationNumber,
        TimeRatio,
        Trigger,
        Volume,
        Panning,
        Alpha,
        FieldCount
    };
    // The field a member name stands for; -1 for any other name.
    static int field(const char* name, int length);

    struct Fields
    {
        // The value was an object with at least one member.
        bool given = false;
        QVariant values[FieldCount];
        void clear();
    };

    QVariant time;
    QVariant curveType;
    QVariant controls[4];
    Fields object;
    Fields bone;

    void clear();
};

#endif
