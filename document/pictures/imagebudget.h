#ifndef IMAGEBUDGET_H
#define IMAGEBUDGET_H

#include <QImage>
#include <QPixmap>
#include <QtGlobal>

#include <atomic>

// What the decoded pictures of the open projects may take together. Each
// holder (a file, a loaded sprite sheet) takes the pictures it keeps and
// drops them when it lets them go; a picture shared by several holders (a
// sheet frame shown by a file, a missing image's placeholder) counts once.
// Placeholders are pictures like any other and take their share too.
// Every call may come from any thread.
class ImageBudget
{
public:
    static const qint64 DefaultLimit = qint64(4) * 1024 * 1024 * 1024;

    // False, and nothing taken, when the picture would bring the total over
    // the limit. A picture the holder or another holder already has is free.
    // fromReserved bytes a decode set aside for the picture are given back in the same
    // step, whether it is taken or not.
    static bool take(const void* holder, qint64 pictureKey, qint64 bytes, qint64 fromReserved = 0);
    static void dropAll(const void* holder);
    // Whether a new picture of this many bytes would stay within the limit,
    // asked before it is made.
    static bool fits(qint64 bytes);
    // A decode under way sets its bytes aside until it is done, so that
    // decodes on several threads at once stay within the limit together.
    // False, and nothing set aside, when they would not fit.
    static bool reserve(qint64 bytes);
    static void release(qint64 bytes);
    enum Wait { Reserved, Cancelled, NoRoom };
    // As reserve(), but waits while other decodes hold the room it needs,
    // asking cancelled as it waits. NoRoom, at once, when the pictures held
    // (which no decode gives back) leave too little however long it waits.
    static Wait reserveWhenFree(qint64 bytes, const std::atomic<bool>* cancelled);

    // Keys of pictures: images and pixmaps never share one.
    static qint64 keyOf(const QPixmap& picture) { return picture.cacheKey(); }
    static qint64 keyOf(const QImage& picture) { return -1 - picture.cacheKey(); }
    // At the depth the picture is held in: a grey or palette picture takes a byte a pixel.
    static qint64 bytesOf(const QPixmap& picture)
    {
        return (qint64(picture.width()) * qMax(1, picture.depth()) + 7) / 8 * picture.height();
    }

    static qint64 used();
    // What decodes under way and pictures not yet taken have set aside.
    static qint64 reserved();
    // For tests: the most that pictures held and decodes under way took together since the
    // last reset.
    static qint64 peak();
    // For tests: the most decodes under way and pictures not yet taken set aside at once since
    // the last reset.
    static qint64 peakReserved();
    static void resetPeak();
    static qint64 limit();
    // For tests: a smaller limit. Pictures already taken stay.
    static void setLimit(qint64 bytes);
};

#endif
