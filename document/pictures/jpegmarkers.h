#ifndef JPEGMARKERS_H
#define JPEGMARKERS_H

#include <QSize>
#include <QString>

class FileWindow;

// A JPEG's markers walked from its start, a bounded number of them. The
// JPEG decoder keeps every coefficient of a progressive picture, or of one
// whose components come in scans of their own, two bytes a sample of each
// component at its sampling, whatever size it decodes at; it keeps the
// comments and application markers it meets; and it decodes every scan
// there is, however many, each over every block of the components it
// names, coded data or none: the walk prices that work in time, and the
// decode's deadline (CpuDeadline) stops what takes too long.
class JpegMarkers
{
public:
    // The most markers before the first scan, and in all; the most scans, and bytes of
    // application markers and comments.
    static constexpr int MaxHeaderMarkers = 256;
    static constexpr int MaxMarkers = 4096;
    static constexpr int MaxScans = 100;
    static constexpr qint64 MaxMarkerBytes = qint64(16) << 20;

    struct Frame
    {
        QSize size;
        int components = 0;
        bool progressive = false;
        // The coefficients the decoder keeps, when it keeps them.
        qint64 coefficientBytes = 0;
        // What it takes to keep the comments and application markers.
        qint64 markerBytes = 0;
        // Rows of samples the decoder works on, beside the picture.
        qint64 rowBytes = 0;
        int scans = 0;
        bool arithmetic = false;
        // Blocks of eight by eight samples of all components, which the decoder turns to pixels.
        qint64 blocks = 0;
        // The blocks each scan walks, added up, and the bytes of coded data of the scans.
        qint64 scanBlocks = 0;
        qint64 dataBytes = 0;
        // What the decode of the scans walked so far takes, in milliseconds of one core.
        qint64 cost = 0;
    };

    // The JPEG that starts the file, to its first scan, or with whole to its
    // end with every scan counted. False with why empty where there is no
    // frame header before the first scan; with a reason, for a coding the
    // decoder here does not read or a cap passed.
    static bool walk(FileWindow& file, bool whole, Frame* frame, QString* why);
};

#endif
