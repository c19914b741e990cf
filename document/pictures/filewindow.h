#ifndef FILEWINDOW_H
#define FILEWINDOW_H

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// An open file read through one window of its bytes: a read that falls
// inside the window costs no call to the system, one that does not moves
// the window with one positioned read. Walks over a file's chunks, blocks
// and markers read their headers through it.
class FileWindow
{
public:
    static constexpr int DefaultBytes = 64 * 1024;
    // The first read takes no more than a file's head, where most judges end; the window
    // reads its whole size from the second on.
    static constexpr int FirstBytes = 4096;

    // device stays open, and is not read otherwise, while the window lives.
    explicit FileWindow(QIODevice* device, int windowBytes = DefaultBytes);

    // The file's size when the window was made.
    qint64 size() const { return fileSize; }
    // length bytes at offset copied to out; false when the file ends first.
    bool read(qint64 offset, void* out, int length);
    // Up to length bytes at offset, fewer where the file ends.
    QByteArray bytes(qint64 offset, int length);
    // The byte at offset, or -1 past the end.
    int byteAt(qint64 offset);
    // The first offset from offset on, before end, whose byte is value; -1 when there is none.
    qint64 find(qint64 offset, qint64 end, char value);
    // How many times the file has been read.
    int reads() const { return readCount; }

private:
    // Moves the window to start at offset; false past the end or on an error.
    bool fill(qint64 offset, int atLeast);
    bool holds(qint64 offset, int length) const
    {
        return offset >= start && offset + length <= start + window.size();
    }

    QIODevice* device;
    int handle = -1;
    int windowBytes;
    qint64 fileSize = 0;
    qint64 start = 0;
    QByteArray window;
    int readCount = 0;
};

#endif
