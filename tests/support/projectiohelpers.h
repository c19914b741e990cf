#ifndef PROJECTIOHELPERS_H
#define PROJECTIOHELPERS_H

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <iostream>
#include <sstream>

// Collects what is written to std::cerr for its lifetime.
class StderrCapture
{
public:
    StderrCapture() : previous(std::cerr.rdbuf(buffer.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf(previous); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    QString text() const { return QString::fromLocal8Bit(buffer.str().c_str()); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Copies every file below from to the same place below to, replacing what is
// there; names relative to from that end in one of the skipped endings stay behind.
inline void copyTree(const QString& from, const QString& to, const QStringList& skippedEndings = {})
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(from).relativeFilePath(path);
        bool skipped = false;
        for (const QString& ending : skippedEndings)
            skipped = skipped || relative.endsWith(ending);
        if (skipped)
            continue;
        QDir().mkpath(QFileInfo(to + "/" + relative).path());
        QFile::remove(to + "/" + relative);
        QFile::copy(path, to + "/" + relative);
    }
}

// The first line where two texts differ, for failure messages.
inline QString firstDifference(const QByteArray& actual, const QByteArray& expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> b = expected.split('\n');
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1:\n  got      %2\n  expected %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(a.value(i).left(300)), QString::fromUtf8(b.value(i).left(300)));
    }
    return QString();
}

#endif
