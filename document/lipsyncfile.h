#ifndef LIPSYNCFILE_H
#define LIPSYNCFILE_H

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// The text of a lip-sync file (.dat): a header line, then "frame phoneme"
// lines split at their last space. Such files are small, so the file, each
// line and the count of lines have limits; text over any of them is refused
// whole.
class LipSyncFile
{
public:
    static constexpr qint64 MaxBytes = qint64(4) << 20;
    // Without the line break.
    static constexpr int MaxLineBytes = 1024;
    // The header included.
    static constexpr int MaxLines = 200000;

    // Answers true to go on.
    using Take = std::function<bool(int frame, const QString& phoneme)>;

    // The bytes of a regular file within MaxBytes; why not in *why (empty when read).
    static QByteArray read(const QString& path, QString* why);
    // The rest of an open device, within MaxBytes.
    static QByteArray read(QIODevice* device, QString* why);
    // Why the text is refused, or an empty string when it is not: then take
    // has had every line after the header that holds a space, in order, its
    // frame (0 when no number) and its phoneme (maybe empty), until it
    // answered false. Lines end at "\n"; "\r" is dropped; the text is in the
    // local 8-bit encoding. Refused text is passed to take in no part.
    static QString parse(const QByteArray& text, const Take& take);
};

#endif
