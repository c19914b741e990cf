#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>

#include <functional>

#include "app/helpwidget.h"
#include "app/kelvanewindow.h"
#include "app/qtprompts.h"
#include "document/heapsettings.h"
#include "document/kelxdata.h"
#include "document/projectopenjob.h"
#include "document/projectpreread.h"
#include "document/safefilewriter.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "panels/boneview.h"
#include "panels/bonewidget.h"
#include "panels/objectsinframeview.h"
#include "panels/objectsinframewidget.h"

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

// The whole window as the screen shows it.
QPixmap windowPicture(KelvaneWindow* window)
{
    QPixmap shot;
    if (QScreen* screen = window->screen())
        shot = screen->grabWindow(window->winId());
    return shot.isNull() ? window->grab() : shot;
}

// A file beside the screenshot: "shot.png" gives "shot<suffix>".
QString besideShot(const QString& path, const QString& suffix)
{
    const QFileInfo shot(path);
    return shot.dir().filePath(shot.completeBaseName() + suffix);
}

// What a list shows: its rows' texts depth first, where it sits in the window, and whether it
// could be seen.
QJsonObject listReport(KelvaneWindow* window, QAbstractItemView* view)
{
    QJsonArray rows;
    const QAbstractItemModel* model = view->model();
    QList<QModelIndex> pending;
    for (int r = model->rowCount() - 1; r >= 0; --r)
        pending.append(model->index(r, 0));
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeLast();
        rows.append(index.data().toString());
        for (int r = model->rowCount(index) - 1; r >= 0; --r)
            pending.append(model->index(r, 0, index));
    }
    const QWidget* viewport = view->viewport();
    const QPoint at = viewport->mapTo(window, QPoint(0, 0));
    QJsonObject report;
    report.insert(QStringLiteral("rows"), rows);
    report.insert(QStringLiteral("rect"), QJsonArray({at.x(), at.y(), viewport->width(), viewport->height()}));
    report.insert(QStringLiteral("visible"), viewport->isVisible() && !viewport->visibleRegion().isEmpty());
    return report;
}

// KELVANE_SCREENSHOT=<png> [KELVANE_RUN_MS=<ms>] [KELVANE_HELP_SCREENSHOT=<png>]: plays the
// animation and, after the time given, saves the whole window as a picture, then the window
// again with the hierarchy's tab raised ("<name>-hierarchy.png"), and beside them what the
// animation list, the z-order list and the hierarchy showed at each ("<name>-panels.json");
// then, when asked, chooses Help and saves the help window too; then closes (the smoke test
// of the program).
void scheduleScreenshot(KelvaneWindow* window)
{
    const QString path = qEnvironmentVariable("KELVANE_SCREENSHOT");
    if (path.isEmpty())
        return;
    const QString helpPath = qEnvironmentVariable("KELVANE_HELP_SCREENSHOT");
    window->playOnceOpened();
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KELVANE_RUN_MS", &ok);
    // The time runs from the end of the project's open, a job of the window's loop.
    const auto afterOpen = [window](int delay, const std::function<void()>& then) {
        ProjectOpenJob* open = window->runningOpen();
        if (!open) {
            QTimer::singleShot(delay, window, then);
            return;
        }
        QObject::connect(open, &LongJob::ended, window,
                         [window, delay, then]() { QTimer::singleShot(delay, window, then); });
    };
    afterOpen(ok && ms > 0 ? ms : 2000, [window, path, helpPath]() {
        windowPicture(window).save(path);
        QJsonObject panels;
        panels.insert(QStringLiteral("animations"), listReport(window, window->animationWidget->ui.treeView));
        panels.insert(QStringLiteral("zOrder"), listReport(window, window->objsInFrameWidget->ui.listView));
        // The hierarchy shares its place with the z-order list: raise its tab for a second
        // picture, then put the z-order list back in front.
        window->boneWidget->raise();
        QTimer::singleShot(500, window, [window, path, helpPath, panels]() mutable {
            windowPicture(window).save(besideShot(path, QStringLiteral("-hierarchy.png")));
            panels.insert(QStringLiteral("hierarchy"), listReport(window, window->boneWidget->ui.treeView));
            window->objsInFrameWidget->raise();
            SafeFileWriter report;
            if (report.open(besideShot(path, QStringLiteral("-panels.json")))
                && report.write(QJsonDocument(panels).toJson()))
                report.commit();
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
    });
}

}

int main(int argc, char* argv[])
{
    HeapSettings::restartWithLargePages(argv);
    HeapSettings::apply();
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

    // The project named on the command line is read while the window is built.
    const QStringList arguments = QCoreApplication::arguments();
    ProjectPreread preread(arguments.size() > 1 ? arguments.last() : QString());

    int result = 0;
    {
        KelvaneWindow window(QCoreApplication::applicationVersion(), arguments);
        scheduleScreenshot(&window);
        result = app.exec();
    }
    // The window's document goes before the application: its loader cancels and joins the
    // decodes under way, which would otherwise run on into the application's end.
    delete KelvaneWindow::kelx;
    KelvaneWindow::kelx = nullptr;
    Prompts::setInstance(nullptr);
    return result;
}
