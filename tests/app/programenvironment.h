#ifndef PROGRAMENVIRONMENT_H
#define PROGRAMENVIRONMENT_H

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

// The program's surroundings in a fresh home, for tests that start the real program: a
// settings store that asks nothing at start-up, a private runtime folder, and the
// screenshot mode that plays, takes its pictures and quits.
inline QProcessEnvironment programEnvironment(const QTemporaryDir& home, const QString& screenshot)
{
    const QString config = home.filePath(QStringLiteral("config"));
    {
        QSettings store(config + QStringLiteral("/Ostrovane/Kelvane.conf"), QSettings::IniFormat);
        store.setValue(QStringLiteral("openGLEnabled"), false);
        store.setValue(QStringLiteral("updateCheckSettings"), 3);
        store.setValue(QStringLiteral("showVideoHelpOnStartup"), false);
    }
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("KELVANE_SCREENSHOT"), screenshot);
    env.insert(QStringLiteral("KELVANE_RUN_MS"), QStringLiteral("1500"));
    return env;
}

#endif
