/*
 * Lets a long read be stopped from its own loops through a checkpoint held per thread, so a read
 * on one thread never meets another's.
 */
#include "document/readcheckpoint.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace {

thread_local ReadCheckpoint* currentCheckpoint = nullptr;

}

ReadCheckpoint* ReadCheckpoint::current()
{
    return currentCheckpoint;
}

void ReadCheckpoint::setCurrent(ReadCheckpoint* checkpoint)
{
    currentCheckpoint = checkpoint;
}

bool ReadCheckpoint::goOn(qint64 line)
{
    return !currentCheckpoint || currentCheckpoint->pass(line);
}

void ReadCheckpoint::reached(QXmlStreamReader* reader)
{
    // An error already raised is kept: raiseError would replace its text, and loops over the
    // reader are ending anyway.
    if (!currentCheckpoint || !reader || reader->hasError())
        return;
    if (!currentCheckpoint->pass(reader->lineNumber()))
        reader->raiseError(stoppedText());
}

QString ReadCheckpoint::stoppedText()
{
    return QCoreApplication::translate("ReadCheckpoint", "The read was stopped.");
}
