#include "packing/pngpacker.h"

#include <algorithm>

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "packing/jsonspritesheet.h"

int PNGPacker::runningSearches = 0;

// Counts the searches under way for their lifetime.
struct PNGPacker::SearchScope
{
    SearchScope() { ++runningSearches; }
    ~SearchScope() { --runningSearches; }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;
};

PNGPacker::PNGPacker(int x, int y, PNGPacker* previousFolder, PNGPacker* previousOverflow)
    : posX(x), posY(y), previousOverflow(previousOverflow), previousFolder(previousFolder)
{
}

PNGPacker::~PNGPacker()
{
    // A scene that went first took the rectangle with it.
    if (scene)
        delete preview;
    preview = nullptr;
    removeNextPacker(true);
}

void PNGPacker::setKelxFile(KelxData* kelx, QGraphicsScene* packingScene, bool loadImages)
{
    document = kelx;
    scene = packingScene;
    packedW = 0;
    packedH = 0;
    shortestSide = 0;
    longestSide = 0;
    if (!document)
        return;
    if (loadImages)
        setFileNames(document->fileNames(false, true, true), packingScene, false);
    if (!preview && scene) {
        preview = new QGraphicsRectItem;
        // Behind the sheet's images, which were added before it.
        preview->setZValue(-1);
        scene->addItem(preview);
    }
}

void PNGPacker::setFileNames(const QStringList& fileNames, QGraphicsScene* packingScene, bool folderFormat)
{
    shortestSide = 0;
    longestSide = 0;
    if (folderFormat) {
        purgeImages();
        setToFolderFormat(fileNames);
        if (!preview && scene) {
            preview = new QGraphicsRectItem;
            // Behind the sheet's images, which were added before it.
            preview->setZValue(-1);
            scene->addItem(preview);
        }
        return;
    }
    purgeImages();
    unreadable.clear();
    // The picture each sheet that did not load names, by description.
    QHash<QString, QString> sheetSources;
    packedImages.reserve(fileNames.size());
    if (!pictures)
        pictures = PackingPictures::readNow(PackingPictures::sourcesOf(fileNames));
    for (const QString& name : fileNames) {
        PackedImage image;
        image.setFile(name, pictures->find(name), packingScene, settings.allowFlipping);
        // Nothing to place: no sheet could ever hold it.
        if (image.originalWidth() <= 0 || image.originalHeight() <= 0) {
            image.purgeImage();
            const QString source = leftOutSource(name, sheetSources);
            if (!unreadable.contains(source))
                unreadable << source;
            continue;
        }
        shortestSide = qMax(shortestSide, image.smallerSide() + 2);
        longestSide += image.largerSide() + 2;
        packedImages.append(image);
    }
    std::stable_sort(packedImages.begin(), packedImages.end());
}

QString PNGPacker::leftOutSource(const QString& fileName, QHash<QString, QString>& sheetSources) const
{
    File* file = document ? document->file(document->validatePath(fileName, true), false) : nullptr;
    Folder* folder = file && file->isSheetFrame() ? file->parentFolder() : nullptr;
    if (!folder || folder->spriteSheet())
        return fileName;
    // The sheet did not load: its frames are not what is missing.
    const QString description = document->filePath() + folder->spriteSheetName();
    auto known = sheetSources.find(description);
    if (known == sheetSources.end()) {
        const QString picture = JsonSpriteSheet::imageFileNameOf(description);
        known = sheetSources.insert(description, picture.isEmpty() ? description : picture);
    }
    return known.value();
}

void PNGPacker::purgeImages()
{
    for (PackedImage& image : packedImages) {
        if (scene)
            image.purgeImage();
    }
    packedImages.clear();
}

void PNGPacker::hideImages()
{
    for (PackedImage& image : packedImages)
        image.hidePixmapItem();
}

void PNGPacker::updateSidesToImages()
{
    shortestSide = 0;
    longestSide = 0;
    for (const PackedImage& image : packedImages) {
        shortestSide = qMax(shortestSide, image.smallerSide());
        longestSide += image.largerSide();
    }
}

PackedImage* PNGPacker::packedImageFromTrimmedFileName(const QString& name)
{
    for (PackedImage& image : packedImages) {
        if (image.trimmedFileName() == name)
            return &image;
    }
    return nullptr;
}

void PNGPacker::setPaddingFlippingJustBeforePerformingSpriteSheetGen(int padding, bool allowFlipping)
{
    settings.padding = padding;
    settings.allowFlipping = allowFlipping;
}

void PNGPacker::packRects(int width, int height, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic,
                          int padding, bool allowFlipping)
{
    rbp::MaxRectsBinPack bin(width, height);
    packedW = width;
    packedH = height;
    doesNotFit = false;
    ownEfficiency = 0.0;
    for (PackedImage& image : packedImages) {
        rbp::Rect placed = bin.Insert(image.trimmedWidth(padding), image.trimmedHeight(padding), heuristic,
                                      allowFlipping);
        placed.x += posX;
        placed.y += posY;
        image.setFinalRect(placed);
        if (placed.height == 0)
            doesNotFit = true;
    }
    ownEfficiency = bin.Occupancy();
}

bool PNGPacker::performSpriteSheetGeneration(bool force)
{
    if (!force && currentWidth == packedW && currentHeight == packedH)
        return false;
    const int height = heightLabelValue();
    if (settings.heuristic == 5) {
        double best = 0.0;
        int bestRule = -1;
        for (int rule = 0; rule < 5; ++rule) {
            packRects(currentWidth, height, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(rule), settings.padding,
                      settings.allowFlipping);
            if (doesNotFit)
                continue;
            const double ratio = efficiencyRatio();
            if (ratio > best) {
                best = ratio;
                bestRule = rule;
            }
        }
        lastHeuristic = bestRule < 0 ? 0 : bestRule;
    } else {
        lastHeuristic = qBound(0, settings.heuristic, 4);
    }
    packRects(currentWidth, height, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(lastHeuristic), settings.padding,
              settings.allowFlipping);
    if (preview) {
        preview->setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        preview->setBrush(QBrush(doesNotFit ? Qt::red : Qt::lightGray));
        preview->setRect(posX, posY, currentWidth, height);
    }
    return true;
}

quint32 PNGPacker::incrementAdjustmentCount()
{
    ++adjustments;
    if (adjustments == 0xFFFFFFFFu)
        adjustments = 0;
    return adjustments;
}

bool PNGPacker::heightIsAsFixed() const
{
    return settings.keepSquare ? widthIsAsFixed() : settings.heightType == QLatin1String("fixed");
}

bool PNGPacker::heightIsAsMax() const
{
    return settings.keepSquare ? widthIsAsMax() : settings.heightType == QLatin1String("max");
}

bool PNGPacker::heightIsAsTarget() const
{
    return settings.keepSquare ? widthIsAsTarget() : settings.heightType == QLatin1String("target");
}

int PNGPacker::minW() const
{
    return widthIsAsFixed() ? settings.width : shortestSide;
}

int PNGPacker::maxW() const
{
    return widthIsAsMax() || widthIsAsFixed() ? settings.width : longestSide;
}

int PNGPacker::minH() const
{
    return heightIsAsFixed() ? settings.height : shortestSide;
}

int PNGPacker::maxH() const
{
    return heightIsAsMax() || heightIsAsFixed() ? settings.height : longestSide;
}

void PNGPacker::adjustHeightToWidth()
{
    if (settings.keepSquare) {
        adjustSizeAsSquare();
        return;
    }
    const SearchScope running;
    searchSide(incrementAdjustmentCount(), currentHeight, &PNGPacker::minH, &PNGPacker::maxH);
}

void PNGPacker::adjustWidthToHeight()
{
    if (settings.keepSquare) {
        adjustSizeAsSquare();
        return;
    }
    const SearchScope running;
    const quint32 mine = incrementAdjustmentCount();
    searchSide(mine, currentWidth, &PNGPacker::minW, &PNGPacker::maxW);
}

// Halves the range while the pass is too big or does not fit, steps up until it fits,
// then down to the smallest side that still fits. A newer search (mine no longer
// current) stops it.
void PNGPacker::searchSide(quint32 mine, int& value, int (PNGPacker::*minimum)() const,
                           int (PNGPacker::*maximum)() const)
{
    const auto tooBig = [&]() { return !doesNotFit && value > (this->*minimum)(); };
    const auto tooSmall = [&]() { return doesNotFit && value < (this->*maximum)(); };
    performSpriteSheetGeneration(false);
    int lo = (this->*minimum)();
    int hi = (this->*maximum)();
    while ((tooBig() || tooSmall()) && isCurrent(mine) && lo != hi) {
        if (tooBig()) {
            hi = value - 1;
            lo = qMin(lo, hi);
            value = halfway(value, lo);
        } else {
            lo = value + 1;
            hi = qMax(hi, lo);
            value = halfway(value, hi);
        }
        performSpriteSheetGeneration(false);
    }
    while (tooSmall() && isCurrent(mine)) {
        ++value;
        performSpriteSheetGeneration(false);
    }
    if (!tooBig())
        return;
    while (tooBig()) {
        if (!isCurrent(mine))
            return;
        --value;
        performSpriteSheetGeneration(false);
    }
    if (isCurrent(mine)) {
        ++value;
        performSpriteSheetGeneration(false);
    }
}

void PNGPacker::adjustSizeAsSquare()
{
    const SearchScope running;
    const quint32 mine = incrementAdjustmentCount();
    performSpriteSheetGeneration(false);
    auto tooBig = [this]() { return heightTooBig() || widthTooBig(); };
    auto tooSmall = [this]() { return heightTooSmall() || widthTooSmall(); };
    int lo = minW();
    int hi = maxW();
    while ((tooBig() || tooSmall()) && isCurrent(mine) && lo != hi) {
        if (tooBig()) {
            hi = currentWidth - 1;
            lo = qMin(lo, hi);
            decrementWidthBinary(lo);
        } else {
            lo = currentWidth + 1;
            hi = qMax(hi, lo);
            incrementWidthBinary(hi);
        }
        setHeightToWidth();
        performSpriteSheetGeneration(false);
    }
    while (tooSmall() && isCurrent(mine)) {
        incrementWidth();
        setHeightToWidth();
        performSpriteSheetGeneration(false);
    }
    if (!tooBig())
        return;
    while (tooBig() && isCurrent(mine)) {
        decrementWidth();
        setHeightToWidth();
        performSpriteSheetGeneration(false);
    }
    if (isCurrent(mine)) {
        incrementWidth();
        setHeightToWidth();
        performSpriteSheetGeneration(false);
    }
}

bool PNGPacker::sizesAllowed() const
{
    if (!ImageLimits::sizeAllowed(QSize(packedW, packedH)))
        return false;
    return (!nextOverflow || nextOverflow->sizesAllowed()) && (!nextFolder || nextFolder->sizesAllowed());
}
