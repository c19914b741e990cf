#ifndef GIFBLOCKS_H
#define GIFBLOCKS_H

#include <QSize>
#include <QString>

class FileWindow;

// A GIF's blocks walked from its header, a bounded number of them. The GIF
// reader decodes onto the logical screen, whatever its frames say: a
// screen of 16000 x 16000 around one frame of 1 x 1 takes a gigabyte. A
// side the screen leaves at zero reaches to the first frame's far edge; a
// frame is clipped to the screen; before it decodes, the reader tells a
// side of the first frame's far edge where the screen's is over ten times
// the frame's and 200 pixels; and a frame to be restored when it is done
// has what lies under it kept beside the screen. The decoder goes on drawing past a frame's end while its
// codes last: a whole walk runs every frame's codes and refuses one that draws more than the
// frame holds.
class GifBlocks
{
public:
    // The most frames and blocks (sub-blocks included) a whole walk visits.
    static constexpr int MaxFrames = 4096;
    static constexpr int MaxSteps = 4 << 20;
    // The most bytes of LZW codes a whole walk runs.
    static constexpr qint64 MaxCodeBytes = qint64(128) << 20;
    // The most blocks the per-file check walks looking for the first frame.
    static constexpr int HeaderSteps = 4096;

    // The size the reader decodes, the size it tells before it decodes, and the most pixels
    // kept to restore.
    struct Screen
    {
        QSize size;
        QSize told;
        qint64 keptPixels = 0;
    };

    // The GIF that starts the file, its signature checked. whole walks
    // every frame, running mostCodeBytes bytes of their codes at most, all
    // frames' together; otherwise the walk stops at the first frame, or after
    // HeaderSteps blocks, when a screen that gives both sides is taken as
    // it is and as kept whole. False with why empty when there is no frame
    // to decode; with a reason, when a cap is passed.
    static bool walk(FileWindow& file, bool whole, Screen* screen, QString* why, qint64 mostCodeBytes = MaxCodeBytes);
};

#endif
