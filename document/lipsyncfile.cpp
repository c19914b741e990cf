/*
 * Reads the text of a lip-sync file and splits it into frames and phonemes. The read() that takes
 * a path opens the file and leaves the rest to the one that takes a device; both give no bytes
 * once *why holds a reason. parse() takes text already in memory and goes through it twice, first
 * to measure the lines against the limits, then to hand them to take.
 */
#include "document/lipsyncfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QVector>

#include "document/filereadlimits.h"

namespace {

QString lipSyncWhat()
{
    return QCoreApplication::translate("LipSyncFile", "a lip-sync file");
}

}

QByteArray LipSyncFile::read(const QString& path, QString* why)
{
    QFile file(path);
    *why = FileReadLimits::open(&file, lipSyncWhat(), MaxBytes);
    return why->isEmpty() ? read(&file, why) : QByteArray();
}

QByteArray LipSyncFile::read(QIODevice* device, QString* why)
{
    why->clear();
    const QByteArray bytes = FileReadLimits::readAll(device, MaxBytes);
    if (bytes.size() > MaxBytes)
        *why = FileReadLimits::reason(FileReadLimits::TooLarge, lipSyncWhat(), MaxBytes);
    else if (auto* file = qobject_cast<QFileDevice*>(device); file && file->error() != QFileDevice::NoError)
        *why = file->errorString();
    // Bytes that arrived before an error are dropped, so a caller never gets half a file.
    return why->isEmpty() ? bytes : QByteArray();
}

QString LipSyncFile::parse(const QByteArray& text, const Take& take)
{
    // The lines are measured first, so that refused text gives nothing.
    QVector<QPair<int, int>> lines;
    // "a\nbc" gives (0, 1) and (2, 2). A final "\n" adds no empty line, as start has then reached
    // the size.
    for (int start = 0; start < text.size();) {
        int end = text.indexOf('\n', start);
        const int next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        if (end - start > MaxLineBytes)
            return QCoreApplication::translate("LipSyncFile", "line %1 is longer than %2 bytes")
                .arg(lines.size() + 1)
                .arg(MaxLineBytes);
        // Tested before the append, so exactly MaxLines lines pass and one more is refused.
        if (lines.size() == MaxLines)
            return QCoreApplication::translate("LipSyncFile", "the file has more than %1 lines").arg(MaxLines);
        lines.append(qMakePair(start, end - start));
        start = next;
    }
    // Starts past the header; empty text has no lines and ends here without a reason.
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray bytes = text.mid(lines.at(i).first, lines.at(i).second);
        bytes.replace('\r', QByteArray());
        const QString line = QString::fromLocal8Bit(bytes);
        // "12 AI" gives 12 and "AI"; "1 2 E" gives 0 and "E", since "1 2" is no number.
        const int space = line.lastIndexOf(QLatin1Char(' '));
        if (space < 0)
            continue;
        if (!take(line.left(space).toInt(), line.mid(space + 1)))
            break;
    }
    return QString();
}
