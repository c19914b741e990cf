#ifndef FILEREADLIMITS_H
#define FILEREADLIMITS_H

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

class QFile;
class QFileInfo;

// The one gate for reading a whole file that a user or a project names (a
// project, an atlas description, a stack file): a pipe or a device would
// block or never end, and a huge file would take all memory, so only a
// regular file within a size is read. The size is checked before the file is
// opened (on the open file, by open()) and again as it is read, for a file
// that grows in between.
class FileReadLimits
{
public:
    // The most a project file or a JSON file may be.
    static constexpr qint64 MaxTextBytes = qint64(256) << 20;

    enum Refusal { Allowed, NotRegular, TooLarge };

    // Asked before the file is opened. A missing file is allowed here:
    // opening it gives the system's reason.
    static Refusal check(const QString& path, qint64 maxBytes = MaxTextBytes);
    // The same from a look at the name already taken.
    static Refusal check(const QFileInfo& info, qint64 maxBytes = MaxTextBytes);
    // Opens the file named by file->fileName() for reading without waiting
    // (a pipe with no writer, a device) and checks the file it opened, so the
    // check and the reads act on the same file, whatever replaces the name in
    // between. Empty when the file is open; otherwise the file stays closed
    // and this says why: as reason() does, or in the system's words when the
    // file could not be opened. The opened file's fileName() is empty.
    static QString open(QFile* file, const QString& what, qint64 maxBytes = MaxTextBytes,
                        QIODevice::OpenMode mode = QIODevice::ReadOnly);
    // The refusal in words: "not a regular file", or "the file is larger than
    // 256 MB, the most <what> may be".
    static QString reason(Refusal refusal, const QString& what, qint64 maxBytes = MaxTextBytes);
    // The rest of an open file, read in one piece of the size the file has
    // and at most one byte past maxBytes: more than maxBytes means it grew
    // past the limit after the check.
    static QByteArray readAll(QIODevice* file, qint64 maxBytes = MaxTextBytes);
};

#endif
