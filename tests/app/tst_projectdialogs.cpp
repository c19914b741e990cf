/*
 * Drives three dialogs without a user and checks what they show, return and leave in the settings.
 * The two modal ones block in exec(), so a zero-delay timer queued beforehand presses the button
 * or key from inside the dialog's own event loop. The missing-images dialog is not run with
 * exec(): its tree is read straight after construction, then it is closed and expected to delete
 * itself. Settings and window pointers are static members shared by the whole process, so the
 * tests set the ones they rely on before building a dialog.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QUndoStack>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "app/navigatingawayfromhomewarning.h"
#include "app/overwritefilesdialog.h"
#include "app/resolvemissingfiledialog.h"
#include "app/resolvemissingimagestreeview.h"
#include "canvas/editorcontext.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "support/testsupport.h"

// The save-outside-the-folder warning, the missing-images dialog and the overwrite question.
class TestProjectDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Both buttons store the check box before they answer; Escape stores nothing.
    void folderWarning_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("checked");
        // The number exec() has to return: 2 for going back, 1 for carrying on, 0 for a rejected
        // dialog.
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stored");
        QTest::newRow("back, cleared") << "navigateBackToProjectDirectoryButton" << false << 2 << true;
        QTest::newRow("here, cleared") << "continueAnywayButton" << false << 1 << true;
        QTest::newRow("here, checked") << "continueAnywayButton" << true << 1 << true;
        // An empty button name stands for the Escape key. The box is cleared in this row too,
        // which shows that a changed box is dropped on Escape.
        QTest::newRow("escape") << QString() << false << 0 << false;
    }
    void folderWarning()
    {
        QFETCH(QString, button);
        QFETCH(bool, checked);
        QFETCH(int, result);
        QFETCH(bool, stored);
        QSettings settings;
        // A value stored by an earlier row has to go, or contains() below would be true even for a
        // dialog that wrote nothing.
        settings.remove(QStringLiteral("showMessageAboutSavingToTheWrongDirectory"));
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = true;
        NavigatingAwayFromHomeWarning warning;
        QVERIFY(warning.alwaysShowThisMessageCheckbox->isChecked());
        warning.alwaysShowThisMessageCheckbox->setChecked(checked);
        // Queued before exec(), which does not return until the dialog ends. The captures by
        // reference hold because this stack frame stays alive while exec() runs the lambda.
        QTimer::singleShot(0, &warning, [&]() {
            if (button.isEmpty())
                QTest::keyClick(&warning, Qt::Key_Escape);
            else
                warning.findChild<QPushButton*>(button)->click();
        });
        QCOMPARE(warning.exec(), result);
        QCOMPARE(settings.contains(QStringLiteral("showMessageAboutSavingToTheWrongDirectory")), stored);
        // After a button the flag follows the box, so "here, cleared" expects false. After Escape
        // it must still be the true set above, although the box was cleared.
        QCOMPARE(KelvaneSettings::showMessageAboutSavingToTheWrongDirectory, stored ? checked : true);
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = true;
    }

    // The project's folders and files, then the project file itself as the
    // selected last row, under the project folder; closing stores the box.
    void missingImagesDialog()
    {
        QUndoStack undo;
        KelvaneWindow host;
        // This pointer and KelvaneWindow::kelx aim at objects on this stack frame, so both go back
        // to null at the end of the test.
        EditorContext::mainWindow = &host;
        KelxData document(&undo, QStringLiteral("r10"), &host);
        KelvaneWindow::kelx = &document;
        document.setFilePath(QStringLiteral("/projects/hero/"));
        document.projectFileName = QStringLiteral("/projects/hero/hero.kelx");
        Folder* folder = new Folder(QStringLiteral("parts"));
        document.appendFolder(folder);
        folder->appendFile(new File(QStringLiteral("parts/arm.png")));
        folder->appendFile(new File(QStringLiteral("parts/leg.png")));
        KelvaneSettings::showMessageAboutMissingImages = true;
        // Cleared first, so that the check after the constructor proves that building the dialog
        // is enough to set it.
        KelvaneSettings::shownMissingImagesOnceForThisFile = false;

        // The QPointer turns null when the dialog is destroyed, which is how the test notices the
        // deletion.
        QPointer<ResolveMissingFileDialog> dialog = new ResolveMissingFileDialog(&host);
        QVERIFY(KelvaneSettings::shownMissingImagesOnceForThisFile);
        ResolveMissingImagesTreeView* tree = dialog->kelvaneFileView;
        QStandardItemModel* rows = tree->model();
        // Two top-level rows: the folder, with both files as its children, and the project file.
        // Only the project row is cut down to its file name; the file rows keep the path they were
        // given.
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->item(0)->rowCount(), 2);
        QCOMPARE(rows->item(0)->text(), QStringLiteral("parts"));
        QCOMPARE(rows->item(0)->child(1)->text(), QStringLiteral("parts/leg.png"));
        QCOMPARE(rows->item(1)->text(), QStringLiteral("hero.kelx"));
        QCOMPARE(tree->currentIndex(), rows->item(1)->index());
        QCOMPARE(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("/projects/hero/"));
        QVERIFY(tree->isColumnHidden(1));
        dialog->showWhenMissingImagesCheckBox->setChecked(false);
        dialog->close();
        // The deletion may come after close() has returned, so this keeps the event loop running
        // until the pointer is null.
        QTRY_VERIFY(!dialog);
        QVERIFY(!KelvaneSettings::showMessageAboutMissingImages);
        QCOMPARE(QSettings().value(QStringLiteral("showMessageAboutMissingImages")).toBool(), false);
        KelvaneSettings::showMessageAboutMissingImages = true;
        document.clear();
        KelvaneWindow::kelx = nullptr;
        EditorContext::mainWindow = nullptr;
    }

    void overwriteAnswers_data()
    {
        // The standard button travels as an int and is cast back in the test. The result is the
        // dialog's own code, from 5 to 8, and not the button's value.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << 7;
        QTest::newRow("yes to all") << int(QDialogButtonBox::YesToAll) << 8;
        QTest::newRow("no") << int(QDialogButtonBox::No) << 5;
        QTest::newRow("no to all") << int(QDialogButtonBox::NoToAll) << 6;
    }
    void overwriteAnswers()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        // The backslash, the space and the forward slash together show that the label gives the
        // path unchanged.
        OverwriteFilesDialog* dialog = new OverwriteFilesDialog(nullptr, QStringLiteral("C:\\a b/c.png"));
        QCOMPARE(dialog->fileNameLabel->text(), QStringLiteral("C:\\a b/c.png"));
        QTimer::singleShot(0, dialog, [dialog, button]() {
            dialog->buttonBox->button(QDialogButtonBox::StandardButton(button))->click();
        });
        QCOMPARE(dialog->exec(), result);
    }
};

QTEST_MAIN(TestProjectDialogs)
#include "tst_projectdialogs.moc"
