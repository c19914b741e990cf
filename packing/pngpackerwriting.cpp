/*
 * Draws a chain of packed sprite sheets and writes each as a .json description beside a .png
 * image. A sheet may lead to an overflow sheet and to the sheet of another folder; collectSheets()
 * flattens those links into a list, with base names from sheetBase(). createJsonSpriteSheet()
 * passes the list one sheet at a time to writeSheet(), which reserves memory, calls createImage()
 * and queues both files in a shared group. The group is committed once the last sheet has
 * succeeded, and only then does recordSheets() tell the replacer. Drawing pauses often so that a
 * stepped worker's owner can run or stop it.
 */
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>

#include <QScopeGuard>

#include <atomic>
#include <cstring>

#include "document/json.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/kelxdata.h"
#include "document/safefilegroup.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "document/sidethread.h"
#include "document/steppedpngwriter.h"
#include "document/steppedworker.h"
#include "packing/folderfilereplacemer.h"
#include "packing/pngpacker.h"

namespace {

// The rows of a picture drawn into its sheet at a time, and how long the drawing runs between two
// turns of a stepped worker's owner.
const int BAND_ROWS = 64;
const int TURN_MILLISECONDS = 4;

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

// The flags go into the description as the texts "true" and "false", not as JSON booleans.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Returning false lets a caller report and leave in one statement. A null error drops the text.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

}

// Returns a null image for a sheet without a valid size, after a stop, or when a picture can't be
// read. Only the last fills why, so the caller has to ask for a stop itself to tell the cases
// apart.
QImage PNGPacker::createImage(QString* why) const
{
    QImage sheet(packedW, packedH, QImage::Format_ARGB32);
    if (sheet.isNull())
        return sheet;
    // Cleared and drawn in bands of rows: on a stepped worker, the owner's loop goes on between them.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    // True means carry on. Below the time limit it answers at once, so small bands don't each pay
    // for a pause; after it, the timer restarts and the pause decides.
    const auto turn = [&sinceTurn]() {
        if (!sinceTurn.hasExpired(TURN_MILLISECONDS))
            return true;
        sinceTurn.restart();
        return SteppedWorker::pause();
    };
    for (int top = 0; top < sheet.height(); top += BAND_ROWS) {
        // Transparent: every byte 0.
        const int rows = qMin(BAND_ROWS, sheet.height() - top);
        // The rows of a QImage lie one after another in memory, so one call clears the whole band.
        // The sizes are widened before the product to keep a large sheet from overflowing int.
        std::memset(sheet.scanLine(top), 0, size_t(sheet.bytesPerLine()) * size_t(rows));
        if (!turn())
            return QImage();
    }
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const PackedImage& image : packedImages) {
        // Read on a side thread, the owner's loop going on; a stop ends the read soon.
        std::atomic<bool> stopped(false);
        qint64 reserved = 0;
        QImage picture;
        QString unreadable;
        // The stop flag goes both to the reader and to the side thread's runner, so a stop noticed
        // while waiting reaches the read in progress.
        SideThread::run([&]() { picture = image.result(&unreadable, &stopped, &reserved); }, &stopped);
        // Gives back what the read reserved on each way out of this turn of the loop, so the
        // budget carries one source picture at a time and not their sum.
        const auto giveBack = qScopeGuard([&reserved]() { ImageBudget::release(reserved); });
        if (stopped.load() || SteppedWorker::stopRequested())
            return QImage();
        if (picture.isNull()) {
            fail(why, unreadable);
            return QImage();
        }
        // A picture 150 rows high is drawn in bands of 64, 64 and 22 rows, from rows 0, 64 and
        // 128.
        for (int top = 0; top < picture.height(); top += BAND_ROWS) {
            const QRect band(0, top, picture.width(), qMin(BAND_ROWS, picture.height() - top));
            // Final positions share an origin with posX and posY, so subtracting these gives the
            // place inside this sheet: finalX 130 with posX 128 lands in column 2. Adding top
            // keeps each band below the one before.
            painter.drawImage(QPoint(image.finalX() - posX, image.finalY() - posY + top), picture, band);
            if (!turn())
                return QImage();
        }
    }
    painter.end();
    return sheet;
}

// The peak for the chain is its largest sheet, not the sum, because writeSheet() releases one
// sheet before the next begins. A sheet counts 4 bytes a pixel plus its costliest picture: 1024 by
// 1024 with a picture of 1000000 bytes gives 5194304.
qint64 PNGPacker::writingBytes() const
{
    qint64 largest = 0;
    for (const PackedImage& image : packedImages)
        largest = qMax(largest, image.drawingBytes());
    qint64 bytes = qint64(packedW) * packedH * 4 + largest;
    if (nextOverflow)
        bytes = qMax(bytes, nextOverflow->writingBytes());
    if (nextFolder)
        bytes = qMax(bytes, nextFolder->writingBytes());
    return bytes;
}

// Expects a name ending in .json, since 5 characters are cut unchecked: "out/hero.json" becomes
// "out/hero". A folder key is added when sheets are split by folder, then a number when they
// overflow.
QString PNGPacker::sheetBase(const QString& fileName, int index, QString* chainBase) const
{
    QString base = fileName.left(fileName.size() - 5);
    if ((nextFolder || previousFolder) && !packedImages.isEmpty())
        base += QLatin1Char('_') + mainSubfolderKey(packedImages.first().fileName());
    // Handed out before the number is added, so the next overflow sheet numbers the plain name
    // instead of stacking a second number on the first.
    if (chainBase)
        *chainBase = base;
    if (nextOverflow || previousOverflow)
        base += paddedNumber(index, 3, QStringLiteral("_"));
    return base;
}

bool PNGPacker::createJsonSpriteSheet(const QString& fileName, int index, FolderFileReplacemer* replacer,
                                      int padding, bool listStyle, bool quarvel, QString* error)
{
    const QVector<Sheet> sheets = sheetsToWrite(fileName, index, padding, error);
    if (sheets.isEmpty())
        return false;
    // Every sheet of the chain and its description replace the old ones together, or none does.
    SafeFileGroup files;
    const QString folder = QFileInfo(fileName).absolutePath();
    for (const Sheet& sheet : sheets) {
        // Leaving here drops the group uncommitted, so sheets already written into it don't
        // replace their old files.
        if (!sheet.sheet->writeSheet(sheet.base, sheet.padding, listStyle, quarvel, folder, files, error))
            return false;
    }
    if (!files.commit())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(files.failedFile(), files.errorString()));
    // Has to follow the writing, because writeSheet() sets the sheetFileName that is recorded
    // here.
    recordSheets(sheets, replacer);
    return true;
}

void PNGPacker::recordSheets(const QVector<Sheet>& written, FolderFileReplacemer* replacer)
{
    if (!replacer)
        return;
    for (const Sheet& sheet : written) {
        replacer->appendSpriteSheet(sheet.sheet->sheetFileName);
        for (const PackedImage& image : qAsConst(sheet.sheet->packedImages))
            replacer->autoAppendReplacementFile(image.getAddress());
    }
}

// Lists this sheet, then its overflow chain, then the next folder's. Only the first sheet gets the
// caller's padding; the linked ones get 0.
void PNGPacker::collectSheets(const QString& fileName, int index, int padding, QVector<Sheet>& sheets)
{
    QString chainBase;
    sheets.append(Sheet{this, sheetBase(fileName, index, &chainBase), padding});
    if (nextOverflow)
        nextOverflow->collectSheets(chainBase + QStringLiteral(".json"), index + 1, 0, sheets);
    // The next folder starts from the caller's name and index 0, so it carries neither this
    // folder's key nor its numbering.
    if (nextFolder)
        nextFolder->collectSheets(fileName, 0, 0, sheets);
}

// An empty list always means a refused name, since collectSheets() adds at least this sheet.
QVector<PNGPacker::Sheet> PNGPacker::sheetsToWrite(const QString& fileName, int index, int padding, QString* error)
{
    QVector<Sheet> sheets;
    if (!fileName.endsWith(QLatin1String(".json"))) {
        fail(error, QStringLiteral("The sprite sheet name %1 does not end in .json.").arg(fileName));
        return sheets;
    }
    collectSheets(fileName, index, padding, sheets);
    return sheets;
}

// Uses the same walk as the writing, so the names match for the same name and index. Padding is 0
// here because it plays no part in them.
QStringList PNGPacker::sheetFiles(const QString& fileName, int index)
{
    QVector<Sheet> sheets;
    collectSheets(fileName, index, 0, sheets);
    QStringList names;
    for (const Sheet& sheet : qAsConst(sheets))
        names << sheet.base + QStringLiteral(".json") << sheet.base + QStringLiteral(".png");
    return names;
}

bool PNGPacker::writeSheet(const QString& base, int padding, bool listStyle, bool quarvel, const QString& folder,
                           SafeFileGroup& files, QString* error)
{
    // Set aside in the image budget while it is drawn and encoded.
    const qint64 sheetBytes = qint64(packedW) * packedH * 4;
    if (!ImageBudget::reserve(sheetBytes))
        return fail(error, QStringLiteral("The sprite sheet %1 was not written: %2.")
                               .arg(base + QStringLiteral(".png"), ImageLimits::memoryRefusal(sheetBytes)));
    // Armed only after the reservation succeeded, so a refused one is not given back. It covers
    // all the returns below.
    const auto giveBack = qScopeGuard([sheetBytes]() { ImageBudget::release(sheetBytes); });
    QString unread;
    const QImage sheet = createImage(&unread);
    // Asked before the other checks, as a stopped drawing also yields a null sheet, which would
    // otherwise be reported as having no size.
    if (SteppedWorker::stopRequested())
        return fail(error, QStringLiteral("The sprite sheet %1 was not written: the writing was stopped.")
                               .arg(base + QStringLiteral(".png")));
    if (!unread.isEmpty())
        return fail(error, QStringLiteral("The sprite sheet %1 was not written: %2.")
                               .arg(base + QStringLiteral(".png"), unread));

    QVariantMap framesObject;
    QVariantList framesList;
    for (PackedImage& image : packedImages) {
        QVariantMap entry;
        const int x = image.finalX() - posX;
        const int y = image.finalY() - posY;
        const int w = image.trimmedWidth(padding);
        const int h = image.trimmedHeight(padding);
        // The frame is the trimmed picture's place in the sheet, while spriteSourceSize below is
        // the same size placed within the untrimmed original.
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
            // In the object form the name is the key, so a second picture of the same name
            // replaces the first. The list form keeps both.
            framesObject.insert(name, entry);
        }
    }
    QVariantMap root;
    if (listStyle)
        root.insert(QStringLiteral("frames"), framesList);
    else
        root.insert(QStringLiteral("frames"), framesObject);

    // Only the part after the last slash, so the description names its image without a folder.
    // Without a slash lastIndexOf() gives -1, and mid(0) keeps the whole base.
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
    // A null sheet that is neither stopped nor unreadable ends here, before any file is opened for
    // it.
    if (sheet.isNull())
        return fail(error, QStringLiteral("The sprite sheet %1 has no size.").arg(imagePath));
    if (SafeFileWriter* json = files.open(jsonPath, folder, QIODevice::WriteOnly | QIODevice::Text)) {
        json->write(Json::encode(root).toUtf8());
        if (json->failed() || !files.close(json))
            return fail(error, QStringLiteral("Cannot write %1: %2").arg(jsonPath, json->errorString()));
    } else {
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(jsonPath, files.errorString()));
    }
    if (SafeFileWriter* image = files.open(imagePath, folder)) {
        if (!SteppedPngWriter::write(sheet, image->device()) || !files.close(image)) {
            // A writer that didn't fail means the encoder gave up, and then there is no device
            // error to quote.
            const QString reason =
                image->failed() ? image->errorString() : QStringLiteral("the image could not be encoded");
            return fail(error, QStringLiteral("Cannot write %1: %2").arg(imagePath, reason));
        }
    } else {
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(imagePath, files.errorString()));
    }
    return true;
}
