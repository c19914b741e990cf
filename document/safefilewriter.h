#ifndef SAFEFILEWRITER_H
#define SAFEFILEWRITER_H

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QScopedPointer>
#include <QString>

// Writes a user's file so that it is replaced only by a complete copy: the
// bytes go to a temporary file beside it, which takes the file's place on
// commit(). A write that fails or falls short cancels the whole write, and
// the old file stays as it was. Every failure keeps the system's error text.
class SafeFileWriter
{
public:
    SafeFileWriter();
    // An uncommitted write is cancelled.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Starts writing path; false when its temporary file cannot be made.
    bool open(const QString& path, QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // As open(), for a file that belongs in the folder the user chose: refused,
    // with the reason, when its name is a link or it leads out of that folder.
    bool openInside(const QString& path, const QString& folder, QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Why path may not be written as a file of folder (links resolved): its
    // name is a link, or it lies outside the folder. Empty when it may.
    static QString destinationProblem(const QString& path, const QString& folder);
    // For writers that stream (XML, images): every write into it is checked
    // like write(). Null before open().
    QIODevice* device();
    // False once any write has failed; the write is then cancelled.
    bool write(const QByteArray& bytes);
    bool write(const char* data, qint64 size);
    // Drops what was written; the old file stays.
    void cancel();
    // Puts the written file in place of the old one; false (old file kept)
    // when anything failed on the way.
    bool commit();

    bool failed() const { return !error.isEmpty(); }
    QString errorString() const { return error; }
    QString fileName() const { return file.fileName(); }

private:
    class Device;

    bool flushBuffer();
    void fail(const QString& text);

    QSaveFile file;
    QScopedPointer<Device> stream;
    QByteArray buffer;
    QString error;
};

#endif
