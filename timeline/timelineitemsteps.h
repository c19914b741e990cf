#ifndef TIMELINEITEMSTEPS_H
#define TIMELINEITEMSTEPS_H

#include <QtGlobal>

// How often the timeline's scenes worked on one item at a time, all views together: a key item
// looked at for its place (by a paint or a look-up under a point), a row's item taken out of its
// scene on its own. A measure of work that does not depend on the machine, for telling how the
// views' work grows with the rows.
class TimelineItemSteps
{
public:
    static void addKeyLookedAt();
    static qint64 keysLookedAt();
    static void addItemTakenOut();
    static qint64 itemsTakenOut();
};

#endif
