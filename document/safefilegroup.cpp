#include "document/safefilegroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include "document/safefilewriter.h"
#include "document/sidethread.h"

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SafeFileGroup", text);
}

bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name beside path that nothing uses yet.
QString unusedNameBeside(const QString& path, const char* kind)
{
    const QFileInfo info(path);
    for (;;) {
        const QString name = QStringLiteral("%1/.%2.%3.%4")
                                 .arg(info.path(), info.fileName(), QLatin1String(kind))
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!present(name))
            return name;
    }
}

// A plain rename: it moves the name itself, never writes through a link, and
// never falls back to copying. Empty when done, else the system's reason.
QString moveName(const QString& from, const QString& to)
{
    errno = 0;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return QString();
    return qt_error_string(errno);
}

// A folder at a file's name is never replaced, nor moved aside.
QString folderProblem(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return QString();
    return tr("%1 is a folder").arg(QDir::toNativeSeparators(path));
}

void removeName(const QString& path)
{
    if (!path.isEmpty() && present(path))
        std::remove(QFile::encodeName(path).constData());
}

}

struct SafeFileGroup::Entry
{
    QString target;
    QString temporary;
    // Where the old file went while the new one took its place; empty when there was none.
    QString backup;
    bool placed = false;
    // Written complete beside its place before the group's commit.
    bool closed = false;
    SafeFileWriter writer;
};

SafeFileGroup::SafeFileGroup() = default;

SafeFileGroup::~SafeFileGroup()
{
    cancel();
}

SafeFileWriter* SafeFileGroup::open(const QString& path, const QString& folder, QIODevice::OpenMode mode)
{
    if (failed())
        return nullptr;
    QString problem = folder.isEmpty() ? QString() : SafeFileWriter::destinationProblem(path, folder);
    if (problem.isEmpty())
        problem = folderProblem(path);
    if (!problem.isEmpty()) {
        fail(path, problem);
        return nullptr;
    }
    std::unique_ptr<Entry> entry(new Entry);
    entry->target = path;
    entry->temporary = unusedNameBeside(path, "new");
    if (!entry->writer.open(entry->temporary, mode)) {
        fail(path, entry->writer.errorString());
        return nullptr;
    }
    entries.push_back(std::move(entry));
    return &entries.back()->writer;
}

bool SafeFileGroup::close(SafeFileWriter* writer)
{
    for (const auto& entry : entries) {
        if (&entry->writer != writer || entry->closed)
            continue;
        bool complete = false;
        SideThread::run([writer, &complete]() { complete = writer->commit(); });
        if (!complete) {
            fail(entry->target, writer->errorString());
            return false;
        }
        entry->closed = true;
        return true;
    }
    return false;
}

bool SafeFileGroup::commit()
{
    if (failed()) {
        cancel();
        return false;
    }
    // Every file complete beside its place first.
    for (const auto& entry : entries) {
        if (!entry->closed && !entry->writer.commit()) {
            fail(entry->target, entry->writer.errorString());
            cancel();
            return false;
        }
        // A replaced file keeps its permissions.
        if (present(entry->target))
            QFile::setPermissions(entry->temporary, QFileInfo(entry->target).permissions());
    }
    // Then every one in its place; the old ones are kept aside until all are.
    for (const auto& entry : entries) {
        // A folder that took the name since it was opened is left where it is.
        QString problem = folderProblem(entry->target);
        if (problem.isEmpty() && present(entry->target)) {
            const QString backup = unusedNameBeside(entry->target, "old");
            problem = moveName(entry->target, backup);
            if (problem.isEmpty())
                entry->backup = backup;
        }
        if (problem.isEmpty()) {
            problem = moveName(entry->temporary, entry->target);
            entry->placed = problem.isEmpty();
        }
        if (!problem.isEmpty()) {
            fail(entry->target, problem);
            // Back to the old files, latest first: a name given twice gets each old file back in turn.
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                Entry& done = **it;
                if (done.placed)
                    removeName(done.target);
                if (!done.backup.isEmpty() && moveName(done.backup, done.target).isEmpty())
                    done.backup.clear();
                done.placed = false;
            }
            cancel();
            return false;
        }
    }
    for (const auto& entry : entries)
        removeName(entry->backup);
    entries.clear();
    return true;
}

void SafeFileGroup::cancel()
{
    for (const auto& entry : entries) {
        entry->writer.cancel();
        if (!entry->placed)
            removeName(entry->temporary);
    }
    entries.clear();
}

void SafeFileGroup::fail(const QString& path, const QString& text)
{
    if (!error.isEmpty())
        return;
    errorFile = path;
    error = text;
}
