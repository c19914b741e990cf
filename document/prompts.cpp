/*
 * Holds the one process-wide choice of who answers the program's prompts. Callers reach it through
 * instance(), which hands out whatever setInstance() last stored, or a built-in silent answerer
 * while nothing is stored.
 */
#include "document/prompts.h"

namespace {

// Answers every prompt as a user who cancels would, and shows nothing: the
// seam's answer until the application installs its dialogs.
class NeutralPrompts final : public Prompts
{
public:
    void warning(const QString&, const QString&) override {}
    // Handing showAgain back leaves the caller's setting as it was.
    bool missingImages(const QVector<QString>&, bool showAgain) override { return showAgain; }
    QString saveFileName(const QString&, const QString&, const QString&, QString*) override { return QString(); }
    HomeDirectoryChoice navigatingAwayFromHome(const QString&, bool*) override { return HomeWarningClosed; }
    bool okCancelWarning(const QString&, const QString&) override { return false; }
    QString existingDirectory(const QString&, const QString&) override { return QString(); }
    QStringList openFileNames(const QString&, const QString&, const QString&) override { return QStringList(); }
    bool confirm(const QString&, const QString&) override { return false; }
    int updateCheckChoice() override { return 0; }
};

Prompts* installed = nullptr;

}

// Details are dropped here; an implementation that can show them overrides this.
void Prompts::detailedWarning(const QString& title, const QString& text, const QString& details)
{
    Q_UNUSED(details);
    warning(title, text);
}

Prompts::OverwriteChoice Prompts::overwriteFile(const QString&)
{
    return OverwriteClosed;
}

Prompts* Prompts::instance()
{
    // Built on the first call, so a prompt asked during static initialisation still gets an
    // answerer, never null.
    static NeutralPrompts neutral;
    return installed ? installed : &neutral;
}

void Prompts::setInstance(Prompts* prompts)
{
    installed = prompts;
}
