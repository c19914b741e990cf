#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include "app/helpwidget.h"
#include "app/kelvanewindow.h"
#include "app/qtprompts.h"

namespace {

// The folder of the program itself, known before the application object
// exists: plugins are never taken from the working directory.
QString programFolder(const char* argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// KELVANE_SCREENSHOT=<png> [KELVANE_RUN_MS=<ms>] [KELVANE_HELP_SCREENSHOT=<png>]: plays the
// animation and, after the time given, saves the whole window as a picture; then, when asked,
// chooses Help and saves the help window too; then closes (the smoke test of the program).
void scheduleScreenshot(KelvaneWindow* window)
{
    const QString path = qEnvironmentVariable("KELVANE_SCREENSHOT");
    if (path.isEmpty())
        return;
    const QString helpPath = qEnvironmentVariable("KELVANE_HELP_SCREENSHOT");
    window->startPlayback();
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KELVANE_RUN_MS", &ok);
    QTimer::singleShot(ok && ms > 0 ? ms : 2000, window, [window, path, helpPath]() {
        QPixmap shot;
        if (QScreen* screen = window->screen())
            shot = screen->grabWindow(window->winId());
        if (shot.isNull())
            shot = window->grab();
        shot.save(path);
        if (helpPath.isEmpty() || !window->helpWidget) {
            window->close();
            return;
        }
        window->actionHelp->trigger();
        QTimer::singleShot(1000, window, [window, helpPath]() {
            window->helpWidget->grab().save(helpPath);
            window->close();
        });
    });
}

}

int main(int argc, char* argv[])
{
    const QString plugins = programFolder(argc > 0 ? argv[0] : "") + QStringLiteral("/plugins");
    if (QDir(plugins).exists())
        QCoreApplication::addLibraryPath(plugins);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvane");
    QApplication::setApplicationVersion("r10");
    QApplication::setOrganizationDomain("ostrovane.com");
    QApplication::setOrganizationName("Ostrovane");

    // Questions, warnings and file choosers are Qt dialogs for the whole run.
    QtPrompts prompts;
    Prompts::setInstance(&prompts);

    int result = 0;
    {
        KelvaneWindow window(QCoreApplication::applicationVersion(), QCoreApplication::arguments());
        scheduleScreenshot(&window);
        result = app.exec();
    }
    Prompts::setInstance(nullptr);
    return result;
}
