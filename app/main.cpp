#include <QApplication>
#include <QDir>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QCoreApplication::addLibraryPath(QDir::currentPath() + "/plugins");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelvane");
    QApplication::setApplicationVersion("r10");
    QApplication::setOrganizationName("Ostrovane");
    QApplication::setOrganizationDomain("ostrovane.com");

    // Placeholder window until the editor's main window exists.
    QMainWindow window;
    window.setWindowTitle("Kelvane");
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
