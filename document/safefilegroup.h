#ifndef SAFEFILEGROUP_H
#define SAFEFILEGROUP_H

#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

class SafeFileWriter;

// Files that belong together (a sheet image and its description) written so
// that they replace the old ones all at once: each file is written complete
// to a temporary beside it, and only when every one is complete do they take
// their places. When putting one in place fails, the files already replaced
// get their old contents back. A group dropped uncommitted leaves nothing.
class SafeFileGroup
{
public:
    SafeFileGroup();
    ~SafeFileGroup();
    SafeFileGroup(const SafeFileGroup&) = delete;
    SafeFileGroup& operator=(const SafeFileGroup&) = delete;

    // Starts writing path as a file of the group. With a folder, path must
    // stay inside it as SafeFileWriter::openInside requires. Null when it is
    // refused or cannot be started; the group has then failed.
    SafeFileWriter* open(const QString& path, const QString& folder = QString(),
                         QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Completes a file of the group now, beside its place, so that it holds no
    // open file while the group goes on; it takes its place on commit() with the
    // others. False (the group has failed) when its write failed. On a stepped
    // worker, the owner's loop goes on while the file reaches the disk.
    bool close(SafeFileWriter* writer);
    // Puts every file in place, or none; false (old files kept) when any
    // write failed or a file could not be put in place.
    bool commit();
    // Drops every file written; the old files stay.
    void cancel();

    bool failed() const { return !error.isEmpty(); }
    // The reason, in the system's words, and the file it concerns.
    QString errorString() const { return error; }
    QString failedFile() const { return errorFile; }

private:
    struct Entry;

    void fail(const QString& path, const QString& text);

    std::vector<std::unique_ptr<Entry>> entries;
    QString error;
    QString errorFile;
};

#endif
