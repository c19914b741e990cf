#ifndef PNGCHUNKCHECK_H
#define PNGCHUNKCHECK_H

#include <QString>

// The PNG decoder sets aside, and clears, the whole length a chunk claims
// before it reads the chunk: a file of a few bytes that claims a gigabyte
// costs a gigabyte and seconds at each read. This walks the chunk headers
// only, before anything is decoded.
class PngChunkCheck
{
public:
    // False, with a warning on stderr unless report is false, for a PNG
    // file of which a chunk other than image data claims more bytes than the
    // file holds, or more than the format allows. True for any other file:
    // image data cut short is read as far as it goes, and what is no PNG is
    // left to its reader, as is what ImageLimits refuses unopened (a pipe, a
    // device, a file over its size).
    static bool lengthsFit(const QString& path, bool report = true);
};

#endif
