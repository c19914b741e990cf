#include "document/safefilewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include "document/sharedfunctions.h"

namespace {

// Bytes gathered before they go to the disk: the file is opened unbuffered,
// so that a short write shows at once and its error text is the system's.
// One buffer of this size serves the whole write; under 64 KiB, so that
// freeing it does not make glibc's allocator consolidate its small free blocks.
const int CHUNK = 60 * 1024;

}

// The device streaming writers write into; it hands every write to the owner.
class SafeFileWriter::Device : public QIODevice
{
public:
    explicit Device(SafeFileWriter* owner) : owner(owner) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override { return owner->write(data, size) ? size : -1; }

private:
    SafeFileWriter* owner;
};

SafeFileWriter::SafeFileWriter() = default;

SafeFileWriter::~SafeFileWriter()
{
    cancel();
}

bool SafeFileWriter::open(const QString& path, QIODevice::OpenMode mode)
{
    cancel();
    error.clear();
    buffer.clear();
    stream.reset();
    file.setFileName(path);
    if (!file.open(mode | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    buffer.reserve(CHUNK);
    stream.reset(new Device(this));
    // The file translates line ends in text mode; the device passes bytes on as they are.
    stream->open(QIODevice::WriteOnly);
    return true;
}

QString SafeFileWriter::destinationProblem(const QString& path, const QString& folder)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("SafeFileWriter", text); };
    const QFileInfo info(path);
    if (info.isSymLink())
        return tr("%1 is a link; nothing is written through it").arg(QDir::toNativeSeparators(path));
    // A missing folder holds no link to follow: the write itself fails with the system's reason.
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists() && !folderInfo.isSymLink())
        return QString();
    if (!resolvesInsideFolder(path, folder))
        return tr("%1 lies outside the folder %2").arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder));
    return QString();
}

bool SafeFileWriter::openInside(const QString& path, const QString& folder, QIODevice::OpenMode mode)
{
    const QString problem = destinationProblem(path, folder);
    if (problem.isEmpty())
        return open(path, mode);
    cancel();
    stream.reset();
    buffer.clear();
    error = problem;
    return false;
}

QIODevice* SafeFileWriter::device()
{
    return stream.data();
}

bool SafeFileWriter::write(const QByteArray& bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool SafeFileWriter::write(const char* data, qint64 size)
{
    if (failed() || !file.isOpen())
        return false;
    if (size < 0)
        return false;
    while (size > 0) {
        const int piece = int(qMin<qint64>(size, CHUNK - buffer.size()));
        buffer.append(data, piece);
        data += piece;
        size -= piece;
        if (buffer.size() >= CHUNK && !flushBuffer())
            return false;
    }
    return true;
}

bool SafeFileWriter::flushBuffer()
{
    qint64 done = 0;
    while (done < buffer.size()) {
        errno = 0;
        const qint64 written = file.write(buffer.constData() + done, buffer.size() - done);
        const int code = errno;
        if (written <= 0 || file.error() != QFileDevice::NoError) {
            // A write that fell short sets no error; the retry of its rest
            // above is what meets the system's refusal.
            QString text = file.errorString();
            const bool unknown = text == QCoreApplication::translate("QIODevice", "Unknown error");
            if (file.error() == QFileDevice::NoError || unknown)
                text = code != 0 ? qt_error_string(code)
                                 : QCoreApplication::translate("SafeFileWriter", "the file was not written completely");
            fail(text);
            return false;
        }
        done += written;
    }
    // Emptied with its room kept.
    buffer.resize(0);
    return true;
}

void SafeFileWriter::fail(const QString& text)
{
    if (error.isEmpty())
        error = text;
    cancel();
}

void SafeFileWriter::cancel()
{
    buffer.clear();
    if (!file.isOpen())
        return;
    file.cancelWriting();
    // Committing a cancelled write removes the temporary file at once.
    file.commit();
}

bool SafeFileWriter::commit()
{
    if (!file.isOpen()) {
        if (error.isEmpty())
            error = QCoreApplication::translate("SafeFileWriter", "the file is not open for writing");
        return false;
    }
    if (failed() || !flushBuffer())
        return false;
    if (!file.commit()) {
        fail(file.errorString());
        return false;
    }
    stream.reset();
    return true;
}
