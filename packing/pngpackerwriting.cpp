#include <QFileInfo>
#include <QPainter>
#include <QProgressDialog>

#include "document/json.h"
#include "document/kelxdata.h"
#include "document/safefilegroup.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "packing/folderfilereplacemer.h"
#include "packing/pngpacker.h"

namespace {

QVariantMap sizeMap(int w, int h)
{
    QVariantMap map;
    map.insert(QStringLiteral("w"), w);
    map.insert(QStringLiteral("h"), h);
    return map;
}

QVariantMap rectMap(int x, int y, int w, int h)
{
    QVariantMap map = sizeMap(w, h);
    map.insert(QStringLiteral("x"), x);
    map.insert(QStringLiteral("y"), y);
    return map;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void step(QProgressDialog* progress)
{
    if (progress)
        progress->setValue(progress->value() + 1);
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

}

QImage PNGPacker::createImage() const
{
    QImage sheet(packedW, packedH, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const PackedImage& image : packedImages)
        painter.drawImage(image.finalX() - posX, image.finalY() - posY, image.result());
    painter.end();
    return sheet;
}

QString PNGPacker::sheetBase(const QString& fileName, int index, QString* chainBase) const
{
    QString base = fileName.left(fileName.size() - 5);
    if ((nextFolder || previousFolder) && !packedImages.isEmpty())
        base += QLatin1Char('_') + mainSubfolderKey(packedImages.first().fileName());
    if (chainBase)
        *chainBase = base;
    if (nextOverflow || previousOverflow)
        base += paddedNumber(index, 3, QStringLiteral("_"));
    return base;
}

bool PNGPacker::createJsonSpriteSheet(const QString& fileName, int index, FolderFileReplacemer* replacer,
                                      QProgressDialog* progress, int padding, bool listStyle, bool quarvel,
                                      QString* error)
{
    // Every sheet of the chain and its description replace the old ones together, or none does.
    SafeFileGroup files;
    QVector<PNGPacker*> written;
    if (!writeSheets(fileName, index, progress, padding, listStyle, quarvel, files, written, error))
        return false;
    if (!files.commit())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(files.failedFile(), files.errorString()));
    recordSheets(written, replacer);
    return true;
}

bool PNGPacker::writeJsonSpriteSheets(const QString& fileName, int index, FolderFileReplacemer* replacer,
                                      QProgressDialog* progress, int padding, bool listStyle, bool quarvel,
                                      SafeFileGroup& files, QString* error)
{
    QVector<PNGPacker*> written;
    if (!writeSheets(fileName, index, progress, padding, listStyle, quarvel, files, written, error))
        return false;
    recordSheets(written, replacer);
    return true;
}

void PNGPacker::recordSheets(const QVector<PNGPacker*>& written, FolderFileReplacemer* replacer)
{
    if (!replacer)
        return;
    for (PNGPacker* sheet : written) {
        replacer->appendSpriteSheet(sheet->sheetFileName);
        for (const PackedImage& image : qAsConst(sheet->packedImages))
            replacer->autoAppendReplacementFile(image.getAddress());
    }
}

void PNGPacker::collectSheets(const QString& fileName, int index, int padding, QVector<SheetJob>& jobs)
{
    QString chainBase;
    jobs.append(SheetJob{this, sheetBase(fileName, index, &chainBase), padding});
    if (nextOverflow)
        nextOverflow->collectSheets(chainBase + QStringLiteral(".json"), index + 1, 0, jobs);
    if (nextFolder)
        nextFolder->collectSheets(fileName, 0, 0, jobs);
}

QStringList PNGPacker::sheetFiles(const QString& fileName, int index)
{
    QVector<SheetJob> jobs;
    collectSheets(fileName, index, 0, jobs);
    QStringList names;
    for (const SheetJob& job : qAsConst(jobs))
        names << job.base + QStringLiteral(".json") << job.base + QStringLiteral(".png");
    return names;
}

bool PNGPacker::writeSheets(const QString& fileName, int index, QProgressDialog* progress, int padding,
                            bool listStyle, bool quarvel, SafeFileGroup& files, QVector<PNGPacker*>& written,
                            QString* error)
{
    if (!fileName.endsWith(QLatin1String(".json"))) {
        step(progress);
        return fail(error, QStringLiteral("The sprite sheet name %1 does not end in .json.").arg(fileName));
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    QVector<SheetJob> jobs;
    collectSheets(fileName, index, padding, jobs);
    for (const SheetJob& job : qAsConst(jobs)) {
        if (!job.sheet->writeSheet(job.base, progress, job.padding, listStyle, quarvel, folder, files, error))
            return false;
        written.append(job.sheet);
    }
    return true;
}

bool PNGPacker::writeSheet(const QString& base, QProgressDialog* progress, int padding, bool listStyle,
                           bool quarvel, const QString& folder, SafeFileGroup& files, QString* error)
{
    const QImage sheet = createImage();

    QVariantMap framesObject;
    QVariantList framesList;
    for (PackedImage& image : packedImages) {
        QVariantMap entry;
        const int x = image.finalX() - posX;
        const int y = image.finalY() - posY;
        const int w = image.trimmedWidth(padding);
        const int h = image.trimmedHeight(padding);
        entry.insert(QStringLiteral("frame"), rectMap(x, y, w, h));
        entry.insert(QStringLiteral("rotated"), boolText(image.rotated()));
        entry.insert(QStringLiteral("trimmed"), boolText(image.trimmed()));
        entry.insert(QStringLiteral("spriteSourceSize"),
                     rectMap(image.trimmedOffsetX(padding), image.trimmedOffsetY(padding), w, h));
        entry.insert(QStringLiteral("sourceSize"), sizeMap(image.originalWidth(), image.originalHeight()));
        const QString name = quarvel ? image.trimmedFileNameQuarvel() : image.trimmedFileName();
        if (listStyle) {
            entry.insert(QStringLiteral("filename"), name);
            framesList.append(entry);
        } else {
            framesObject.insert(name, entry);
        }
        step(progress);
    }
    QVariantMap root;
    if (listStyle)
        root.insert(QStringLiteral("frames"), framesList);
    else
        root.insert(QStringLiteral("frames"), framesObject);

    const QString component = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    sheetFileName = component + QStringLiteral(".json");

    QVariantMap meta;
    meta.insert(QStringLiteral("app"), QStringLiteral("Kelvane"));
    const QString version = document && !document->documentName.isEmpty() ? document->documentName
                                                                           : QStringLiteral("r10");
    meta.insert(QStringLiteral("version"), version);
    meta.insert(QStringLiteral("format"), QStringLiteral("RGBA8888"));
    meta.insert(QStringLiteral("size"), sizeMap(sheet.width(), sheet.height()));
    meta.insert(QStringLiteral("scale"), 1);
    meta.insert(QStringLiteral("image"), component + QStringLiteral(".png"));
    root.insert(QStringLiteral("meta"), meta);

    const QString jsonPath = base + QStringLiteral(".json");
    const QString imagePath = base + QStringLiteral(".png");
    if (sheet.isNull())
        return fail(error, QStringLiteral("The sprite sheet %1 has no size.").arg(imagePath));
    if (SafeFileWriter* json = files.open(jsonPath, folder, QIODevice::WriteOnly | QIODevice::Text)) {
        json->write(Json::encode(root).toUtf8());
        if (json->failed())
            return fail(error, QStringLiteral("Cannot write %1: %2").arg(jsonPath, json->errorString()));
    } else {
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(jsonPath, files.errorString()));
    }
    if (SafeFileWriter* image = files.open(imagePath, folder)) {
        if (!sheet.save(image->device(), "PNG")) {
            const QString reason =
                image->failed() ? image->errorString() : QStringLiteral("the image could not be encoded");
            return fail(error, QStringLiteral("Cannot write %1: %2").arg(imagePath, reason));
        }
    } else {
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(imagePath, files.errorString()));
    }
    return true;
}
