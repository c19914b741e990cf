#ifndef PROMPTS_H
#define PROMPTS_H

#include <QString>
#include <QVector>

// Modal questions and warnings go through here, so tests can answer them
// without a modal loop. The default shows Qt message boxes.
class Prompts
{
public:
    virtual ~Prompts() = default;

    virtual void warning(const QString& title, const QString& text) = 0;
    // Tells which project images did not load; answers whether to tell again
    // for later projects.
    virtual bool missingImages(const QVector<QString>& fullPaths, bool showAgain) = 0;

    static Prompts* instance();
    // Not owned; null restores the default.
    static void setInstance(Prompts* prompts);
};

#endif
