#include <QtTest>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

#include "app/kelvanewindow.h"
#include "panels/filevieweditor.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/examplefilerow.h"
#include "support/testsupport.h"

namespace {

// Set in the copy of this program that runs under the window manager.
const char* const UNDER_MANAGER = "KELVANE_TEST_UNDER_WINDOW_MANAGER";

}

// Under a real window manager (openbox on the X server of xvfb-run), the
// default-pivot editor opened by a double-click is mapped and exposed every
// time, so its modal loop never holds the input of an unseen window.
class TestPivotEditorUnderWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The editor runs in a copy of this program started once openbox manages
    // the screen, so that it meets the manager from its start, as a user's does.
    void editorIsExposedEachTime()
    {
        if (qEnvironmentVariableIsSet(UNDER_MANAGER)) {
            openEditorManyTimes();
            return;
        }
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("openbox is not installed (scripts/deps.sh installs it)");
        QProcess manager;
        manager.start(openbox, {QStringLiteral("--sm-disable")});
        QVERIFY(manager.waitForStarted());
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
        QVERIFY2(framed, "openbox framed no window");
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(UNDER_MANAGER), QStringLiteral("1"));
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.start(QCoreApplication::applicationFilePath(), {QStringLiteral("editorIsExposedEachTime")});
        const bool finished = editor.waitForFinished(120000);
        manager.terminate();
        manager.waitForFinished(5000);
        QVERIFY(finished);
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
    }

private:
    void openEditorManyTimes()
    {
        ExampleStart start;
        QVERIFY(QTest::qWaitForWindowExposed(start.window, 30000));
        FileView* view = start.window->filePaletteWidget->fileview();
        const QModelIndex row = exampleFileRow(start, QStringLiteral("images/head.png"));
        QVERIFY(row.isValid());
        QTRY_VERIFY(view->visualRect(row).isValid());

        QStringList unseen;
        for (int attempt = 0; attempt < 40; ++attempt) {
            bool ran = false;
            QTimer closer;
            closer.setInterval(0);
            connect(&closer, &QTimer::timeout, this, [&]() {
                auto* editor = qobject_cast<FileViewEditor*>(QApplication::activeModalWidget());
                if (!editor)
                    return;
                closer.stop();
                ran = true;
                if (!QTest::qWaitForWindowExposed(editor, 10000))
                    unseen << QString::number(attempt);
                editor->reject();
            });
            closer.start();
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
            QVERIFY(ran);
        }
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("never exposed at attempts ") + unseen.join(", ")));
    }
};

QTEST_MAIN(TestPivotEditorUnderWindowManager)
#include "tst_gl_pivoteditorunderwm.moc"
