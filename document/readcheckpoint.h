#ifndef READCHECKPOINT_H
#define READCHECKPOINT_H

#include <QString>

class QXmlStreamReader;

// A point between the elements of a long read where whoever runs the read may
// take the thread back for a while, or stop the read. A read installs one for
// its thread; the readers' loops pass it between elements. With none installed
// (every read but a project's open) passing costs a check.
class ReadCheckpoint
{
public:
    virtual ~ReadCheckpoint() = default;

    // Passed on the reading thread with the line reached; false stops the read.
    virtual bool pass(qint64 line) = 0;

    // The checkpoint of the read on this thread, null when there is none.
    static ReadCheckpoint* current();
    static void setCurrent(ReadCheckpoint* checkpoint);

    // Passes the current checkpoint, if any: false once the read is to stop.
    static bool goOn(qint64 line = -1);
    // The same for an XML read: a stop ends the reader with an error, so that
    // every loop over it ends at once.
    static void reached(QXmlStreamReader* reader);
    // Why a read that a checkpoint stopped failed.
    static QString stoppedText();
};

#endif
