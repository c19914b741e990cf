/*
 * Fills in a project template by plain text search and replacement, without parsing it as XML, and
 * then saves the result with a single commit. The template is read whole under a size limit, and
 * the name, the file's own path and the image list are replaced in that order. A place that does
 * not have the expected shape is left as the template has it. outputProblem is asked just before
 * writing and can also be called on its own to judge a name beforehand.
 */
#include "packing/tpstemplateoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include "document/filereadlimits.h"
#include "document/kelxdata.h"
#include "document/safefilewriter.h"

namespace {

// File names may hold characters such as & or the angle brackets, which would break the XML they
// are inserted into.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

}

QString TpsTemplateOutput::translateKelxToTemplate(KelxData* document, QString templatePath, QString outputPath)
{
    // The searches below look for forward slashes alone, so both paths are brought to that form
    // first.
    templatePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    outputPath.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // A folder is refused here too: the dialog lists folders whose names end in .tps, and with an
    // empty list it passes the template folder itself.
    const QFileInfo templateInfo(templatePath);
    if (templatePath.isEmpty() || !templateInfo.exists() || templateInfo.isDir())
        return QStringLiteral("*.tps file generation failed.  Missing *.tps template file.");
    // Users add their own templates: a link to a pipe or a device, or a huge file, is refused.
    const QString what = QStringLiteral("a *.tps template");
    QFile templateFile(templatePath);
    // An empty refusal means go on; the steps below run or are skipped by it, and one message at
    // the end reports whichever failed.
    QString refusal =
        FileReadLimits::open(&templateFile, what, MaxTemplateBytes, QIODevice::ReadOnly | QIODevice::Text);
    const QByteArray bytes =
        refusal.isEmpty() ? FileReadLimits::readAll(&templateFile, MaxTemplateBytes) : QByteArray();
    // Measured on the bytes really read. The limit is 4 << 20 = 4194304 bytes, and a template of
    // exactly that size still passes.
    if (refusal.isEmpty() && bytes.size() > MaxTemplateBytes)
        refusal = FileReadLimits::reason(FileReadLimits::TooLarge, what, MaxTemplateBytes);
    if (!refusal.isEmpty())
        return QStringLiteral("*.tps file generation failed. The template %1 cannot be read: %2")
            .arg(templatePath, refusal);
    QString text = QString::fromUtf8(bytes);
    templateFile.close();

    QString outputName = outputPath;
    const int dot = outputName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        outputName = outputName.left(dot);
    const int nameSlash = outputName.lastIndexOf(QLatin1Char('/'));
    if (nameSlash >= 0)
        outputName = outputName.mid(nameSlash + 1);
    // Every placeholder is replaced, so /out/hero.tps puts hero in each spot. This comes before
    // the path and the file list are inserted, so their text is not searched for the placeholder.
    text.replace(QStringLiteral("%stps"), escaped(outputName));

    const QString fileNameKey = QStringLiteral("<key>fileName</key>");
    const int keyAt = text.indexOf(fileNameKey);
    if (keyAt >= 0) {
        const int p = keyAt + fileNameKey.size();
        const int nextKey = text.indexOf(QStringLiteral("<key>"), p);
        const int firstTag = text.indexOf(QLatin1Char('<'), p);
        const int open = text.indexOf(QStringLiteral("<string>"), p);
        const int close = text.indexOf(QStringLiteral("</string>"), p);
        // The path is filled in only when a string element is the first tag after the key and
        // closes before the next key. Otherwise the search could have found the string of a later
        // key and overwritten that.
        if (open >= 0 && open < close && firstTag == open && nextKey > close) {
            // The replaced stretch lies between the two tags; for an empty string its length is 0
            // and the path is simply inserted.
            const int start = open + int(qstrlen("<string>"));
            text.replace(start, close - start, escaped(outputPath));
        }
    }

    const int lastSlash = outputPath.lastIndexOf(QLatin1Char('/'));
    if (lastSlash >= 0) {
        // The trailing slash is kept, so /out/ turns /out/img/a.png into img/a.png but does not
        // match a neighbour such as /output/a.png. Images outside the folder keep their names as
        // they came.
        const QString outputFolder = outputPath.left(lastSlash + 1);
        const QString listKey = QStringLiteral("<key>fileList</key>");
        const int listAt = text.indexOf(listKey);
        if (listAt >= 0) {
            const int p = listAt + listKey.size();
            const int firstTag = text.indexOf(QLatin1Char('<'), p);
            const int emptyArray = text.indexOf(QStringLiteral("<array/>"), p);
            // Only an empty array directly after the key is filled, so a list already written in
            // the template is kept. The test for 0 or more is needed because both searches give -1
            // when they find nothing.
            if (firstTag >= 0 && firstTag == emptyArray) {
                QStringList entries = document ? document->fileNames(true, true, true) : QStringList();
                for (QString& entry : entries) {
                    if (entry.startsWith(outputFolder))
                        entry.remove(0, outputFolder.size());
                    // An opening angle bracket marks an image that comes from a sprite sheet. It
                    // must be looked for before escaping, which would hide it, and returning here
                    // leaves the output file untouched.
                    if (entry.contains(QLatin1Char('<')))
                        return QStringLiteral("*.tps file generation failed. Generating spritesheets from projects "
                                              "already using spritesheets is not yet supported");
                }
                QString list = QStringLiteral("<array>\n");
                for (const QString& entry : qAsConst(entries))
                    list += QStringLiteral("            <filename>") + escaped(entry) + QStringLiteral("</filename>\n");
                list += QStringLiteral("        </array>");
                text.replace(emptyArray, int(qstrlen("<array/>")), list);
            }
        }
    }

    // Written only into the folder it names: never through a link at its name.
    QString refused = outputProblem(outputPath);
    if (refused.isEmpty()) {
        // Opening, writing and committing are chained, so the first step to fail stops the rest
        // and its error is the one reported.
        SafeFileWriter out;
        const QString folder = QFileInfo(outputPath).absolutePath();
        if (!out.openInside(outputPath, folder, QIODevice::WriteOnly | QIODevice::Text)
            || !out.write(text.toUtf8()) || !out.commit())
            refused = out.errorString();
    }
    if (!refused.isEmpty())
        return QStringLiteral("*.tps file generation failed. The output file %1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(outputPath), refused);
    return QString();
}

QString TpsTemplateOutput::outputProblem(const QString& outputPath)
{
    if (outputPath.isEmpty())
        return QObject::tr("no file name was given");
    const QFileInfo info(outputPath);
    const QString folder = info.absolutePath();
    // Links are ruled out first because the QFileInfo tests below look through a link at its
    // target.
    const QString linked = SafeFileWriter::destinationProblem(outputPath, folder);
    if (!linked.isEmpty())
        return linked;
    // A whole new file takes the old one's place: the folder must take one.
    const QFileInfo place(folder);
    if (!place.isDir())
        return QObject::tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder));
    if (!place.isWritable())
        return QObject::tr("the folder %1 is read-only").arg(QDir::toNativeSeparators(folder));
    // A name not in use yet needs no more than a folder that can take it.
    if (!info.exists())
        return QString();
    // Asked before isFile, which is false for a folder as well and would give the wrong reason.
    if (info.isDir())
        return QObject::tr("it is a folder");
    if (!info.isFile())
        return QObject::tr("it is not a regular file (a pipe or a device)");
    // Marked read-only for everyone: kept even where the user could replace it.
    const QFileDevice::Permissions anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // isWritable can be true for a privileged user even when no write bit is set, so the bits are
    // tested too: mode 0444 is refused, 0644 passes.
    if (!info.isWritable() || !(info.permissions() & anyWrite))
        return QObject::tr("the file is read-only");
    return QString();
}
