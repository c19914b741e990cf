#include <QtTest>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include "app/kelvanewindow.h"
#include "app/qtprompts.h"
#include "export/exporttopngdialog.h"
#include "support/editorstart.h"
#include "support/nextmodal.h"
#include "support/menuclick.h"
#include "support/testsupport.h"
#include "support/windowmanagerrun.h"

// Last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The windows the manager shows, from the bottom one to the top one.
QVector<WId> stackingOrder()
{
    QVector<WId> order;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return order;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False),
                           0, 1024, False, XA_WINDOW, &type, &format, &count, &left, &data)
            == Success
        && data && format == 32) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            order << WId(windows[i]);
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return order;
}

// The title of each shown window of ours, bottom to top.
QString describe(const QVector<WId>& order)
{
    QStringList titles;
    for (WId id : order) {
        QString title = QStringLiteral("(not ours)");
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->internalWinId() == id)
                title = QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()),
                                                       widget->windowTitle());
        }
        titles << title;
    }
    return titles.join(QStringLiteral(", "));
}

// The program's own prompts, but for the output name, which is given.
struct NamedOutput : QtPrompts
{
    NamedOutput() { Prompts::setInstance(this); }
    ~NamedOutput() override { Prompts::setInstance(nullptr); }
    QString saveFileName(const QString&, const QString&, const QString&, QString*) override { return answer; }
    QString answer;
};

}

// Under a real window manager (openbox on an X server of 1366 x 768), a failed export
// tells why in a message above the window the user works in, and its progress is gone.
class TestExportUnderWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void failedExportMessageOnTop()
    {
        if (WindowManagerRun::underManager()) {
            failExportFromTheMenu();
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(QStringLiteral("failedExportMessageOnTop"), 150000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    // File > Export Animation To PNG/GIF..., Export, and a base name in a folder that does not
    // exist: the first frame fails before the progress has shown itself.
    void failExportFromTheMenu()
    {
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->frameMargins().isNull(), 30000);
        NamedOutput prompts;
        QTemporaryDir out;
        prompts.answer = out.filePath(QStringLiteral("missing/walk.png"));

        QString seen;
        QStringList faults;
        // The message looked at once it runs, then answered.
        QObject scope;
        onNextModal<QMessageBox>(&scope, [&](QMessageBox* box) {
            seen = box->windowTitle();
            // Longer than a progress dialog waits before it shows itself.
            QTest::qWait(4500);
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                    faults << QStringLiteral("the progress shows: ")
                            + static_cast<QProgressDialog*>(widget)->labelText();
            }
            const QVector<WId> order = stackingOrder();
            if (order.isEmpty() || order.last() != box->internalWinId())
                faults << QStringLiteral("the message is not on top: ") + describe(order);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });

        QVERIFY(chooseFromMenu(window->QMainWindow::menuBar(), window->menuFile, window->actionExport_To_PNG));
        ExportToPngDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = window->findChild<ExportToPngDialog*>()) && dialog->isVisible(), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(dialog, 10000));
        QPointer<ExportToPngDialog> open(dialog);
        // Clicked from inside an event loop, as the program's own loop delivers a click: what
        // the click leaves to be deleted later waits until that loop has control again.
        QEventLoop program;
        QTimer::singleShot(0, &program, [&]() {
            QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            program.quit();
        });
        program.exec();
        QTRY_VERIFY_WITH_TIMEOUT(open.isNull(), 30000);

        QCOMPARE(seen, QStringLiteral("Export failed"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestExportUnderWindowManager)
#include "tst_gl_exportunderwm.moc"
