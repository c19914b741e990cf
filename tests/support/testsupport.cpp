/*
 * Gives tests fixture paths, whole-file reading and writing, a settings store of their own and the
 * text an action writes to standard error.
 */
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace TestSupport {

QString fixturePath(const QString& relativePath)
{
    return QStringLiteral(KELVANE_FIXTURES_DIR) + "/" + relativePath;
}

void isolateSettings()
{
    // Static, so the folder lasts beyond this call and is removed when the program ends.
    static QTemporaryDir folder;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray captureStderr(const std::function<void()>& action)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray("<no temporary file>");
    // Text buffered earlier is flushed to the old target, or it would turn up in the capture.
    std::cerr.flush();
    std::fflush(stderr);
    // Swapping the descriptor itself also catches output that bypasses the C and C++ streams.
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    action();
    std::cerr.flush();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The writes moved the file offset that both descriptors share, so reading has to start again
    // from the beginning.
    file.seek(0);
    return file.readAll();
}

}
