#include "support/testsupport.h"

namespace TestSupport {

QString fixturePath(const QString& relativePath)
{
    return QStringLiteral(KELVANE_FIXTURES_DIR) + "/" + relativePath;
}

}
