// KelxData's opening: reading a project file in either form, and the XML form's root.
#include "document/kelxdata.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUndoStack>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cstring>
#include <iostream>

#include "document/file.h"
#include "document/filereadlimits.h"
#include "document/folder.h"
#include "document/json.h"
#include "document/pictures/filestamp.h"
#include "document/pictures/pictureloader.h"
#include "document/projectpreread.h"
#include "document/projectwriter.h"
#include "document/readcheckpoint.h"
#include "document/xmlchildren.h"
#include "model/animation.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// The largest project file read.
const qint64 MAX_PROJECT_BYTES = FileReadLimits::MaxTextBytes;

void reportReadError(const char* prefix, const QString& fileName, const char* separator, const QString& error)
{
    std::cerr << prefix << fileName.toLocal8Bit().constData() << separator << error.toLocal8Bit().constData()
              << std::endl;
}

int countLines(const QByteArray& bytes)
{
    return bytes.count('\n') + (bytes.isEmpty() || bytes.endsWith('\n') ? 0 : 1);
}

// A file's bytes read whole in pieces, handed on to one reader; each piece
// goes as soon as the reader has taken it.
class PieceDevice : public QIODevice
{
public:
    PieceDevice() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    // Reads the device to its end, or to one byte past limit, and answers the
    // lines it holds, counted as countLines() counts them.
    int fill(QIODevice* source, qint64 limit)
    {
        int lines = 0;
        char last = '\n';
        qint64 total = 0;
        while (total <= limit) {
            QByteArray piece = source->read(qMin(PIECE_SIZE, limit + 1 - total));
            if (piece.isEmpty())
                break;
            total += piece.size();
            lines += piece.count('\n');
            last = piece.back();
            pieces.append(piece);
        }
        return lines + (last == '\n' ? 0 : 1);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        qint64 left = QIODevice::bytesAvailable() - offset;
        for (int i = next; i < pieces.size(); ++i)
            left += pieces.at(i).size();
        return left;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize && next < pieces.size()) {
            const QByteArray& piece = pieces.at(next);
            const qint64 count = qMin(maxSize - done, qint64(piece.size()) - offset);
            std::memcpy(data + done, piece.constData() + offset, size_t(count));
            done += count;
            offset += count;
            if (offset == piece.size()) {
                pieces[next++] = QByteArray();
                offset = 0;
            }
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 PIECE_SIZE = 1 << 20;
    QVector<QByteArray> pieces;
    int next = 0;
    qint64 offset = 0;
};

}

void KelxData::applyPixelArtMode(bool pixels)
{
    KelvaneSettings::pixelArtMode = pixels;
    // A read off the window's thread leaves the menu to showPixelArtMode() once it is done.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        showPixelArtMode();
}

void KelxData::showPixelArtMode()
{
    if (QAction* action = EditorQueries::current().windowAction(QStringLiteral("actionPixel_Art_Mode")))
        action->setChecked(KelvaneSettings::pixelArtMode);
}

Folder* KelxData::folderForReading(QString* name, int atlas, const QVector<QString>& sheets)
{
    if (!projectFolder.isEmpty())
        name->remove(projectFolder);
    *name = File::removeLeadingSlashes(*name);
    if (name->isEmpty())
        *name = QStringLiteral(".");
    if (atlas >= 0 && atlas < sheets.size() && !sheets.at(atlas).isEmpty()) {
        // A sheet named outside the project folder is taken as the name it is written back with.
        const QString sheet = QLatin1Char('<') + ProjectWriter::insideName(sheets.at(atlas)) + QLatin1Char('>');
        // The sheet's top frames live in the folder named by the sheet alone.
        *name = *name == QLatin1String(".") ? sheet : sheet + QLatin1Char('/') + *name;
    }
    Folder* target = folder(*name);
    if (!target) {
        appendFolder(new Folder(QString(), false));
        target = folder(-1);
    }
    return target;
}

void KelxData::readDataFromKelx(QXmlStreamReader* stream)
{
    if (!stream)
        return;
    readPixelArtMode = false;
    if (stream->isStartElement() && stream->name() == QLatin1String("kelvane_data")) {
        const QXmlStreamAttributes root = stream->attributes();
        bool ok = false;
        const int mode = root.value(QLatin1String("pixel_mode")).toString().toInt(&ok, 10);
        const bool pixels = root.hasAttribute(QLatin1String("pixel_mode")) && ok && mode == 1;
        readPixelArtMode = pixels;
    }
    if (window && stream->isStartElement() && stream->name() == QLatin1String("kelvane_data"))
        applyPixelArtMode(readPixelArtMode);
    stream->readNext();

    QVector<QString> sheets;
    FileIdMap fileIdMap;
    QMap<int, int> tagIdMap;
    int folderNumber = 0;
    readChildElementsInside(stream, QStringLiteral("kelvane_data"), [&](const QStringRef& element) {
        if (element == QLatin1String("atlas")) {
            stream->readNextStartElement();
            while (!stream->atEnd() && stream->isStartElement() && stream->name() == QLatin1String("i")) {
                sheets.append(stream->attributes().value(QLatin1String("name")).toString());
                stream->skipCurrentElement();
                stream->readNext();
                if (!stream->atEnd() && !stream->isStartElement())
                    stream->readNext();
            }
        } else if (element == QLatin1String("folder")) {
            const QXmlStreamAttributes attributes = stream->attributes();
            stream->readNext();
            QString name = attributes.value(QLatin1String("name")).toString();
            int atlas = -1;
            if (attributes.hasAttribute(QLatin1String("atlas"))) {
                bool ok = false;
                atlas = attributes.value(QLatin1String("atlas")).toString().toInt(&ok, 10);
                if (!ok)
                    atlas = 0;
            }
            Folder* target = folderForReading(&name, atlas, sheets);
            target->loadFromStream(stream, name, fileIdMap, folderNumber);
            ++folderNumber;
        } else if (element == QLatin1String("tag_list")) {
            stream->readNext();
            tags.loadFromStream(stream, true, &tagIdMap);
        } else if (element == QLatin1String("entity")) {
            appendEntity(new Entity(false), -1);
            entity(-1)->loadFromStream(stream, fileIdMap, tagIdMap);
        } else {
            return XmlChild::Skip;
        }
        return XmlChild::Read;
    });
    deleteCorruptTimelines();
}

void KelxData::deleteCorruptTimelines()
{
    for (Entity* entity : QVector<Entity*>(entities)) {
        for (int a = 0; entity && a < entity->animationCount(); ++a) {
            Animation* animation = entity->animation(a);
            for (int t = 0; animation && t < animation->timelineCount();) {
                Timeline* timeline = animation->timeline(t);
                const int before = animation->timelineCount();
                if (timeline && timeline->isCorrupt())
                    animation->deleteTimelineCommand(t);
                // The next timeline has moved into this row only when one went.
                if (animation->timelineCount() == before)
                    ++t;
            }
        }
    }
}

void KelxData::resolveSubEntityAddresses()
{
    for (Entity* entity : qAsConst(entities)) {
        if (!entity)
            continue;
        entity->forEachTimelineKey([this](TimelineKey* key) {
            Timeline* timeline = key->parentTimeline();
            if (timeline && timeline->isSubEntity() && key->entityInfo().hasLoadPositions()) {
                // Positions that name nothing leave the key playing nothing.
                key->entityInfo().animationAddress() = Address();
                key->entityInfo().resolve(this);
            }
        });
    }
}

void KelxData::sortReadKeys()
{
    for (Entity* entity : qAsConst(entities)) {
        for (int a = 0; entity && a < entity->animationCount(); ++a) {
            Animation* animation = entity->animation(a);
            if (!animation)
                continue;
            bool sorted = true;
            for (int m = 1; sorted && m < animation->mainlineKeyCount(); ++m) {
                MainlineKey* previous = animation->mainlineKey(m - 1);
                MainlineKey* current = animation->mainlineKey(m);
                sorted = !previous || !current || previous->currentTime() <= current->currentTime();
            }
            if (!sorted)
                animation->sortMainlineKeysByTime(-1);
            for (int t = 0; t < animation->timelineCount(); ++t) {
                Timeline* timeline = animation->timeline(t);
                bool keysSorted = true;
                for (int k = 1; timeline && keysSorted && k < timeline->keyCount(); ++k) {
                    TimelineKey* previous = timeline->key(k - 1);
                    TimelineKey* current = timeline->key(k);
                    keysSorted = !previous || !current || previous->time(true) <= current->time(true);
                }
                if (!keysSorted)
                    timeline->sortKeysByTime(-1);
            }
        }
    }
}

bool KelxData::openFile(QString fileName)
{
    if (!readProjectFile(fileName))
        return false;
    finishOpening();
    return true;
}

bool KelxData::readProjectFile(QString fileName)
{
    KelvaneSettings::hasMissingImages = false;
    KelvaneSettings::missingImageFullPaths.clear();
    refusedPictures.clear();
    finishingPart = 0;
    presentFiles.clear();
    presentJudging = false;
    KelvaneSettings::AutoSaveSuppressor suppression;
    // The pictures go to the workers as they are read; a document read apart
    // waits for them all at the end.
    gatheringPictures = true;
    // The project's folder prefixes every file it names, sounds too: it must not
    // depend on the working folder staying as it was.
    if (QFileInfo(fileName).isRelative())
        fileName = QFileInfo(fileName).absoluteFilePath();
    projectFileName = fileName;

    auto fail = [this]() {
        gatheringPictures = false;
        clear();
        projectFileName.clear();
        setFilePath(QString());
        return false;
    };

    const QString extension = fileName.right(4).toLower();
    const bool xml = extension == QLatin1String("kelx");
    if (!xml && extension != QLatin1String("kelj")) {
        reportReadError("Error: Cannot read file-", fileName, ": ", tr("not a .kelx or .kelj project"));
        return fail();
    }
    // A pipe or device would block or never end, and a huge file would take all memory:
    // both are refused before a byte is read.
    QFile file(fileName);
    const QString refusal =
        FileReadLimits::open(&file, tr("a project"), MAX_PROJECT_BYTES, QIODevice::ReadOnly | QIODevice::Text);
    if (!refusal.isEmpty()) {
        reportReadError("Error: Cannot read file-", fileName, ": ", refusal);
        return fail();
    }
    // One read: the lines the progress counts come from the same bytes. The
    // XML form is kept in pieces that go as the reader takes them, the JSON
    // form in one block that goes once decoded.
    QByteArray bytes;
    PieceDevice pieces;
    if (xml) {
        readLines = pieces.fill(&file, MAX_PROJECT_BYTES);
    } else {
        // A project named at the start may have been read already, from this very file.
        if (!ProjectPreread::take(FileStamp::of(file.handle()), &bytes)
            && !ProjectPreread::readText(&file, MAX_PROJECT_BYTES, &bytes))
            return fail();
        readLines = countLines(bytes);
    }
    // One that grew after the check is still refused.
    if (pieces.bytesAvailable() > MAX_PROJECT_BYTES || bytes.size() > MAX_PROJECT_BYTES) {
        reportReadError("Error: Cannot read file-", fileName, ": ",
                        FileReadLimits::reason(FileReadLimits::TooLarge, tr("a project"), MAX_PROJECT_BYTES));
        return fail();
    }
    // Closing clears the error.
    if (file.error() != QFileDevice::NoError) {
        reportReadError("Error: Cannot read file", fileName, ":", file.errorString());
        return fail();
    }
    file.close();
    // Between pieces of a long read the one who runs it may take the thread back.
    if (!ReadCheckpoint::goOn(0))
        return fail();
    setFilePath(QFileInfo(fileName).path());

    QString parseError;
    if (xml) {
        QXmlStreamReader reader(&pieces);
        while (!reader.atEnd() && !reader.isStartElement())
            reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("kelvane_data")) {
                readDataFromKelx(&reader);
                dropEmptyTimelines(false);
            } else {
                reader.raiseError(tr("Not a Kelvane file"));
            }
        }
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            parseError = reader.errorString();
    } else {
        // The parsed document goes piece by piece as the model is read from
        // it, and the animations are parsed one at a time.
        JsonParts parts(bytes);
        bytes = QByteArray();
        QJsonObject root = parts.takeRoot();
        const bool pixels = KelvaneSettings::pixelArtMode;
        const bool readPixels = readPixelArtMode;
        if (!parts.failed() && !readDataFromKelj(std::move(root), &parts))
            parseError = tr("Not a Kelvane file");
        if (parts.failed()) {
            parseError = parts.errorString();
            if (parseError.isEmpty()) {
                // What the file parsed whole reports, as before it was parsed in parts.
                // Within the same limits as the first read: the name may name another file by now.
                QFile again(fileName);
                const QIODevice::OpenMode text = QIODevice::ReadOnly | QIODevice::Text;
                if (FileReadLimits::open(&again, tr("a project"), MAX_PROJECT_BYTES, text).isEmpty())
                    Json::decodeObject(FileReadLimits::readAll(&again, MAX_PROJECT_BYTES));
                parseError = Json::lastError();
                if (parseError.isEmpty())
                    parseError = tr("Not a Kelvane file");
            }
            // A fault in a later part leaves what a fault found at once leaves.
            readPixelArtMode = readPixels;
            if (window && pixels != KelvaneSettings::pixelArtMode)
                applyPixelArtMode(pixels);
            KelvaneSettings::hasMissingImages = false;
            KelvaneSettings::missingImageFullPaths.clear();
        }
    }
    // A read stopped after its last element still read only part of the file.
    if (parseError.isEmpty() && !ReadCheckpoint::goOn(readLines))
        parseError = ReadCheckpoint::stoppedText();

    if (!parseError.isEmpty()) {
        reportReadError("Error: Failed to parse file", fileName, ":", parseError);
        return fail();
    }
    return true;
}

void KelxData::finishOpening()
{
    while (finishOpeningStep()) {
    }
}

bool KelxData::finishOpeningStep()
{
    const int part = finishingPart;
    if (part < 7)
        ++finishingPart;
    switch (part) {
    case 0:
        // Sounds named by a read off this thread get their players and waveforms here.
        for (Entity* entity : qAsConst(entities)) {
            for (int o = 0; entity && o < entity->objectCount(); ++o) {
                Object* object = entity->object(o);
                if (object && object->isSound() && !object->soundFile().isEmpty() && !object->soundPlayer())
                    object->checkSound(true);
            }
        }
        return true;
    case 1:
        resolveSubEntityAddresses();
        return true;
    case 2:
        sortReadKeys();
        return true;
    case 3:
        // The look at each file's presence in slices; the removal once all are judged.
        if (judgePresentFilesStep()) {
            finishingPart = 3;
            return true;
        }
        removeUnusedFiles(&presentFiles);
        presentFiles.clear();
        presentJudging = false;
        return true;
    case 4:
        gatheringPictures = false;
        if (!picturesArriveLater())
            waitForPictures();
        return true;
    case 5:
        updateRefCurrentInfo(true);
        return true;
    case 6:
        KelvaneSettings::shownMissingImagesOnceForThisFile = false;
        // Told once the pictures are in: which are missing and which were refused.
        if (pictures && pictures->busy())
            reportOnArrival = true;
        else
            reportPictureProblems();
        if (undo)
            undo->clear();
        return false;
    default:
        return false;
    }
}
