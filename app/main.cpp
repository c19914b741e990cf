#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include "app/qtprompts.h"

int main(int argc, char* argv[])
{
    QCoreApplication::addLibraryPath(QDir::currentPath() + "/plugins");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvane");
    QApplication::setApplicationVersion("r10");
    QApplication::setOrganizationName("Ostrovane");
    QApplication::setOrganizationDomain("ostrovane.com");

    // Questions, warnings and file choosers are Qt dialogs for the whole run.
    QtPrompts prompts;
    Prompts::setInstance(&prompts);

    // Placeholder window until the editor's main window exists.
    QMainWindow window;
    window.setWindowTitle("Kelvane");
    window.resize(1280, 800);
    window.show();
    const int result = app.exec();
    Prompts::setInstance(nullptr);
    return result;
}
