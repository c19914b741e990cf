#ifndef SCENECOPY_H
#define SCENECOPY_H

#include <QVector>

class Copy;
class MainlineKey;
class TimelineKey;

// Fills the clipboard document from what the canvas shows: the pose at the
// current time, and the keys picked in the timeline with the poses they need.
class SceneCopy
{
public:
    // mode 0 marks every reference copied, 1 the selected ones, 2 those with a key at the pose's time.
    static void appendSceneAsMainlineKey(Copy* copy, int mode);
    static void copyKeys(Copy* copy, const QVector<MainlineKey*>& mainlineKeys, const QVector<TimelineKey*>& timelineKeys);
};

#endif
