#include <QtTest>
#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/pictures/pictureloader.h"
#include "export/exporttopngdialog.h"
#include "export/exporttobakedframesdialog.h"
#include "support/editorstart.h"
#include "support/nextmodal.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Answers the file question that a job asks once it has started, and calls
// close() on the window from inside it, as a session end arriving while the
// job runs an event loop would; notes whether the window was still open then.
struct ClosingPrompts : ScriptedPrompts
{
    QString saveFileName(const QString& caption, const QString& directory, const QString& filters,
                         QString* selectedFilter) override
    {
        if (window && !tried) {
            tried = true;
            window->close();
            openAfterClose = window->isVisible();
        }
        return ScriptedPrompts::saveFileName(caption, directory, filters, selectedFilter);
    }

    QPointer<KelvaneWindow> window;
    bool tried = false;
    bool openAfterClose = false;
};

QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
}

}

// A close of the main window that comes while an export or a bake asks for its file name
// ends the program there: the window closes, and nothing is started or written after it.
class TestLongJobClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The export dialog is shown, not run: its job starts from its own OK.
    void closeDuringExport()
    {
        ExampleStart example;
        ClosingPrompts prompts;
        QTemporaryDir out;
        KelvaneWindow* window = example.window;
        QTRY_VERIFY_WITH_TIMEOUT(!KelvaneWindow::kelx->pictureLoader()->busy(), 60000);
        window->actionExport_To_PNG->trigger();
        ExportToPngDialog* dialog = nullptr;
        QTRY_VERIFY(dialog = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<ExportToPngDialog*>(widget); found && found->isVisible())
                    return found;
            return static_cast<ExportToPngDialog*>(nullptr);
        }());
        QVERIFY(window->isVisible());
        prompts.saveFileNames << out.filePath(QStringLiteral("walk.png"));
        prompts.window = window;
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(prompts.tried);
        QVERIFY(!prompts.openAfterClose);
        QTRY_VERIFY(LongJob::running().isEmpty());
        QVERIFY(filesIn(out).isEmpty());
    }

    // A close asked while the program starts and opens its project cancels the open: the
    // pictures on their way are dropped and the window closes, not shown again.
    void closeWhileTheProjectOpens()
    {
        QPointer<KelvaneWindow> closed;
        QTimer::singleShot(0, [&]() {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<KelvaneWindow*>(widget)) {
                    closed = window;
                    window->close();
                }
            }
        });
        ExampleStart example;
        KelvaneWindow* window = example.window;
        QCOMPARE(closed.data(), window);
        QVERIFY(example.opened);
        QVERIFY(KelvaneWindow::kelx->projectFileName.isEmpty());
        QVERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_VERIFY(!window->isVisible());
        // Closed for good: nothing shows it again.
        QTest::qWait(50);
        QVERIFY(!window->isVisible());
    }

    // The bake asks for its name from its dialog's modal run.
    void closeDuringBake()
    {
        ExampleStart example;
        ClosingPrompts prompts;
        QTemporaryDir out;
        KelvaneWindow* window = example.window;
        QTRY_VERIFY_WITH_TIMEOUT(!KelvaneWindow::kelx->pictureLoader()->busy(), 60000);
        prompts.saveFileNames << out.filePath(QStringLiteral("walker.kelxb"));
        prompts.window = window;
        bool ran = false;
        QObject scope;
        onNextModal<ExportToBakedFramesDialog>(&scope, [&](ExportToBakedFramesDialog* dialog) {
            ran = true;
            QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        window->actionExport_Baked_Project->trigger();
        QTRY_VERIFY(ran);
        QTRY_VERIFY(prompts.tried);
        QVERIFY(!prompts.openAfterClose);
        QVERIFY(filesIn(out).isEmpty());
    }
};

QTEST_MAIN(TestLongJobClose)
#include "tst_longjobclose.moc"
