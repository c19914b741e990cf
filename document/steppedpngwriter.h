#ifndef STEPPEDPNGWRITER_H
#define STEPPEDPNGWRITER_H

#include <QIODevice>
#include <QImage>

// Encodes a picture as an 8-bit RGBA PNG into a device, a row at a time. From a
// stepped worker's function it runs on a side thread, so the owner's loop goes
// on meanwhile, and stops at the next row once a checkpoint answers false;
// elsewhere it runs to the end.
class SteppedPngWriter
{
public:
    // True when the whole picture went into device; false when the encode
    // failed, the device took less than it was given, or the worker was stopped.
    // The device is written from the side thread: nothing else may use it meanwhile.
    static bool write(const QImage& image, QIODevice* device);
};

#endif
