/*
 * Copies project files to another folder, one for each call of work, with images rescaled and
 * other files taken byte for byte. copy writes every file into a shared group and notes those that
 * fail without stopping. After the last file the save callback runs, and the group is committed
 * only if it succeeded. A cancel reaches the group through abandon.
 */
#include "export/resizedcopyjob.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

#include <climits>
#include <limits>

#include "document/file.h"
#include "document/filereadlimits.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "document/safefilewriter.h"

namespace {

QString copyText(const char* text)
{
    return QCoreApplication::translate("SaveResizedProject", text);
}

}

// Adds a half and truncates: 101 at ratio 0.5 gives 51, while 1 at 0.4 gives 0, which copy
// refuses. Values beyond int are capped first, as converting them would be undefined.
QSize ResizedCopyJob::scaledSize(const QSize& size, double ratio)
{
    auto scaled = [ratio](int length) {
        const double value = length * ratio + 0.5;
        return value >= double(INT_MAX) ? INT_MAX : int(value);
    };
    return QSize(scaled(size.width()), scaled(size.height()));
}

ResizedCopyJob::ResizedCopyJob(KelxData* copied, const QVector<Item>& copiedItems, const QString& targetFolder,
                               double scale, const QStringList& swaps, const std::function<bool(QString*)>& save,
                               QObject* parent)
    : LongJob(copyText("Copying resized/palette swapped images"), parent), document(copied), items(copiedItems),
      folder(targetFolder), palettes(swaps), saveProject(save), ratio(scale)
{
    setText(title());
}

ResizedCopyJob::~ResizedCopyJob()
{
    // Done while this object is still whole: from the base class's destructor a virtual call would
    // no longer reach abandon.
    cancel();
}

// Returns true while another slice is wanted, and false once the job is finished or has failed.
bool ResizedCopyJob::work()
{
    if (!document) {
        failWith(copyText("The project was closed."));
        return false;
    }
    if (next < items.size()) {
        copy(items.at(next++));
        // The extra step stands for saving the project and committing: 3 files show 1 to 3 of 4,
        // and 4 of 4 comes only after the commit.
        setProgress(next, items.size() + 1);
        return true;
    }
    QString why;
    if (saveProject && !saveProject(&why)) {
        failWith(why);
        return false;
    }
    if (!files.commit()) {
        failWith(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(files.failedFile()), files.errorString()));
        return false;
    }
    setProgress(items.size() + 1, items.size() + 1);
    return false;
}

void ResizedCopyJob::abandon()
{
    files.cancel();
}

void ResizedCopyJob::copy(const Item& item)
{
    // A plain pointer: the document test in work does not cover a single file, so none may be
    // removed from the document while the job runs.
    File* file = item.file;
    QString error;
    QDir().mkpath(QFileInfo(item.path).absolutePath());
    SafeFileWriter* writer = nullptr;
    if (file->isImage()) {
        QImage image;
        // The order matters: a sheet frame is taken from its pixmap even when palettes are given,
        // and the swaps are not applied to it here.
        if (item.sheetFrame)
            image = file->pixmap().toImage();
        else if (!palettes.isEmpty())
            image = document->paletteChanges.applyPaletteChangesToImage(file->fullPath(), &palettes);
        else
            image = ImageLimits::readImage(file->fullPath());
        const QSize size = scaledSize(image.size(), ratio);
        // The suffix of the target picks the encoder, because a buffer has no file name to tell it
        // from.
        const QByteArray format = QFileInfo(item.path).suffix().toLatin1();
        // Encoded first: a file the group starts is one it writes.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Tested before the size: a null image is 0 by 0 and would otherwise be reported as too
        // small.
        if (image.isNull())
            error = copyText("the image could not be read");
        else if (size.isEmpty())
            error = copyText("the image is smaller than one pixel at this ratio");
        else if (!image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .save(&buffer, format.isEmpty() ? nullptr : format.constData()))
            error = copyText("the image could not be written");
        else if (!(writer = files.open(item.path, folder)))
            error = files.errorString();
        else if (!writer->write(bytes))
            error = writer->errorString();
    } else {
        // A regular file only, copied in pieces: memory stays bounded whatever its size.
        QFile in(file->fullPath());
        error = FileReadLimits::open(&in, QString(), std::numeric_limits<qint64>::max());
        if (error.isEmpty() && !(writer = files.open(item.path, folder)))
            error = files.errorString();
        QByteArray piece(1 << 20, Qt::Uninitialized);
        qint64 got = 0;
        // Stops at 0 for the end of the file or at -1 for a read error, told apart below. Testing
        // error first keeps a failed open or write from reading on.
        while (error.isEmpty() && (got = in.read(piece.data(), piece.size())) > 0)
            if (!writer->write(piece.constData(), got))
                error = writer->errorString();
        if (error.isEmpty() && got < 0)
            error = in.errorString();
    }
    // Only a file written without error is closed in the group; writer is null when none was
    // opened.
    if (error.isEmpty() && writer && !files.close(writer))
        error = files.errorString();
    if (!error.isEmpty())
        failed << QStringLiteral("%1: %2").arg(item.relative, error);
}
