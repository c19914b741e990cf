#ifndef LOOKUPSTEPS_H
#define LOOKUPSTEPS_H

#include <QtGlobal>

// How many entries the document's look-ups have visited, all threads together:
// one for an indexed look-up, one per entry a scan walks. A measure of work that
// does not depend on the machine, for telling how a read grows with its project.
class LookupSteps
{
public:
    static void add(qint64 steps);
    static qint64 total();
};

#endif
