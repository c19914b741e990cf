#include "support/testsupport.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TestSupport {

QString fixturePath(const QString& relativePath)
{
    return QStringLiteral(KELVANE_FIXTURES_DIR) + "/" + relativePath;
}

void isolateSettings()
{
    static QTemporaryDir folder;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

}
