/*
 * Opens the program's prompts over a running editor and looks at them while they block. Each check
 * follows the same path: something that will act on the next modal window is set up first, the
 * prompt is opened, its properties are copied into local variables and it is closed, and the
 * comparisons come after the call has returned. One editor window serves the whole run, made in
 * initTestCase and released in cleanupTestCase. The first test covers which window a prompt
 * belongs to, the second the size and text of a very long warning.
 */
#include <QtTest>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>

#include "app/kelvanewindow.h"
#include "app/qtprompts.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "support/editorstart.h"
#include "support/nextmodal.h"
#include "support/testsupport.h"

// The program's prompts: each one comes up as a window of the window the user works in, the
// modal dialog open at the time or else the main window, so that the window manager keeps it
// above that window.
class TestQtPrompts : public QObject
{
    Q_OBJECT

private slots:
    // The settings are isolated before the editor starts, so that it never starts on the user's
    // own. The wait makes sure the main window is on screen before a prompt has to belong to it.
    void initTestCase()
    {
        TestSupport::isolateSettings();
        editor.reset(new EditorStart);
        editor->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor->window));
    }
    void cleanupTestCase() { editor.reset(); }

    // Twelve prompts, each opened from the main window and from a dialog, give 24 rows. A name
    // added here also needs a branch in the test's ask lambda; without one nothing opens and the
    // row fails with "no prompt came up".
    void promptsBelongToTheWorkingWindow_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("fromDialog");
        const QStringList prompts{"warning",       "okCancelWarning", "confirm",       "saveFileName",
                                  "existingDirectory", "openFileNames", "openFileName", "missingImages",
                                  "navigatingAwayFromHome", "updateCheckChoice", "overwriteFile",
                                  "detailedWarning"};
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

        // Stays null in the rows without a dialog, so there the poll takes the first modal dialog
        // it meets.
        QPointer<QDialog> working;
        QWidget* expected = window;
        QWidget* shown = nullptr;
        QWidget* parent = nullptr;
        // The prompt, once it runs, is looked at and closed.
        QTimer poll;
        // The prompt blocks its caller in an event loop of its own, and a timer still fires there.
        // Polling every 10 ms avoids having to know when the prompt appears.
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, &poll, [&]() {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // In the rows with a dialog, that dialog is itself the active modal window until the
            // prompt opens above it, so it has to be passed over.
            if (!modal || modal == working)
                return;
            poll.stop();
            shown = modal;
            // Read before reject(), because the prompt may be gone once the blocking call returns.
            // Later only the pointer values are compared.
            parent = modal->parentWidget();
            modal->reject();
        });
        // Starts the poll before opening the prompt, since nothing after the blocking call runs
        // until the prompt is closed. The titles, paths and filters are only fillers; the answers
        // are ignored.
        const auto ask = [&]() {
            poll.start();
            bool showAgain = true;
            if (prompt == QLatin1String("warning"))
                prompts.warning(QStringLiteral("Title"), QStringLiteral("Text"));
            else if (prompt == QLatin1String("detailedWarning"))
                prompts.detailedWarning(QStringLiteral("Title"), QStringLiteral("Text"), QStringLiteral("Details"));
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
            // The prompt has to open while the dialog is running, so ask() is queued to run inside
            // its exec(). The reject() afterwards ends that exec() once the prompt has been
            // closed.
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

    // A warning over 2,000 pictures with long names, as the project's refusal report words it
    // or as one line each in its text, opens on the free area of the screen with its OK button
    // there too, shows the rows of its text it keeps uncut, and holds every name in its details.
    void detailedWarningFitsTheScreen_data()
    {
        QTest::addColumn<bool>("report");
        QTest::newRow("refused pictures report") << true;
        QTest::newRow("every name in the text") << false;
    }
    void detailedWarningFitsTheScreen()
    {
        QFETCH(bool, report);
        KelvaneWindow* window = editor->window;
        QtPrompts prompts;
        // The document below is handed no prompts object, so its report has to come through this
        // shared instance.
        Prompts::setInstance(&prompts);
        // Runs on an early return from a failed check as well. Being declared after prompts, it is
        // destroyed first, so the shared pointer is cleared before the object it aims at goes.
        const auto uninstall = qScopeGuard([] { Prompts::setInstance(nullptr); });
        // A folder name of 120 letters makes each line far too long for a narrow box. The folder
        // is never created, only its name is used.
        const QString folderPath = QDir::tempPath() + QStringLiteral("/") + QString(120, QLatin1Char('f'));
        const QString reason = QStringLiteral("Image refused, the file is larger than 320 MB");
        QStringList lines;
        // The number is padded to four digits, so the names run from picture-0000.png to
        // picture-1999.png.
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("%1/picture-%2.png: %3")
                         .arg(folderPath)
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(reason);

        // Filled in while the box is open and compared after it has closed.
        QRect area;
        QRect frame;
        QRect ok;
        QWidget* parent = nullptr;
        QString details;
        bool okShown = false;
        bool textShown = false;
        QString shownText;
        // Has to be registered before either branch below opens the box, as both wait there until
        // it is closed. The click on OK at the end lets them go on.
        onNextModal<QMessageBox>(this, [&](QMessageBox* box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // The available geometry leaves out areas such as task bars, and the frame geometry
            // includes the title bar and borders, so the later comparison covers the whole window.
            area = box->screen()->availableGeometry();
            frame = box->frameGeometry();
            QAbstractButton* button = box->button(QMessageBox::Ok);
            okShown = button && button->isVisible();
            // The button's position is relative to its parent, while the screen area is in global
            // coordinates, so it is converted before the two are compared.
            if (button)
                ok = QRect(button->mapToGlobal(QPoint()), button->size());
            parent = box->parentWidget();
            // The whole text is shown, none of its rows cut off.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            // qt_msgbox_label is the object name Qt gives the message text. The label must be at
            // least as tall as its text needs when wrapped at the label's present width.
            textShown = label && label->isVisible() && label->height() >= label->heightForWidth(label->width());
            details = box->detailedText();
            shownText = box->text();
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
        });
        if (report) {
            KelxData document;
            document.setFilePath(folderPath + QStringLiteral("/"));
            auto* folder = new Folder(QStringLiteral("."));
            document.appendFolder(folder);
            // Builds the same names and paths as the lines above, so that the details of the
            // report can be compared with that list word for word.
            for (int i = 0; i < lines.size(); ++i) {
                const QString name = QStringLiteral("picture-%1.png").arg(i, 4, 10, QLatin1Char('0'));
                folder->appendFile(new File(name));
                document.noteRefusedPicture(folderPath + QStringLiteral("/") + name, reason);
            }
            document.reportPictureProblems();
        } else {
            // The same 2000 lines serve as text and as details: the text is expected to be
            // shortened, the details to stay whole.
            prompts.detailedWarning(QStringLiteral("Pictures Not Loaded"), lines.join('\n'), lines.join('\n'));
        }
        QCOMPARE(parent, window);
        QVERIFY(okShown);
        // On failure the message gives the frame's position and size and the size of the screen
        // area.
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                                     .arg(frame.x())
                                                     .arg(frame.y())
                                                     .arg(frame.width())
                                                     .arg(frame.height())
                                                     .arg(area.width())
                                                     .arg(area.height())));
        QVERIFY(area.contains(ok));
        QVERIFY(textShown);
        QVERIFY2(shownText.startsWith(report ? "These pictures" : lines.first()), qPrintable(shownText));
        // The report's last line sums up the rest; a text cut short ends in an ellipsis.
        QVERIFY2(shownText.endsWith(report ? QString("\nand 1990 more") : QString("\n") + QChar(0x2026)),
                 qPrintable(shownText));
        // One line for each picture, in the order they were added. A newline after the last one
        // would give an extra empty entry and fail the comparison.
        QCOMPARE(details.split('\n'), lines);
    }

private:
    // Shared by all rows of both tests, so a prompt left open by one row would be in the way of
    // the next.
    std::unique_ptr<EditorStart> editor;
};

QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
