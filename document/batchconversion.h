#ifndef BATCHCONVERSION_H
#define BATCHCONVERSION_H

#include <QString>
#include <QStringList>

// Converts project files between the XML (.kelx) and JSON (.kelj) forms, each
// in a document of its own, leaving the open project and its undo stack alone.
class BatchConversion
{
public:
    struct Outcome
    {
        QStringList written;
        QStringList skipped;
        bool stopped = false;
    };
    // The paths below directory (depth first, listing order, hidden entries
    // left out) whose suffix is exactly suffix. Each real folder is searched
    // once, so links that loop back end the search there.
    static QStringList recurseFileList(const QString& directory, const QString& suffix);
    // The target beside source: the name without its last four characters and
    // the target extension.
    static QString targetName(const QString& source, const QString& targetExtension);
    // Opens source and saves it beside itself in the other form, at once; false
    // when it did not open or the save failed.
    static bool convertFile(const QString& source, const QString& targetExtension, const QString& documentName);
};

#endif
