#ifndef TPSTEMPLATEOUTPUT_H
#define TPSTEMPLATEOUTPUT_H

#include <QString>
#include <QtGlobal>

class KelxData;

// Writes a TexturePacker project for the open project's images from a
// template: the output name, the project file's own path and the file list
// are filled in, everything else is copied as it stands.
class TpsTemplateOutput
{
public:
    // The largest template read.
    static constexpr qint64 MaxTemplateBytes = qint64(4) << 20;

    // Empty on success, else the message to show; nothing is written then.
    static QString translateKelxToTemplate(KelxData* document, QString templatePath, QString outputPath);
    // Why the output may not be written, judged by its name alone (nothing is
    // opened): a link, not a regular file, read-only, or a folder that is
    // missing or takes no file. Empty when it may.
    static QString outputProblem(const QString& outputPath);
};

#endif
