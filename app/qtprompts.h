#ifndef QTPROMPTS_H
#define QTPROMPTS_H

#include "document/prompts.h"

// Prompts as Qt dialogs parented to the window the user works in (the modal dialog on
// top, else the active window, else the main window), so they show above it.
class QtPrompts : public Prompts
{
public:
    void warning(const QString& title, const QString& text) override;
    // Sized to its text and placed on the free area of the screen before it is shown; a text
    // too long for the screen shows its first rows and its last line.
    void detailedWarning(const QString& title, const QString& text, const QString& details) override;
    bool missingImages(const QVector<QString>& fullPaths, bool showAgain) override;
    QString saveFileName(const QString& caption, const QString& directory, const QString& filters,
                         QString* selectedFilter) override;
    HomeDirectoryChoice navigatingAwayFromHome(const QString& directory, bool* showAgain) override;
    QString existingDirectory(const QString& caption, const QString& directory) override;
    QStringList openFileNames(const QString& caption, const QString& directory, const QString& filter) override;
    QString openFileName(const QString& caption, const QString& directory, const QString& filter) override;
    bool confirm(const QString& title, const QString& text) override;
    bool okCancelWarning(const QString& title, const QString& text) override;
    int updateCheckChoice() override;
    OverwriteChoice overwriteFile(const QString& path) override;
};

#endif
