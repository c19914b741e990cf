#ifndef SCRIPTEDPROMPTS_H
#define SCRIPTEDPROMPTS_H

#include <QStringList>

#include "document/prompts.h"

// Records every prompt instead of showing it; installs itself for its lifetime.
class ScriptedPrompts : public Prompts
{
public:
    ScriptedPrompts() { Prompts::setInstance(this); }
    ~ScriptedPrompts() override { Prompts::setInstance(nullptr); }

    void warning(const QString& title, const QString& text) override { warnings << title + "|" + text; }

    bool missingImages(const QVector<QString>& fullPaths, bool showAgain) override
    {
        missingImageReports << QStringList(fullPaths.toList()).join(QLatin1Char(','));
        Q_UNUSED(showAgain);
        return showMissingImagesAgain;
    }

    QStringList warnings;
    QStringList missingImageReports;
    bool showMissingImagesAgain = true;
};

#endif
