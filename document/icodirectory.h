#ifndef ICODIRECTORY_H
#define ICODIRECTORY_H

#include <QSize>
#include <QString>

// The pictures of an icon or cursor file as their own headers give them.
// The directory's sizes cannot be trusted: one that says 256 x 256 may
// hold a PNG of 16384 x 16384, and the icon reader decodes what it holds.
class IcoDirectory
{
public:
    // The largest picture of the file, the bits a pixel its decoder takes
    // at most, and whether each picture is whole. False, with the reason in
    // why, for a file that is no icon or whose pictures cannot be read.
    static bool largest(const QString& path, QSize* size, int* bitsPerPixel, QString* why);
};

#endif
