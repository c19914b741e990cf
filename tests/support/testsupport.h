#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QByteArray>
#include <QString>

#include <functional>

namespace TestSupport {

// Full path of a file under tests/fixtures.
QString fixturePath(const QString& relativePath);

// Points the user's settings store and standard folders away from the
// machine's own, to a temporary folder kept until the program ends. Call it
// from initTestCase() of a test that reads or writes settings.
void isolateSettings();

// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// Writes bytes to path, making its folder first.
void writeFileBytes(const QString& path, const QByteArray& bytes);

// Everything written to the process's standard error, by any means, while action runs.
QByteArray captureStderr(const std::function<void()>& action);

}

#endif
