#ifndef SCRIPTEDPROMPTS_H
#define SCRIPTEDPROMPTS_H

#include <QList>
#include <QStringList>

#include "document/prompts.h"

// Records every prompt instead of showing it and answers from queues;
// installs itself for its lifetime.
class ScriptedPrompts : public Prompts
{
public:
    ScriptedPrompts() { Prompts::setInstance(this); }
    ~ScriptedPrompts() override { Prompts::setInstance(nullptr); }

    void warning(const QString& title, const QString& text) override { warnings << title + "|" + text; }
    // Recorded among the warnings by what the box says, and apart with its details.
    void detailedWarning(const QString& title, const QString& text, const QString& details) override
    {
        warnings << title + "|" + text;
        warningDetails << details;
    }

    bool missingImages(const QVector<QString>& fullPaths, bool showAgain) override
    {
        missingImageReports << QStringList(fullPaths.toList()).join(QLatin1Char(','));
        Q_UNUSED(showAgain);
        return showMissingImagesAgain;
    }

    // Answers the next queued name (empty, a cancel, when the queue is empty)
    // with the next queued filter (the first filter when none is queued).
    QString saveFileName(const QString& caption, const QString& directory, const QString& filters,
                         QString* selectedFilter) override
    {
        saveDialogs << caption + "|" + directory;
        const QString filter = saveFilters.isEmpty() ? filters.section(QStringLiteral(";;"), 0, 0)
                                                     : saveFilters.takeFirst();
        const QString name = saveFileNames.isEmpty() ? QString() : saveFileNames.takeFirst();
        if (selectedFilter && !name.isEmpty())
            *selectedFilter = filter;
        return name;
    }

    // Answers the next queued choice; closed when the queue is empty.
    HomeDirectoryChoice navigatingAwayFromHome(const QString& directory, bool* showAgain) override
    {
        homeWarnings << directory;
        if (showAgain && warnAgainAfterHomeWarning >= 0)
            *showAgain = warnAgainAfterHomeWarning == 1;
        return homeChoices.isEmpty() ? HomeWarningClosed : homeChoices.takeFirst();
    }

    // Answers the next queued answer; Cancel when the queue is empty.
    bool okCancelWarning(const QString& title, const QString& text) override
    {
        okCancelWarnings << title + "|" + text;
        return okCancelAnswers.isEmpty() ? false : okCancelAnswers.takeFirst();
    }

    // Each answers the next queued value; a cancel when its queue is empty.
    QString existingDirectory(const QString& caption, const QString& directory) override
    {
        directoryDialogs << caption + "|" + directory;
        return directories.isEmpty() ? QString() : directories.takeFirst();
    }
    QStringList openFileNames(const QString& caption, const QString& directory, const QString& filter) override
    {
        openDialogs << caption + "|" + directory + "|" + filter;
        return openFileLists.isEmpty() ? QStringList() : openFileLists.takeFirst();
    }
    QString openFileName(const QString& caption, const QString& directory, const QString& filter) override
    {
        openDialogs << caption + "|" + directory + "|" + filter;
        return openFiles.isEmpty() ? QString() : openFiles.takeFirst();
    }
    bool confirm(const QString& title, const QString& text) override
    {
        confirmations << title + "|" + text;
        return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
    }

    // Answers the next queued choice; a cancel (0) when the queue is empty.
    int updateCheckChoice() override
    {
        ++updateCheckQuestions;
        return updateCheckChoices.isEmpty() ? 0 : updateCheckChoices.takeFirst();
    }
    // Answers the next queued choice; closed when the queue is empty.
    OverwriteChoice overwriteFile(const QString& path) override
    {
        overwriteQuestions << path;
        return overwriteChoices.isEmpty() ? OverwriteClosed : overwriteChoices.takeFirst();
    }
    QList<OverwriteChoice> overwriteChoices;
    QStringList overwriteQuestions;

    QStringList directories;
    QStringList directoryDialogs;
    QList<QStringList> openFileLists;
    QStringList openFiles;
    QStringList openDialogs;
    QList<bool> confirmAnswers;
    QStringList confirmations;

    QStringList warnings;
    // One entry for each detailed warning, in order.
    QStringList warningDetails;
    QStringList missingImageReports;
    bool showMissingImagesAgain = true;

    QStringList saveFileNames;
    QStringList saveFilters;
    QStringList saveDialogs;
    QList<HomeDirectoryChoice> homeChoices;
    QStringList homeWarnings;
    // -1 leaves the check box as it was, 0 or 1 sets it.
    int warnAgainAfterHomeWarning = -1;

    QStringList okCancelWarnings;
    QList<bool> okCancelAnswers;

    QList<int> updateCheckChoices;
    int updateCheckQuestions = 0;
};

#endif
