#ifndef PNGCHUNKCHECK_H
#define PNGCHUNKCHECK_H

#include <QSize>
#include <QString>

class QIODevice;

// The PNG decoder sets aside, and clears, the whole length a chunk claims
// before it reads the chunk: a file of a few bytes that claims a gigabyte
// costs a gigabyte and seconds at each read. And it inflates all the image
// data there is, past the last row the header gives: a few hundred bytes of
// header over a megabyte of data cost seconds. This walks the chunk headers
// only, before anything is decoded.
class PngChunkCheck
{
public:
    // False, with a warning on stderr unless report is false, for a PNG
    // file of which a chunk other than image data claims more bytes than the
    // file holds, or more than the format allows, or whose image data is
    // longer than the rows its header gives can take compressed. True for
    // any other file: image data cut short is read as far as it goes, and
    // what is no PNG is left to its reader, as is what ImageLimits refuses
    // unopened (a pipe, a device, a file over its size).
    static bool lengthsFit(const QString& path, bool report = true);
    // The same for a PNG that starts at start in an open device and takes
    // at most length bytes (one inside an icon): the reason of a refusal
    // goes to why.
    static bool lengthsFit(QIODevice* device, qint64 start, qint64 length, QString* why);

    // The header of the PNG at start in device: its size, and the bits a
    // pixel takes as the header gives them (16-bit RGBA is 64). False when
    // there is no PNG header there.
    static bool header(QIODevice* device, qint64 start, QSize* size, int* bitsPerPixel = nullptr,
                       bool* interlaced = nullptr);
};

#endif
