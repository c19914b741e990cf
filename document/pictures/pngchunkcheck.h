#ifndef PNGCHUNKCHECK_H
#define PNGCHUNKCHECK_H

#include <QString>
#include <QtGlobal>

class FileWindow;

// libpng sets aside, and clears, the whole length a chunk claims before it
// reads the chunk: a file of a few bytes that claims a gigabyte costs a
// gigabyte and seconds at each read. Qt's PNG reader (inside an icon)
// inflates every compressed text it meets, up to 8 MB each, and keeps what
// it read; and it inflates all the image data there is, past the last row
// the header gives. This walks the chunk headers only, a bounded number of
// them, before anything is decoded.
class PngChunkCheck
{
public:
    // The most chunks a walk visits: a picture of 256 MB stored in chunks
    // of 8 kB has about 33,000.
    static constexpr int MaxChunks = 65536;
    // The most bytes the chunks other than the picture's own may take.
    static constexpr qint64 MaxAncillaryBytes = qint64(32) << 20;
    // The most the texts and colour profile of the PNG pictures inside an
    // icon may take once inflated by Qt's PNG reader, each compressed one
    // counted at the most it can inflate to. (Our own PNG reader, which
    // reads PNG files, inflates none.)
    static constexpr qint64 MaxTextBytes = qint64(32) << 20;
    // What the decoder inflates a compressed chunk to at most.
    static constexpr qint64 MaxInflatedChunkBytes = 8000000;

    struct Header
    {
        quint32 width = 0;
        quint32 height = 0;
        int depth = 0;
        int colourType = 0;
        // The bits a pixel takes as the header gives them (16-bit RGBA is 64).
        int bitsPerPixel = 0;
        bool interlaced = false;
    };

    // What walks found, summed over every PNG walked with it (the pictures
    // of an icon share one).
    struct Tally
    {
        int chunks = 0;
        qint64 ancillaryBytes = 0;
        qint64 textBytes = 0;
        // A transparency chunk was met: a grey or colour picture with a key decodes with alpha.
        bool keyed = false;
        // The image data met, and whether the last PNG walked ended with its end chunk.
        qint64 imageDataBytes = 0;
        bool ended = false;
    };

    // False, with a warning on stderr unless report is false, for a PNG
    // file that walk() refuses as a whole. True for any other file: image
    // data cut short is read as far as it goes, and what is no PNG is left
    // to its reader, as is what ImageLimits refuses unopened (a pipe, a
    // device, a file over its size).
    static bool lengthsFit(const QString& path, bool report = true);

    // The header of the PNG at start; false when there is none there.
    static bool header(FileWindow& file, qint64 start, Header* header);
    // Walks the chunks of the PNG at start that takes at most length bytes
    // (one inside an icon), those that begin before start + reach: false,
    // with the reason in why, when a chunk other than image data claims more
    // bytes than there are or more than the format allows, when the chunks
    // or the bytes beside the picture pass their caps, or when the image
    // data is longer than the rows the header gives can take compressed, or,
    // walked to the picture's end, too short to make them at deflate's best.
    // True where there is no PNG.
    static bool walk(FileWindow& file, qint64 start, qint64 length, qint64 reach, Tally* tally, QString* why);
    // For a PNG whose decode needs every row (our own decoder's), at start and at most length
    // bytes long (one inside an icon): false, with the reason in why, where it ends before its end
    // chunk with less image data than makes its rows at deflate's best, so that it is refused
    // before its picture is set aside. (Qt's reader shows such a file in part: walk() leaves it
    // be.) True for one that ends with its end chunk, at the cost of one read, and for what is no PNG.
    static bool rowsWithinReach(FileWindow& file, qint64 start, qint64 length, QString* why);
};

#endif
