// One test function played again in a copy of the test program, under openbox.
#ifndef WINDOWMANAGERRUN_H
#define WINDOWMANAGERRUN_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace WindowManagerRun {

// Set in the copy of the program that runs under the window manager.
const char* const UNDER_MANAGER = "KELVANE_TEST_UNDER_WINDOW_MANAGER";

// True in the copy that plays the test.
inline bool underManager()
{
    return qEnvironmentVariableIsSet(UNDER_MANAGER);
}

// Why this X server cannot run the test under openbox; empty when it can.
inline QString missing()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("needs an X server (runs under xvfb-run)");
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return QStringLiteral("openbox is not installed (scripts/deps.sh installs it)");
    return QString();
}

// Waits until the window manager has handled every request the program has made so far and
// the program has read its answers: the manager maps a window shown now only after it has
// handled the requests before it, and the program reads its events in order. A small window
// that takes no focus shows it.
inline bool caughtUp()
{
    QWidget probe(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    probe.setGeometry(QRect(screen.bottomRight(), QSize(1, 1)));
    probe.show();
    return QTest::qWaitForWindowExposed(&probe, 30000);
}

// Starts openbox, waits until it frames windows, then runs the test function in a
// copy of this program, started once the manager runs so that it meets the manager
// from its start, as a user's does. Returns what went wrong; empty when the copy passed.
inline QString playFunction(const QString& function, int timeoutMs)
{
    QProcess manager;
    manager.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {QStringLiteral("--sm-disable")});
    if (!manager.waitForStarted())
        return QStringLiteral("openbox did not start");
    // The manager runs once it frames a new window. A window mapped while it
    // starts may be missed for good, so a fresh one is shown until one is framed;
    // its own margins are asked, as the widget keeps those of its last move.
    bool framed = false;
    QElapsedTimer waited;
    waited.start();
    while (!framed && waited.elapsed() < 60000) {
        QWidget probe;
        probe.resize(100, 100);
        probe.show();
        framed = QTest::qWaitFor([&]() { return !probe.windowHandle()->frameMargins().isNull(); }, 2000);
    }
    QString failure;
    if (framed) {
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(UNDER_MANAGER), QStringLiteral("1"));
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(QCoreApplication::applicationFilePath(), {function});
        if (!copy.waitForFinished(timeoutMs)) {
            copy.kill();
            copy.waitForFinished(5000);
            failure = QStringLiteral("the copy under openbox did not finish in time");
        } else if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
            failure = QStringLiteral("the copy under openbox failed");
        }
    } else {
        failure = QStringLiteral("openbox framed no window");
    }
    manager.terminate();
    manager.waitForFinished(5000);
    return failure;
}

}

#endif
