#include "app/qtprompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/kelvanewindow.h"
#include "app/navigatingawayfromhomewarning.h"
#include "app/overwritefilesdialog.h"
#include "app/resolvemissingfiledialog.h"
#include "app/updatecheckoptionsdialog.h"
#include "canvas/editorcontext.h"
#include "model/kelvanesettings.h"

namespace {

// The modal dialog on top, else the active window, else the main window.
QWidget* workingWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && active->windowType() != Qt::Popup && active->windowType() != Qt::ToolTip)
        return active;
    return EditorContext::mainWindow;
}

// Runs a prompt made with new and deletes it, unless its parent took it along meanwhile.
template <typename Dialog, typename Read>
auto ask(Dialog* dialog, Read read)
{
    QPointer<Dialog> guard(dialog);
    const int result = dialog->exec();
    auto answer = read(guard.data(), result);
    delete guard.data();
    return answer;
}

int exitCode(QDialog*, int result)
{
    return result;
}

}

void QtPrompts::warning(const QString& title, const QString& text)
{
    ask(new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, workingWindow()), exitCode);
}

bool QtPrompts::missingImages(const QVector<QString>& fullPaths, bool showAgain)
{
    Q_UNUSED(fullPaths);
    // The dialog stores its check box when it goes.
    KelvaneSettings::showMessageAboutMissingImages = showAgain;
    // The dialog deletes itself when it closes.
    (new ResolveMissingFileDialog(workingWindow()))->exec();
    return KelvaneSettings::showMessageAboutMissingImages;
}

QString QtPrompts::saveFileName(const QString& caption, const QString& directory, const QString& filters,
                                QString* selectedFilter)
{
    auto* dialog = new QFileDialog(workingWindow(), caption, directory, filters);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    return ask(dialog, [selectedFilter](QFileDialog* shown, int result) {
        if (!shown || result != QDialog::Accepted || shown->selectedFiles().isEmpty())
            return QString();
        if (selectedFilter)
            *selectedFilter = shown->selectedNameFilter();
        return shown->selectedFiles().last();
    });
}

Prompts::HomeDirectoryChoice QtPrompts::navigatingAwayFromHome(const QString& directory, bool* showAgain)
{
    Q_UNUSED(directory);
    const bool before = KelvaneSettings::showMessageAboutSavingToTheWrongDirectory;
    if (showAgain)
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = *showAgain;
    const int result = ask(new NavigatingAwayFromHomeWarning(workingWindow()), exitCode);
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
    return ask(new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                               workingWindow()),
               exitCode)
        == QMessageBox::Ok;
}

QString QtPrompts::existingDirectory(const QString& caption, const QString& directory)
{
    return QFileDialog::getExistingDirectory(workingWindow(), caption, directory,
                                             QFileDialog::ShowDirsOnly);
}

QStringList QtPrompts::openFileNames(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileNames(workingWindow(), caption, directory, filter);
}

QString QtPrompts::openFileName(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(workingWindow(), caption, directory, filter);
}

bool QtPrompts::confirm(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                workingWindow());
    QFont font = box->font();
    font.setPointSize(int(font.pointSize() * 1.4));
    box->setFont(font);
    return ask(box, exitCode) == QMessageBox::Ok;
}

int QtPrompts::updateCheckChoice()
{
    // The dialog stores the choice it was accepted with.
    return ask(new UpdateCheckOptionsDialog(workingWindow()), exitCode) == QDialog::Accepted
        ? KelvaneSettings::updateCheckSettings
        : 0;
}

Prompts::OverwriteChoice QtPrompts::overwriteFile(const QString& path)
{
    // The dialog deletes itself when it closes.
    auto* dialog = new OverwriteFilesDialog(workingWindow(), path);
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
