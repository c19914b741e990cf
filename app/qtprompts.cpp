#include "app/qtprompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/kelvanewindow.h"
#include "app/navigatingawayfromhomewarning.h"
#include "app/overwritefilesdialog.h"
#include "app/resolvemissingfiledialog.h"
#include "app/updatecheckoptionsdialog.h"
#include "canvas/editorcontext.h"
#include "model/kelvanesettings.h"

void QtPrompts::warning(const QString& title, const QString& text)
{
    // Over the dialog that asked for the work, else over the main window.
    QWidget* parent = QApplication::activeModalWidget();
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent ? parent : EditorContext::mainWindow);
    box.exec();
}

bool QtPrompts::missingImages(const QVector<QString>& fullPaths, bool showAgain)
{
    Q_UNUSED(fullPaths);
    // The dialog stores its check box when it goes.
    KelvaneSettings::showMessageAboutMissingImages = showAgain;
    ResolveMissingFileDialog* dialog = new ResolveMissingFileDialog(EditorContext::mainWindow);
    dialog->exec();
    return KelvaneSettings::showMessageAboutMissingImages;
}

QString QtPrompts::saveFileName(const QString& caption, const QString& directory, const QString& filters,
                                QString* selectedFilter)
{
    QFileDialog dialog(EditorContext::mainWindow, caption, directory, filters);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().last();
}

Prompts::HomeDirectoryChoice QtPrompts::navigatingAwayFromHome(const QString& directory, bool* showAgain)
{
    Q_UNUSED(directory);
    const bool before = KelvaneSettings::showMessageAboutSavingToTheWrongDirectory;
    if (showAgain)
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = *showAgain;
    NavigatingAwayFromHomeWarning warning(EditorContext::mainWindow);
    const int result = warning.exec();
    if (showAgain)
        *showAgain = KelvaneSettings::showMessageAboutSavingToTheWrongDirectory;
    // The caller stores a changed choice itself.
    KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = before;
    if (result == 2)
        return NavigateBackHome;
    if (result == 1)
        return SaveHereAnyway;
    return HomeWarningClosed;
}

bool QtPrompts::okCancelWarning(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    EditorContext::mainWindow);
    return box.exec() == QMessageBox::Ok;
}

QString QtPrompts::existingDirectory(const QString& caption, const QString& directory)
{
    return QFileDialog::getExistingDirectory(QApplication::activeModalWidget(), caption, directory,
                                             QFileDialog::ShowDirsOnly);
}

QStringList QtPrompts::openFileNames(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileNames(QApplication::activeModalWidget(), caption, directory, filter);
}

QString QtPrompts::openFileName(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeModalWidget(), caption, directory, filter);
}

bool QtPrompts::confirm(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    EditorContext::mainWindow);
    QFont font = box.font();
    font.setPointSize(int(font.pointSize() * 1.4));
    box.setFont(font);
    return box.exec() == QMessageBox::Ok;
}

int QtPrompts::updateCheckChoice()
{
    // The dialog stores the choice it was accepted with.
    UpdateCheckOptionsDialog dialog(EditorContext::mainWindow);
    return dialog.exec() == QDialog::Accepted ? KelvaneSettings::updateCheckSettings : 0;
}

Prompts::OverwriteChoice QtPrompts::overwriteFile(const QString& path)
{
    // The dialog deletes itself when it closes.
    auto* dialog = new OverwriteFilesDialog(EditorContext::mainWindow, path);
    switch (dialog->exec()) {
    case 7:
        return Overwrite;
    case 8:
        return OverwriteAll;
    case 5:
        return Keep;
    case 6:
        return KeepAll;
    default:
        return OverwriteClosed;
    }
}
