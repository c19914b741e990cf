/*
 * Asks the flag before each read, then leaves copying to QBuffer.
 */
#include "document/pictures/cancellablebuffer.h"

qint64 CancellableBuffer::readData(char* data, qint64 length)
{
    if (cancelled && cancelled->load())
        return -1;
    return QBuffer::readData(data, length);
}
