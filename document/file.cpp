#include "document/file.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QXmlStreamReader>

#include <cmath>

#include "document/folder.h"
#include "document/imagebudget.h"
#include "document/imagelimits.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/kelvanesettings.h"

int File::nextUniqueId = 0;

namespace {

// Placeholders larger than this are not scaled up to a recorded size.
const qint64 PLACEHOLDER_MAX_PIXELS = 4096 * 4096;
// The scaled placeholders kept, in pixels: one of the largest size.
const int PLACEHOLDER_CACHE_PIXELS = 4096 * 4096;

// The one placeholder picture, and its copies at the sizes asked for lately;
// a missing image holds none of them. Dropped with the application.
struct Placeholders
{
    QPixmap picture;
    QCache<QPair<int, int>, QPixmap> scaled{PLACEHOLDER_CACHE_PIXELS};
};

Placeholders* placeholders()
{
    static Placeholders* shared = nullptr;
    if (!shared) {
        shared = new Placeholders;
        qAddPostRoutine([] {
            delete shared;
            shared = nullptr;
        });
    }
    return shared;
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
    return ok ? qBound(0, value, MAX_RECORDED_SIDE) : 0;
}

int recordedSide(const QVariant& value)
{
    const double number = value.toDouble();
    return std::isfinite(number) ? int(qBound(0.0, number, double(MAX_RECORDED_SIDE))) : 0;
}

}

File::File(const QString& fileName) : fileId(nextUniqueId++), name(fileName)
{
    // No character map in force: the file shows itself.
    *charMapRedirect = Address(nullptr, QVector<int>(), this);
}

File::File(QString name, double pivotX, double pivotY, int type, QString projectDirectory, bool loading)
    : fileId(loading ? -1 : nextUniqueId++)
{
    *charMapRedirect = Address(nullptr, QVector<int>(), this);
    if (projectDirectory.isEmpty()) {
        if (KelxData* document = model())
            projectDirectory = document->filePath();
    }
    setFileName(name);
    this->pivotX = pivotX;
    this->pivotY = pivotY;
    fileType = type;
    if (fileType == ImageType && !projectDirectory.isEmpty()) {
        setPixmap(KelvaneSettings::pixmapFromFileName(projectDirectory + fileName(false), model()));
        *charMapRedirect = address();
    }
}

File::~File()
{
    ImageBudget::dropAll(this);
    if (parent())
        parent()->removeChildItem(this);
}

Address File::address()
{
    Folder* folder = parentFolder();
    if (!folder)
        return Address(model(), QVector<int>(), this);
    return Address(model(), {folder->id(), fileId}, this);
}

Folder* File::parentFolder() const
{
    return parent() && parent()->kelvaneItemType() == FolderItem ? static_cast<Folder*>(parent()) : nullptr;
}

QString File::removeLeadingSlashes(QString text)
{
    int count = 0;
    while (count < text.size() && text.at(count) == QLatin1Char('/'))
        ++count;
    return text.mid(count);
}

void File::setFileName(QString newName)
{
    KelxData* document = model();
    const QString project = document ? document->filePath() : QString();
    auto startsWithProject = [&](const QString& candidate) {
        return !project.isEmpty() && project.size() <= candidate.size()
            && candidate.left(project.size()).toLower() == project.toLower();
    };
    // An absolute project folder starts with "/" itself: compare before the slashes go too.
    if (startsWithProject(newName)) {
        newName.remove(0, project.size());
    } else {
        newName = removeLeadingSlashes(newName);
        if (startsWithProject(newName))
            newName.remove(0, project.size());
    }
    const QString oldName = name;
    name = removeLeadingSlashes(newName);
    if (Folder* folder = parentFolder(); folder && name != oldName)
        folder->fileRenamed(this, oldName);
}

QString File::fileName(bool withDirectory) const
{
    KelxData* document = withDirectory ? const_cast<File*>(this)->model() : nullptr;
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
    if (viaRedirect) {
        if (File* shown = charMapRedirect->file(false))
            return QPointF(shown->pivotX, shown->pivotY);
    }
    return QPointF(pivotX, pivotY);
}

QPixmap File::pixmap() const
{
    if (placeholderSize.isEmpty())
        return loadedPixmap;
    const QPair<int, int> key(placeholderSize.width(), placeholderSize.height());
    Placeholders* shared = placeholders();
    if (QPixmap* found = shared->scaled.object(key))
        return *found;
    const QPixmap scaled =
        missingImagePixmap().scaled(placeholderSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    shared->scaled.insert(key, new QPixmap(scaled), placeholderSize.width() * placeholderSize.height());
    return scaled;
}

void File::setPixmap(const QPixmap& pixmap)
{
    placeholderSize = QSize();
    ImageBudget::dropAll(this);
    loadedPixmap = pixmap;
    if (pixmap.isNull())
        return;
    if (!ImageBudget::take(this, ImageBudget::keyOf(pixmap), ImageBudget::bytesOf(pixmap))) {
        // Refused like a missing image: the recorded size stays for its placeholder.
        qWarning("Image %s not loaded: the open projects' images would take more than %lld MB", qUtf8Printable(name),
                 ImageBudget::limit() / (1024 * 1024));
        loadedPixmap = QPixmap();
        return;
    }
    fileSize = pixmap.size();
}

QString File::sheetPrefix() const
{
    Folder* folder = parentFolder();
    const QString sheet = folder ? extractNameFromBrackets(folder->name(false)) : QString();
    return sheet.isEmpty() ? QString() : QLatin1Char('<') + sheet + QStringLiteral(">/");
}

void File::refreshPixmapToFile(QString sheetName)
{
    if (!isImage() || !model())
        return;
    if (Folder* folder = parentFolder())
        sheetName = extractNameFromBrackets(folder->name(false));
    if (!sheetName.isEmpty()) {
        const QString frame =
            name.contains(QLatin1Char('<')) ? name : QLatin1Char('<') + sheetName + QStringLiteral(">/") + name;
        setPixmap(KelvaneSettings::pixmapFromFileName(frame, model()));
        return;
    }
    const QString path = fileName(true);
    setPixmap(ImageLimits::readPixmap(path));
    if (!loadedPixmap.isNull())
        return;
    KelvaneSettings::hasMissingImages = true;
    KelvaneSettings::missingImageFullPaths.append(path);
    // The placeholder takes the recorded size; it is shared, and scaled when asked for.
    const QSize recorded = fileSize;
    if (recorded.isEmpty())
        return;
    if (qint64(recorded.width()) * recorded.height() > PLACEHOLDER_MAX_PIXELS) {
        setPixmap(missingImagePixmap());
        fileSize = recorded;
        return;
    }
    setPixmap(QPixmap());
    placeholderSize = recorded;
}

bool File::fileStillValid() const
{
    return ImageLimits::readable(fileName(true));
}

QIcon File::icon() const
{
    if (isImage())
        return QIcon(pixmap());
    return QFileIconProvider().icon(QFileInfo(fileName(true)));
}

bool File::checkFileIndexed(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (!file.seek(25))
        return false;
    char colourType = 0;
    if (file.read(&colourType, 1) != 1)
        return false;
    return colourType == 3;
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
    if (!KelxData::cleanRelativePath(&relative)) {
        reader->readNext();
        return;
    }
    setFileName(sheetPrefix() + relative);

    const QString typeValue = attributes.value(QLatin1String("type")).toString();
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
    if (!pivotYValue.isEmpty())
        pivotY = 1.0 - finiteNumber(pivotYValue);
    const QString width = attributes.value(QLatin1String("width")).toString();
    if (!width.isEmpty())
        fileSize.setWidth(recordedSide(width));
    const QString height = attributes.value(QLatin1String("height")).toString();
    if (!height.isEmpty())
        fileSize.setHeight(recordedSide(height));
    reader->readNext();
}

void File::loadFromJson(QMap<QString, QVariant> fileObject)
{
    auto present = [&fileObject](const char* key) {
        const auto found = fileObject.constFind(QLatin1String(key));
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
