#ifndef SCENECOPY_H
#define SCENECOPY_H

#include <QPair>
#include <QVector>

class AddressWrapper;
class Copy;
class KelxData;
class MainlineKey;
class TimelineKey;
class ValueLineHolder;

// Fills the clipboard document from what the canvas shows: the pose at the
// current time, and the keys picked in the timeline with the poses they need.
class SceneCopy
{
public:
    // The canvas pose into the clipboard: every reference, or with selectedOnly the
    // selected ones, marked copied.
    static void copySceneFrame(Copy* copy, bool selectedOnly);
    // The keys and value lines into the document's clipboard; nothing without one.
    static void copyKeys(KelxData* document, const QVector<MainlineKey*>& mainlineKeys,
                         const QVector<TimelineKey*>& timelineKeys,
                         const QVector<QPair<AddressWrapper, ValueLineHolder>>& valueLines);

private:
    // mode 0 marks every reference copied, 1 the selected ones, 2 those with a key at the pose's time.
    static void appendSceneAsMainlineKey(Copy* copy, int mode);
    static void copyKeys(Copy* copy, const QVector<MainlineKey*>& mainlineKeys, const QVector<TimelineKey*>& timelineKeys);
};

#endif
