#ifndef PROMPTS_H
#define PROMPTS_H

#include <QString>
#include <QStringList>
#include <QVector>

// Modal questions, warnings and file choosers go through here, so tests can
// answer them without a modal loop. Until the application installs its
// dialogs, every prompt shows nothing and answers as a cancel would.
class Prompts
{
public:
    // Answers of navigatingAwayFromHome.
    enum HomeDirectoryChoice { HomeWarningClosed = 0, SaveHereAnyway = 1, NavigateBackHome = 2 };

    virtual ~Prompts() = default;

    virtual void warning(const QString& title, const QString& text) = 0;
    // A warning whose text stays short, with details (a long list, say) shown
    // in a scrolling box on request; by default the plain warning of the text
    // alone.
    virtual void detailedWarning(const QString& title, const QString& text, const QString& details);
    // Tells which project images did not load; answers whether to tell again
    // for later projects.
    virtual bool missingImages(const QVector<QString>& fullPaths, bool showAgain) = 0;
    // A save-file chooser starting in directory; answers the chosen file, or
    // an empty string when cancelled. selectedFilter receives the name filter
    // in force when the dialog was accepted.
    virtual QString saveFileName(const QString& caption, const QString& directory, const QString& filters,
                                 QString* selectedFilter) = 0;
    // Warns that directory is not the project folder; showAgain is in and out.
    virtual HomeDirectoryChoice navigatingAwayFromHome(const QString& directory, bool* showAgain) = 0;
    // A warning with Ok and Cancel; true only for Ok.
    virtual bool okCancelWarning(const QString& title, const QString& text) = 0;

    // A folder chooser; an empty string when cancelled.
    virtual QString existingDirectory(const QString& caption, const QString& directory) = 0;
    // A chooser of existing files; an empty list when cancelled.
    virtual QStringList openFileNames(const QString& caption, const QString& directory, const QString& filter) = 0;
    // A warning with Ok and Cancel; true only for Ok.
    virtual bool confirm(const QString& title, const QString& text) = 0;
    // Asks how the program checks for updates at start-up; answers 1 (stable),
    // 2 (stable or beta) or 3 (never), or 0 when the question is cancelled.
    virtual int updateCheckChoice() = 0;

    // Answers of overwriteFile.
    enum OverwriteChoice { OverwriteClosed = 0, Overwrite, OverwriteAll, Keep, KeepAll };
    // Asks whether to replace an existing file; closed (keep it) until dialogs are installed.
    virtual OverwriteChoice overwriteFile(const QString& path);

    // A chooser of one existing file; an empty string when cancelled.
    virtual QString openFileName(const QString& caption, const QString& directory, const QString& filter)
    {
        Q_UNUSED(caption);
        Q_UNUSED(directory);
        Q_UNUSED(filter);
        return QString();
    }

    static Prompts* instance();
    // Not owned; null restores the silent default.
    static void setInstance(Prompts* prompts);
};

#endif
