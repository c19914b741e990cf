#ifndef ICODIRECTORY_H
#define ICODIRECTORY_H

#include <QSize>
#include <QString>

#include "document/pictures/pngchunkcheck.h"

class FileWindow;

// The pictures of an icon or cursor file as their own headers give them.
// The directory's sizes cannot be trusted: one that says 256 x 256 may
// hold a PNG of 16384 x 16384, and the icon reader decodes what it holds.
// Entries that share a picture have it judged once.
class IcoDirectory
{
public:
    // The most pictures a directory may list.
    static constexpr int MaxEntries = 256;

    // The icon that starts the file: the size the icon reader decodes (its
    // first picture) and the bytes the largest of its pictures takes
    // decoded, with what the reader holds beside it. PNG pictures have
    // their chunks walked as far as reach from their start, with one tally
    // for them all. False, with the reason in why, for a directory that
    // lists too many pictures, is cut short or points past the file's end,
    // or for a PNG picture its walk refuses. The bits a pixel the first
    // picture decodes at go to firstBits when given.
    static bool judge(FileWindow& file, qint64 reach, PngChunkCheck::Tally* tally, QSize* size, qint64* bytes,
                      QString* why, int* firstBits = nullptr);
    // Where the first entry's picture lies, the one the icon reader
    // decodes, and whether it is a PNG; false for a directory cut short.
    static bool firstPicture(FileWindow& file, qint64* offset, qint64* length, bool* png);
};

#endif
