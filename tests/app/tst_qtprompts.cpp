#include <QtTest>
#include <QDialog>
#include <QPointer>

#include "app/kelvanewindow.h"
#include "app/qtprompts.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

// The program's prompts: each one comes up as a window of the window the user works in, the
// modal dialog open at the time or else the main window, so that the window manager keeps it
// above that window.
class TestQtPrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        editor.reset(new EditorStart);
        editor->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor->window));
    }
    void cleanupTestCase() { editor.reset(); }

    void promptsBelongToTheWorkingWindow_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("fromDialog");
        const QStringList prompts{"warning",       "okCancelWarning", "confirm",       "saveFileName",
                                  "existingDirectory", "openFileNames", "openFileName", "missingImages",
                                  "navigatingAwayFromHome", "updateCheckChoice", "overwriteFile"};
        for (const QString& prompt : prompts) {
            QTest::newRow(qPrintable(prompt + QStringLiteral(", from the window"))) << prompt << false;
            QTest::newRow(qPrintable(prompt + QStringLiteral(", from a dialog"))) << prompt << true;
        }
    }
    void promptsBelongToTheWorkingWindow()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, fromDialog);
        KelvaneWindow* window = editor->window;
        QtPrompts prompts;

        QPointer<QDialog> working;
        QWidget* expected = window;
        QWidget* shown = nullptr;
        QWidget* parent = nullptr;
        // The prompt, once it runs, is looked at and closed.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, &poll, [&]() {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || modal == working)
                return;
            poll.stop();
            shown = modal;
            parent = modal->parentWidget();
            modal->reject();
        });
        const auto ask = [&]() {
            poll.start();
            bool showAgain = true;
            if (prompt == QLatin1String("warning"))
                prompts.warning(QStringLiteral("Title"), QStringLiteral("Text"));
            else if (prompt == QLatin1String("okCancelWarning"))
                prompts.okCancelWarning(QStringLiteral("Title"), QStringLiteral("Text"));
            else if (prompt == QLatin1String("confirm"))
                prompts.confirm(QStringLiteral("Title"), QStringLiteral("Text"));
            else if (prompt == QLatin1String("saveFileName"))
                prompts.saveFileName(QStringLiteral("Save"), QDir::tempPath(), QStringLiteral("(*.png)"), nullptr);
            else if (prompt == QLatin1String("existingDirectory"))
                prompts.existingDirectory(QStringLiteral("Folder"), QDir::tempPath());
            else if (prompt == QLatin1String("openFileNames"))
                prompts.openFileNames(QStringLiteral("Files"), QDir::tempPath(), QStringLiteral("(*.png)"));
            else if (prompt == QLatin1String("openFileName"))
                prompts.openFileName(QStringLiteral("File"), QDir::tempPath(), QStringLiteral("(*.png)"));
            else if (prompt == QLatin1String("missingImages"))
                prompts.missingImages({QStringLiteral("/nowhere/a.png")}, true);
            else if (prompt == QLatin1String("navigatingAwayFromHome"))
                prompts.navigatingAwayFromHome(QDir::tempPath(), &showAgain);
            else if (prompt == QLatin1String("updateCheckChoice"))
                prompts.updateCheckChoice();
            else if (prompt == QLatin1String("overwriteFile"))
                prompts.overwriteFile(QDir::temp().filePath(QStringLiteral("a.png")));
        };

        if (fromDialog) {
            working = new QDialog(window);
            expected = working;
            QTimer::singleShot(0, working, [&]() {
                ask();
                working->reject();
            });
            working->exec();
            delete working;
        } else {
            ask();
        }
        QVERIFY2(shown, "no prompt came up");
        QCOMPARE(parent, expected);
    }

private:
    std::unique_ptr<EditorStart> editor;
};

QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
