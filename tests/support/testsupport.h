#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QString>

namespace TestSupport {

// Full path of a file under tests/fixtures.
QString fixturePath(const QString& relativePath);

}

#endif
