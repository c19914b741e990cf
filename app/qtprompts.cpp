#include "app/qtprompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/kelvanewindow.h"
#include "model/kelvanesettings.h"

void QtPrompts::warning(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text);
    box.exec();
}

bool QtPrompts::missingImages(const QVector<QString>& fullPaths, bool showAgain)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Missing images"),
                    QObject::tr("Some images of this project could not be loaded. They are shown as placeholders "
                                "until the files are back in place."),
                    QMessageBox::Ok, KelvaneSettings::mainWindow);
    QStringList paths;
    for (const QString& path : fullPaths) {
        if (!paths.contains(path))
            paths.append(path);
    }
    box.setDetailedText(paths.join(QLatin1Char('\n')));
    QCheckBox* again = new QCheckBox(QObject::tr("Show this message when images are missing"), &box);
    again->setChecked(showAgain);
    box.setCheckBox(again);
    box.exec();
    return again->isChecked();
}

QString QtPrompts::saveFileName(const QString& caption, const QString& directory, const QString& filters,
                                QString* selectedFilter)
{
    QFileDialog dialog(KelvaneSettings::mainWindow, caption, directory, filters);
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
    QMessageBox box(QMessageBox::Warning, QObject::tr("Saving outside the project folder"),
                    QObject::tr("The folder %1 is not the project folder. Image paths are stored relative to "
                                "the project folder, so a project saved elsewhere may not find its images.")
                        .arg(directory),
                    QMessageBox::NoButton, KelvaneSettings::mainWindow);
    QPushButton* back = box.addButton(QObject::tr("Navigate back to project directory"), QMessageBox::AcceptRole);
    QPushButton* here = box.addButton(QObject::tr("I understand. Save here anyway"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    QCheckBox* again = new QCheckBox(QObject::tr("Warn me about this"), &box);
    again->setChecked(!showAgain || *showAgain);
    box.setCheckBox(again);
    box.exec();
    if (showAgain)
        *showAgain = again->isChecked();
    if (box.clickedButton() == back)
        return NavigateBackHome;
    if (box.clickedButton() == here)
        return SaveHereAnyway;
    return HomeWarningClosed;
}

bool QtPrompts::okCancelWarning(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    KelvaneSettings::mainWindow);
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

bool QtPrompts::confirm(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    KelvaneSettings::mainWindow);
    QFont font = box.font();
    font.setPointSize(int(font.pointSize() * 1.4));
    box.setFont(font);
    return box.exec() == QMessageBox::Ok;
}
