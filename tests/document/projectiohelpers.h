/*
 * Helpers that let a test read what was written to std::cerr, and read or write a whole file in
 * one call.
 */
#ifndef PROJECTIOHELPERS_H
#define PROJECTIOHELPERS_H

#include <QByteArray>
#include <QFile>
#include <QString>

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
    // Must stay declared before previous, whose initialiser already installs this stream's buffer.
    std::ostringstream buffer;
    std::streambuf* previous;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure, just as a failed open does.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#endif
