#include "document/file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QXmlStreamReader>

#include <cmath>

#include "document/filereadlimits.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureloader.h"
#include "document/sharedfunctions.h"
#include "model/kelvanesettings.h"
#include "packing/jsonspritesheet.h"
#include "packing/spritesheetcollection.h"

int File::nextUniqueId = 0;

namespace {

// Missing images recorded larger than this show the one small placeholder,
// which views scale as they draw it; smaller ones get it scaled to their size.
const qint64 PLACEHOLDER_MAX_PIXELS = 2048 * 2048;

// The one placeholder picture, the outline shown when a placeholder does not
// fit in the image budget, and the placeholder at each recorded size some
// file shows now (shared by the files of that size). Dropped with the
// application.
struct Placeholders
{
    QPixmap picture;
    QPixmap outline;
    QPixmap pending;
    QHash<QPair<int, int>, QPixmap> scaled;
};

// Null until a placeholder is first needed, and again once the application has been torn down.
Placeholders* sharedPlaceholders = nullptr;

Placeholders* placeholders()
{
    if (!sharedPlaceholders) {
        sharedPlaceholders = new Placeholders;
        // Pixmaps must not outlive the application object, so they are freed in its shutdown and
        // not by a static destructor, which would run later.
        qAddPostRoutine([] {
            delete sharedPlaceholders;
            sharedPlaceholders = nullptr;
        });
    }
    return sharedPlaceholders;
}

// Scaled placeholders no file shows any more.
void dropUnshownPlaceholders()
{
    // Reads the pointer directly: going through placeholders() would create the set anew for a
    // file destroyed after shutdown.
    Placeholders* shared = sharedPlaceholders;
    if (!shared)
        return;
    for (auto scaled = shared->scaled.begin(); scaled != shared->scaled.end();) {
        // Detached means the table holds the last reference. A file giving up its placeholder must
        // therefore clear its own copy before calling this.
        if (scaled->isDetached())
            scaled = shared->scaled.erase(scaled);
        else
            ++scaled;
    }
}

void reportOverBudget(const QString& name)
{
    qWarning("Image %s not loaded: the open projects' images would take more than %lld MB", qUtf8Printable(name),
             ImageBudget::limit() / (1024 * 1024));
}

QPixmap drawOutline()
{
    QImage picture(123, 128, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(128, 128, 128), 2));
    // The pen is 2 wide and centred on the line, so a rectangle from 1 to 122 covers 0 to 123, the
    // full width.
    painter.drawRect(QRectF(1, 1, 121, 126));
    painter.end();
    return QPixmap::fromImage(picture);
}

QPixmap drawPlaceholder()
{
    QImage picture(123, 128, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(235, 235, 235));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen border(QColor(200, 40, 40));
    border.setWidth(4);
    painter.setPen(border);
    // Inset by half the border's width of 4, so that the stroke reaches the edge without being
    // cut.
    painter.drawRect(QRectF(2, 2, 119, 124));
    painter.drawLine(QPointF(20, 22), QPointF(103, 106));
    painter.drawLine(QPointF(103, 22), QPointF(20, 106));
    painter.end();
    return QPixmap::fromImage(picture);
}

// Largest width or height taken from a project file.
const int MAX_RECORDED_SIDE = 16384;

double finiteNumber(const QString& text)
{
    const double value = text.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

double finiteNumber(const QVariant& value)
{
    const double number = value.toDouble();
    return std::isfinite(number) ? number : 0.0;
}

int recordedSide(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Text must be a whole number: "50000" gives 16384, "-5" gives 0, and "12.5" fails to parse
    // and gives 0.
    return ok ? qBound(0, value, MAX_RECORDED_SIDE) : 0;
}

int recordedSide(const QVariant& value)
{
    const double number = value.toDouble();
    // Bounded while still a double, because converting one outside int's range is undefined.
    // Unlike the text form, a fraction is accepted and cut off, so 12.7 gives 12.
    return std::isfinite(number) ? int(qBound(0.0, number, double(MAX_RECORDED_SIDE))) : 0;
}

}

File::File(const QString& fileName) : fileId(nextUniqueId++), name(fileName)
{
    // No character map in force: the file shows itself.
    *charMapRedirect = Address(nullptr, QVector<int>(), this);
}

// A file being loaded takes no number from the counter and has id -1 until setId is called.
File::File(QString name, double pivotX, double pivotY, int type, QString projectDirectory, bool loading)
    : fileId(loading ? -1 : nextUniqueId++)
{
    *charMapRedirect = Address(nullptr, QVector<int>(), this);
    if (projectDirectory.isEmpty()) {
        if (KelxData* document = model())
            projectDirectory = document->filePath();
    }
    // Has to come before the picture is loaded, as the path below is built from the shortened
    // name.
    setFileName(name);
    this->pivotX = pivotX;
    this->pivotY = pivotY;
    fileType = type;
    if (fileType == ImageType && !projectDirectory.isEmpty() && !this->name.isEmpty()) {
        setPixmap(KelvaneSettings::pixmapFromFileName(projectDirectory + fileName(false), model()));
        *charMapRedirect = address();
    }
}

File::~File()
{
    // The budget share goes first, then the file's own placeholder reference, so that the purge
    // can recognise a scaled picture nobody shows any more.
    ImageBudget::dropAll(this);
    if (!shownPlaceholder.isNull()) {
        shownPlaceholder = QPixmap();
        dropUnshownPlaceholders();
    }
    if (parent())
        parent()->removeChildItem(this);
}

Address File::address()
{
    Folder* folder = parentFolder();
    if (!folder)
        return Address(model(), QVector<int>(), this);
    // The path is the folder's id followed by the file's; a file without a folder has an empty
    // path.
    return Address(model(), {folder->id(), fileId}, this);
}

void File::placeAddress(Address* target)
{
    Folder* folder = parentFolder();
    if (!folder) {
        *target = address();
        return;
    }
    target->setNodePath(model(), {folder->id(), fileId}, this);
}

void File::setId(int id)
{
    const int oldId = fileId;
    fileId = id;
    // The folder is told after the change and is handed the old id, which can no longer be read
    // from the file.
    if (Folder* folder = parentFolder())
        folder->fileIdChanged(this, oldId);
}

Folder* File::parentFolder() const
{
    // The type check is what makes the cast valid, since a parent may be some other kind of item.
    return parent() && parent()->kelvaneItemType() == FolderItem ? static_cast<Folder*>(parent()) : nullptr;
}

QString File::removeLeadingSlashes(QString text)
{
    int count = 0;
    while (count < text.size() && text.at(count) == QLatin1Char('/'))
        ++count;
    return text.mid(count);
}

// Stores the name relative to the project folder, comparing without regard to case: with the
// project at "/work/demo/", "/Work/Demo/img/a.png" becomes "img/a.png".
void File::setFileName(QString newName)
{
    KelxData* document = model();
    const QString project = document ? document->filePath() : QString();
    // An empty project path has to be ruled out, as it would count as the start of any name.
    auto startsWithProject = [&](const QString& candidate) {
        return !project.isEmpty() && project.size() <= candidate.size()
            && candidate.left(project.size()).toLower() == project.toLower();
    };
    // An absolute project folder starts with "/" itself: compare before the slashes go too.
    if (startsWithProject(newName)) {
        newName.remove(0, project.size());
    } else {
        newName = removeLeadingSlashes(newName);
        // Second try, for a project path without a leading slash: "/C:/demo/a.png" matches
        // "C:/demo/" only once its slash is gone.
        if (startsWithProject(newName))
            newName.remove(0, project.size());
    }
    const QString oldName = name;
    name = removeLeadingSlashes(newName);
    // The folder hears of real changes only, and after the new name is in place.
    if (Folder* folder = parentFolder(); folder && name != oldName)
        folder->fileRenamed(this, oldName);
}

QString File::fileName(bool withDirectory) const
{
    KelxData* document = withDirectory ? const_cast<File*>(this)->model() : nullptr;
    // Joined without adding a separator, so the document's path has to bring its own at the end.
    return document ? document->filePath() + name : name;
}

QString File::fullPath()
{
    return fileName(true);
}

QString File::validatePath(QString path)
{
    KelxData* document = model();
    return document ? document->validatePath(path, true) : path;
}

QString File::typeString() const
{
    if (fileType == ImageType)
        return QStringLiteral("image");
    if (fileType == SoundType)
        return QStringLiteral("sound");
    return QString();
}

void File::setPivotPoint(double x, double y)
{
    pivotX = x;
    pivotY = y;
}

QPointF File::pivot(bool viaRedirect)
{
    // With a character map in force, the pivot must come from the file shown in this one's place;
    // if the redirect finds no file, its own is used.
    if (viaRedirect) {
        if (File* shown = charMapRedirect->file(false))
            return QPointF(shown->pivotX, shown->pivotY);
    }
    return QPointF(pivotX, pivotY);
}

// Although const, this settles pending state and makes the placeholder on first use, then keeps it
// for later calls.
QPixmap File::pixmap() const
{
    if (picturePending()) {
        File* self = const_cast<File*>(this);
        KelxData* document = self->model();
        if (document && document->pictureLoader()->awaits(awaitedTicket))
            return pendingPixmap();
        // Its ticket went with the loader's jobs: nothing will arrive.
        self->awaitedTicket = 0;
    }
    if (placeholderSize.isEmpty())
        return loadedPixmap;
    if (!shownPlaceholder.isNull())
        return shownPlaceholder;
    // Made when first asked for, and taken from the image budget like any
    // picture: a placeholder that does not fit is shown as a plain outline.
    Placeholders* shared = placeholders();
    QPixmap picture;
    // Multiplied in 64 bits. A size of 2048 by 2048 still gets its own scaled picture, while 2049
    // by 2048 uses the small shared one.
    if (qint64(placeholderSize.width()) * placeholderSize.height() > PLACEHOLDER_MAX_PIXELS) {
        picture = missingImagePixmap();
    } else {
        const QPair<int, int> key(placeholderSize.width(), placeholderSize.height());
        picture = shared->scaled.value(key);
        // The budget is asked before scaling, so that no memory is spent on a picture that would
        // be refused. At 4 bytes a pixel, 100 by 50 needs 20000 bytes.
        if (picture.isNull() && ImageBudget::fits(qint64(placeholderSize.width()) * placeholderSize.height() * 4)) {
            picture = missingImagePixmap().scaled(placeholderSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            shared->scaled.insert(key, picture);
        }
    }
    if (picture.isNull() || !ImageBudget::take(this, ImageBudget::keyOf(picture), ImageBudget::bytesOf(picture))) {
        reportOverBudget(name);
        if (shared->outline.isNull())
            shared->outline = drawOutline();
        picture = shared->outline;
    }
    shownPlaceholder = picture;
    // If the budget refused a scaled picture that was just put in the table, the file now shows
    // the outline and the unused entry is dropped here.
    dropUnshownPlaceholders();
    return shownPlaceholder;
}

void File::setPixmap(const QPixmap& pixmap)
{
    holdPicture(pixmap, 0);
}

// The one place where the picture changes. It resets the ticket, the stamp and the placeholder
// size, so a caller that wants to set one of them must do so afterwards. fromReserved is the
// number of bytes already set aside for this picture, 0 if none.
void File::holdPicture(const QPixmap& pixmap, qint64 fromReserved)
{
    // A picture on its way is not wanted any more.
    awaitedTicket = 0;
    loadedStamp = FileStamp();
    placeholderSize = QSize();
    // The old picture's share is given back before the new one is taken, so that replacing a
    // picture does not need room for both.
    ImageBudget::dropAll(this);
    if (!shownPlaceholder.isNull()) {
        shownPlaceholder = QPixmap();
        dropUnshownPlaceholders();
    }
    loadedPixmap = pixmap;
    if (pixmap.isNull()) {
        // With no picture to take up the reservation, it has to be returned by hand.
        if (fromReserved > 0)
            ImageBudget::release(fromReserved);
        return;
    }
    if (!ImageBudget::take(this, ImageBudget::keyOf(pixmap), ImageBudget::bytesOf(pixmap), fromReserved)) {
        // Refused like a missing image: the recorded size stays for its placeholder.
        reportOverBudget(name);
        loadedPixmap = QPixmap();
        return;
    }
    // Reached only with a picture in hand, so a failed load leaves the recorded size for the
    // placeholder.
    fileSize = pixmap.size();
}

QString File::sheetPrefix() const
{
    Folder* folder = parentFolder();
    const QString sheet = folder ? extractNameFromBrackets(folder->name(false)) : QString();
    // For a sheet named atlas this gives "<atlas>/"; in an ordinary folder it is empty.
    return sheet.isEmpty() ? QString() : QLatin1Char('<') + sheet + QStringLiteral(">/");
}

void File::refreshPixmapToFile(QString sheetName)
{
    if (!isImage() || !model())
        return;
    // With a parent folder the argument is overruled, even if that folder is no sheet and the name
    // comes out empty.
    if (Folder* folder = parentFolder())
        sheetName = extractNameFromBrackets(folder->name(false));
    if (!sheetName.isEmpty()) {
        showSheetFrame(sheetFrame(sheetName), true);
        return;
    }
    KelxData* document = model();
    // The request is made in either case; a document that does not load in the background takes
    // the result straight away.
    document->pictureLoader()->request(this);
    // A document read apart waits for its picture, or for all of a batch at its end.
    if (!document->picturesArriveLater() && !document->gatheringPictures)
        document->pictureLoader()->takeNow(this);
}

QString File::sheetFrame(const QString& sheetName) const
{
    // "hand.png" in the sheet atlas becomes "<atlas>/hand.png", while a name that already carries
    // a bracket is used unchanged.
    return name.contains(QLatin1Char('<')) ? name : QLatin1Char('<') + sheetName + QStringLiteral(">/") + name;
}

void File::showSheetFrame(const QString& frame, bool load)
{
    KelxData* document = model();
    if (!document->picturesArriveLater()) {
        setPixmap(KelvaneSettings::pixmapFromFileName(frame, document));
        return;
    }
    // Only the sheet's description is read here: its picture comes from the loader.
    const QString sheetName = extractNameFromBrackets(frame);
    const QString frameName = removeBeginningBracketDirectory(frame);
    SpriteSheetCollection* sheets = document->spriteSheetCollection();
    JsonSpriteSheet* sheet = sheets->spriteSheet(sheetName, load);
    if (!sheet)
        sheet = sheets->awaitedSheet(sheetName);
    if (sheet && !sheet->hasPicture() && document->pictureLoader()->awaitSheet(this, sheets->keyOf(sheetName))) {
        // The size the frame is drawn at stands until it arrives.
        const QSize judged = sheet->frameSize(frameName);
        if (judged.isValid())
            fileSize = judged;
        return;
    }
    // Reached when the sheet has its picture, when the loader does not take on the wait, or when
    // there is no sheet, which leaves the file with a null picture.
    setPixmap(sheet ? sheet->pixmapFromFileName(frameName) : QPixmap());
}

void File::takeSheetPicture()
{
    // Cleared before showSheetFrame, which may enter a new wait.
    awaitedTicket = 0;
    if (!isImage() || !model())
        return;
    Folder* folder = parentFolder();
    // A file outside a folder can still name its sheet within its own name.
    const QString sheetName = folder ? extractNameFromBrackets(folder->name(false)) : extractNameFromBrackets(name);
    if (sheetName.isEmpty()) {
        setPixmap(QPixmap());
        return;
    }
    showSheetFrame(sheetFrame(sheetName), false);
}

// Receives the loader's result: a picture, or a null image with a reason that may be empty. The
// reserved bytes are passed to holdPicture on both paths, so that they are not left booked.
void File::takeDecoded(QImage image, const QString& refusal, const QString& path, const FileStamp& stamp,
                       qint64 reserved)
{
    awaitedTicket = 0;
    QString why = refusal;
    if (!image.isNull()) {
        // Read now, because the image is moved from in the next step and its size is still needed
        // if the budget refuses it.
        const qint64 bytes = image.sizeInBytes();
        // Held as decoded: no converted copy is made.
        holdPicture(QPixmap::fromImage(std::move(image), Qt::NoFormatConversion), reserved);
        if (!loadedPixmap.isNull()) {
            // Set after holdPicture, which clears the stamp.
            loadedStamp = stamp;
            return;
        }
        // Over the image budget: refused for memory, not missing.
        why = ImageLimits::memoryRefusal(bytes);
    } else {
        holdPicture(QPixmap(), reserved);
    }
    // A file that is there but gives no picture is refused, not missing.
    if (why.isEmpty() && !QFileInfo::exists(path)) {
        // These are shared by all files, so missing images add up until someone else resets them.
        KelvaneSettings::hasMissingImages = true;
        KelvaneSettings::missingImageFullPaths.append(path);
    } else if (KelxData* document = model()) {
        document->noteRefusedPicture(
            path, why.isEmpty() ? QCoreApplication::translate("File", "not a picture that can be read") : why);
    }
    // The placeholder stands in at the recorded size; its picture is made when first asked for.
    if (!fileSize.isEmpty())
        placeholderSize = fileSize;
    // Kept after a failure too, so a stamp alone does not prove that a picture was taken;
    // fileStillValid also checks the picture.
    loadedStamp = stamp;
}

bool File::fileStillValid() const
{
    const QString path = fileName(true);
    // Judged readable, or its picture taken, as it is now (the stamp holds its status change
    // too): it would be again.
    const bool taken = !loadedPixmap.isNull() && loadedStamp.exists;
    // The file's state is queried only if there is an earlier stamp to compare it with.
    if (judgedStamp.exists || taken) {
        const FileStamp now = FileStamp::of(path);
        if ((judgedStamp.exists && now == judgedStamp) || (taken && now == loadedStamp))
            return true;
    }
    // A file that changed or was not judged before is examined in full; the result is not
    // remembered here.
    return ImageLimits::readable(path);
}

QIcon File::icon() const
{
    if (isImage())
        return QIcon(picturePending() ? pendingPixmap() : pixmap());
    return QFileIconProvider().icon(QFileInfo(fileName(true)));
}

bool File::checkFileIndexed(QString path)
{
    // A pipe or a device would block or never end.
    QFile file(path);
    // open answers with the reason for a refusal, so an empty text means success.
    if (!FileReadLimits::open(&file, QString(), ImageLimits::MaxFileBytes).isEmpty())
        return false;
    // In a PNG the colour type is at byte 25, after 8 bytes of signature, 8 of chunk length and
    // name, 8 of width and height and 1 of bit depth. The value 3 means a palette.
    if (!file.seek(25))
        return false;
    char colourType = 0;
    // Seeking past the end can succeed, so a file that is too short is caught by this read.
    if (file.read(&colourType, 1) != 1)
        return false;
    return colourType == 3;
}

// A single transparent pixel shared by all waiting files, so that views get a picture that is not
// null yet shows nothing.
QPixmap File::pendingPixmap()
{
    Placeholders* shared = placeholders();
    if (shared->pending.isNull()) {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(Qt::transparent);
        shared->pending = QPixmap::fromImage(pixel);
    }
    return shared->pending;
}

QPixmap File::missingImagePixmap()
{
    Placeholders* shared = placeholders();
    if (shared->picture.isNull())
        shared->picture = drawPlaceholder();
    return shared->picture;
}

void File::loadFromStream(QXmlStreamReader* reader)
{
    if (!reader)
        return;
    const QXmlStreamAttributes attributes = reader->attributes();
    QString relative = validatePath(attributes.value(QLatin1String("name")).toString());
    // A name that cannot be used leaves the file unchanged, but the reader still moves on, or the
    // caller would meet the same element again.
    if (!KelxData::cleanRelativePath(&relative)) {
        reader->readNext();
        return;
    }
    // The name must be complete before the picture is requested below, since the request goes by
    // it.
    setFileName(sheetPrefix() + relative);

    const QString typeValue = attributes.value(QLatin1String("type")).toString();
    // An image is marked by the lack of a type; a type other than "sound" leaves fileType as it
    // was.
    if (!typeValue.isEmpty()) {
        if (typeValue == QLatin1String("sound"))
            fileType = SoundType;
    } else {
        fileType = ImageType;
        refreshPixmapToFile(QString());
        *charMapRedirect = address();
    }
    const QString pivotXValue = attributes.value(QLatin1String("pivot_x")).toString();
    if (!pivotXValue.isEmpty())
        pivotX = finiteNumber(pivotXValue);
    const QString pivotYValue = attributes.value(QLatin1String("pivot_y")).toString();
    // The vertical pivot is stored from the opposite edge, so 0.25 in the file becomes 0.75 here;
    // without the attribute the present value stays.
    if (!pivotYValue.isEmpty())
        pivotY = 1.0 - finiteNumber(pivotYValue);
    const QString width = attributes.value(QLatin1String("width")).toString();
    // Read after the picture was requested, so a recorded side replaces one taken from a picture
    // that is already there.
    if (!width.isEmpty())
        fileSize.setWidth(recordedSide(width));
    const QString height = attributes.value(QLatin1String("height")).toString();
    if (!height.isEmpty())
        fileSize.setHeight(recordedSide(height));
    reader->readNext();
}

// Follows the same rules and the same order as the XML reader, with no reader to advance.
void File::loadFromJson(QMap<QString, QVariant> fileObject)
{
    auto present = [&fileObject](const char* key) {
        const auto found = fileObject.constFind(QLatin1String(key));
        // A null value counts as absent, so a null type makes the file an image and a null pivot
        // keeps its present value.
        return found != fileObject.constEnd() && found->isValid() && !found->isNull();
    };
    QString relative = validatePath(fileObject.value(QStringLiteral("name")).toString());
    if (!KelxData::cleanRelativePath(&relative))
        return;
    // Sheet frames are named after their sheet, as the XML reader names them.
    setFileName(sheetPrefix() + relative);
    if (present("type")) {
        if (fileObject.value(QStringLiteral("type")).toString() == QLatin1String("sound"))
            fileType = SoundType;
    } else {
        fileType = ImageType;
        refreshPixmapToFile(QString());
        *charMapRedirect = address();
    }
    if (present("pivot_x"))
        pivotX = finiteNumber(fileObject.value(QStringLiteral("pivot_x")));
    if (present("pivot_y"))
        pivotY = 1.0 - finiteNumber(fileObject.value(QStringLiteral("pivot_y")));
    if (present("width"))
        fileSize.setWidth(recordedSide(fileObject.value(QStringLiteral("width"))));
    if (present("height"))
        fileSize.setHeight(recordedSide(fileObject.value(QStringLiteral("height"))));
}
