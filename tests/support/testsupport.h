#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QString>

namespace TestSupport {

// Full path of a file under tests/fixtures.
QString fixturePath(const QString& relativePath);

// Points the user's settings store and standard folders away from the
// machine's own, to a temporary folder kept until the program ends. Call it
// from initTestCase() of a test that reads or writes settings.
void isolateSettings();

}

#endif
