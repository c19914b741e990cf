#ifndef QTPROMPTS_H
#define QTPROMPTS_H

#include "document/prompts.h"

// Prompts as Qt message boxes.
class QtPrompts : public Prompts
{
public:
    void warning(const QString& title, const QString& text) override;
    bool missingImages(const QVector<QString>& fullPaths, bool showAgain) override;
};

#endif
