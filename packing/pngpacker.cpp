/*
 * Packs images into a chain of sheets, searches for small sheet sizes and makes the previews. In a
 * pass, performSpriteSheetGeneration() has pack() place the padded sizes, and applyPacking()
 * writes the outcome to the images and to doesNotFit, which the size searches read to choose their
 * next size. Further sheets hang off nextOverflow and nextFolder, and copying, size checks and
 * previews recurse through both. A worker can search on a searchCopy(), whose result adopt() takes
 * over. drawPreviews() makes plain images, and showPreview() afterwards turns them into scene
 * items.
 */
#include "packing/pngpacker.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include <QBrush>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QPen>
#include <QThread>
#include <QtMath>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"

std::atomic<int> PNGPacker::runningSearches{0};
std::atomic<int> PNGPacker::packings{0};
// One flag for each thread, so that stopping a worker's search leaves a search on another thread
// alone.
thread_local const std::atomic<bool>* PNGPacker::stopFlag = nullptr;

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
    // A scene that went first took the items with it.
    if (scene) {
        delete previewImages;
        delete preview;
    }
    preview = nullptr;
    previewImages = nullptr;
    // The drawn image is booked under this packer and the pixmap on the scene under
    // pixmapHolder(), so both holders are emptied.
    ImageBudget::dropAll(this);
    ImageBudget::dropAll(pixmapHolder());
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
    projectFolder = document->filePath();
    projectNames = document->fileNames(false, true, true);
    // Without loadImages only the names are kept, and reloadImages() can take the images later.
    if (loadImages)
        setFileNames(projectNames, false);
    if (scene)
        previewed = true;
}

void PNGPacker::reloadImages()
{
    // A packed size of 0 x 0 differs from that of a real sheet, so the next pass packs again even
    // when it is not forced.
    packedW = 0;
    packedH = 0;
    shortestSide = 0;
    longestSide = 0;
    if (document)
        setFileNames(projectNames, false);
}

void PNGPacker::takeProjectOf(const PNGPacker& other)
{
    document = other.document;
    projectFolder = other.projectFolder;
    projectNames = other.projectNames;
    // With the table shared, setFileNames() has no need to read the pictures again.
    pictures = other.pictures;
    packedW = 0;
    packedH = 0;
    shortestSide = 0;
    longestSide = 0;
    previewed = previewed || other.previewed;
}

void PNGPacker::setFileNames(const QStringList& fileNames, bool folderFormat)
{
    shortestSide = 0;
    longestSide = 0;
    if (folderFormat) {
        purgeImages();
        setToFolderFormat(fileNames);
        return;
    }
    purgeImages();
    unreadable.clear();
    packedImages.reserve(fileNames.size());
    // The pictures are read here, on the calling thread, only when no table was handed over; this
    // must then be the window's thread, as sourcesOf() asks the project document.
    if (!pictures)
        pictures = PackingPictures::readNow(PackingPictures::sourcesOf(fileNames));
    for (const QString& name : fileNames) {
        PackedImage image;
        image.setFile(name, pictures->find(name), settings.allowFlipping);
        // Nothing to place: no sheet could ever hold it.
        if (image.originalWidth() <= 0 || image.originalHeight() <= 0) {
            image.purgeImage();
            // Many frames of one sheet that did not load stand for the same source, which is
            // listed once.
            const QString source = leftOutSource(name);
            if (!unreadable.contains(source))
                unreadable << source;
            continue;
        }
        // These bound the searches: a sheet side is at least the largest of the smaller sides and
        // at most all larger sides in a row. Smaller sides of 20 and 30 with larger sides of 100
        // and 40 give a shortestSide of 32 and a longestSide of 102 + 42 = 144.
        shortestSide = qMax(shortestSide, image.smallerSide() + 2);
        longestSide += image.largerSide() + 2;
        packedImages.append(image);
    }
    // The packer inserts in this order, so big images find room first. The sort is stable: images
    // that compare equal keep the order of the names, and the same input is packed the same way.
    std::stable_sort(packedImages.begin(), packedImages.end());
}

QString PNGPacker::leftOutSource(const QString& fileName) const
{
    const PackingPictures::Picture* picture = pictures ? pictures->find(fileName) : nullptr;
    return picture && !picture->standsFor.isEmpty() ? picture->standsFor : fileName;
}

void PNGPacker::purgeImages()
{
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

// The pointer is into packedImages, so it must not be kept past a change of that list.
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
    // Only noted here: the images keep their places until the next pass, which must be forced if
    // the sheet's size stays the same.
    settings.padding = padding;
    settings.allowFlipping = allowFlipping;
}

std::vector<rbp::RectSize> PNGPacker::paddedSizes(int padding)
{
    // In the order of packedImages, since applyPacking() matches placements to images by index.
    std::vector<rbp::RectSize> sizes;
    sizes.reserve(size_t(packedImages.size()));
    for (PackedImage& image : packedImages) {
        rbp::RectSize size;
        size.width = image.trimmedWidth(padding);
        size.height = image.trimmedHeight(padding);
        sizes.push_back(size);
    }
    return sizes;
}

PNGPacker::Packing PNGPacker::pack(const std::vector<rbp::RectSize>& sizes, int width, int height,
                                   rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic, bool allowFlipping,
                                   const std::atomic<bool>* stop)
{
    // Apart from the atomic count, only the arguments and local objects are used, so several
    // threads can run this at once.
    Packing packing;
    rbp::MaxRectsBinPack bin(width, height);
    ++packings;
    packing.placed.reserve(sizes.size());
    for (const rbp::RectSize& size : sizes) {
        // Stopped: what is packed so far is dropped with the copy.
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        const rbp::Rect placed = bin.Insert(size.width, size.height, heuristic, allowFlipping);
        packing.placed.push_back(placed);
        // A height of zero tells that the bin had no room. The loop goes on, so that smaller
        // images after it can still get a place on this sheet.
        if (placed.height == 0)
            packing.doesNotFit = true;
    }
    packing.occupancy = bin.Occupancy();
    return packing;
}

void PNGPacker::applyPacking(const Packing& packing, int width, int height)
{
    // Noted even when images did not fit, as the next pass compares its size with this one to see
    // whether there is anything to do.
    packedW = width;
    packedH = height;
    // A packing that was stopped has fewer placements than there are images; the images past its
    // end keep their earlier places.
    const int count = qMin(packedImages.size(), int(packing.placed.size()));
    for (int i = 0; i < count; ++i) {
        rbp::Rect placed = packing.placed[size_t(i)];
        // The bin counts from its own corner, the images from the common origin of the sheets: x
        // 12 on a sheet at 500 becomes 512.
        placed.x += posX;
        placed.y += posY;
        packedImages[i].setFinalRect(placed);
    }
    doesNotFit = packing.doesNotFit;
    ownEfficiency = packing.occupancy;
}

void PNGPacker::packRects(int width, int height, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic,
                          int padding, bool allowFlipping)
{
    applyPacking(pack(paddedSizes(padding), width, height, heuristic, allowFlipping, stopFlag), width, height);
}

void PNGPacker::packEveryRule(int width, int height, Packing (&tried)[5])
{
    const std::vector<rbp::RectSize> sizes = paddedSizes(settings.padding);
    const bool flipping = settings.allowFlipping;
    // Read here because the flag is kept for each thread: a helper reading stopFlag itself would
    // find its own, which is null.
    const std::atomic<bool>* stop = stopFlag;
    // Each thread takes the next rule not yet taken; this one too.
    std::atomic<int> next{0};
    const auto work = [&]() {
        for (int rule = next++; rule < 5; rule = next++) {
            if (stop && stop->load(std::memory_order_relaxed))
                break;
            // Each rule writes to its own element of tried, so the threads need no lock.
            tried[rule] = pack(sizes, width, height, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(rule), flipping,
                               stop);
        }
    };
    // A few images are packed sooner than a thread starts; a core is left for the window's
    // thread besides this one.
    const int helpers = sizes.size() < 64 ? 0 : qBound(0, QThread::idealThreadCount() - 2, 4);
    // With 64 images or more, eight cores give four helpers (8 - 2 = 6, held to 4), so that each
    // of the five rules can have a thread; two cores give none.
    std::vector<std::thread> threads;
    threads.reserve(size_t(helpers));
    for (int i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            // No thread to be had: the ones there are (this one at least) take the rules.
            break;
        }
    }
    work();
    // The helpers use this function's local variables by reference, so they must have ended before
    // it returns.
    for (std::thread& thread : threads)
        thread.join();
}

bool PNGPacker::performSpriteSheetGeneration(bool force)
{
    // Only the size is compared: a caller that changed the padding, the turning or the rule has to
    // force the pass.
    if (!force && currentWidth == packedW && currentHeight == packedH)
        return false;
    const int height = heightLabelValue();
    if (settings.heuristic == 5) {
        // The rules are packed side by side, then taken in their order, as one after the
        // other: the images keep what each packing in turn leaves them, the best (the
        // earliest of equal ones) taken last.
        Packing tried[5];
        packEveryRule(currentWidth, height, tried);
        double best = 0.0;
        int bestRule = -1;
        for (int rule = 0; rule < 5 && !stopped(); ++rule) {
            applyPacking(tried[rule], currentWidth, height);
            // A rule that leaves an image out cannot win, however well it fills the sheet.
            if (doesNotFit)
                continue;
            const double ratio = efficiencyRatio();
            // Strictly greater, so that the earlier rule wins a tie: of 0.80, 0.85 and 0.85 the
            // second is taken.
            if (ratio > best) {
                best = ratio;
                bestRule = rule;
            }
        }
        // When no rule won, the packing of rule 0 is applied. If that is because none fits,
        // doesNotFit stays set, and the searches take the size as too small.
        lastHeuristic = bestRule < 0 ? 0 : bestRule;
        applyPacking(tried[lastHeuristic], currentWidth, height);
    } else {
        // Held to 0 to 4, the range of rules that are tried above.
        lastHeuristic = qBound(0, settings.heuristic, 4);
        packRects(currentWidth, height, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(lastHeuristic),
                  settings.padding, settings.allowFlipping);
    }
    if (previewed) {
        // Only values are stored and no scene item is touched, so a pass can run on a worker;
        // showPreview() uses them later.
        sheetRed = doesNotFit;
        sheetArea = QRect(posX, posY, currentWidth, height);
    }
    return true;
}

// The number marks the newest search: a search keeps the one it was given and ends when another
// has been handed out since.
quint32 PNGPacker::incrementAdjustmentCount()
{
    ++adjustments;
    // The top value is not handed out; 0 follows 0xFFFFFFFE.
    if (adjustments == 0xFFFFFFFFu)
        adjustments = 0;
    return adjustments;
}

bool PNGPacker::heightIsAsFixed() const
{
    // For a square sheet the width's type speaks for the height as well, here and in the two tests
    // below.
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
    // A fixed width makes minW() and maxW() equal, which leaves a search no range. "max" only caps
    // it from above, and other types may go up to longestSide.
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
    // Named, so that it lives until the function returns and the search counts as running all that
    // time.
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
    // The side is passed by reference, so each step changes the very width the next pass packs
    // with.
    searchSide(mine, currentWidth, &PNGPacker::minW, &PNGPacker::maxW);
}

// Halves the range while the pass is too big or does not fit, steps up until it fits,
// then down to the smallest side that still fits. A newer search (mine no longer
// current) stops it.
void PNGPacker::searchSide(quint32 mine, int& value, int (PNGPacker::*minimum)() const,
                           int (PNGPacker::*maximum)() const)
{
    // A size that fits still counts as too big while it is above the minimum, since a smaller one
    // may fit too. The search rests when neither test holds.
    const auto tooBig = [&]() { return !doesNotFit && value > (this->*minimum)(); };
    const auto tooSmall = [&]() { return doesNotFit && value < (this->*maximum)(); };
    performSpriteSheetGeneration(false);
    int lo = (this->*minimum)();
    int hi = (this->*maximum)();
    // A fit at 256 with lo at 100 sets hi to 255 and moves the side towards 100; a failure at 150
    // then sets lo to 151 and moves it back up towards hi.
    while ((tooBig() || tooSmall()) && isCurrent(mine) && lo != hi) {
        if (tooBig()) {
            hi = value - 1;
            // A side that starts outside the range pulls the other bound along, so lo does not
            // pass hi.
            lo = qMin(lo, hi);
            value = halfway(value, lo);
        } else {
            lo = value + 1;
            hi = qMax(hi, lo);
            value = halfway(value, hi);
        }
        performSpriteSheetGeneration(false);
    }
    // A larger sheet does not always pack better with these rules, so the halving can end on a
    // size that fails. Single steps then go up until one fits or the maximum is reached.
    while (tooSmall() && isCurrent(mine)) {
        ++value;
        performSpriteSheetGeneration(false);
    }
    // Here the side is at its minimum or the images still do not fit, so there is nothing to step
    // down from.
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
    // One side's verdict is enough, as the two sides move together.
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
        // The height must follow before the pass, or it would pack a sheet that is not square.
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
    // Tests the size last packed, so it tells something only after a pass; one sheet that is too
    // large refuses the whole chain.
    if (!ImageLimits::sizeAllowed(QSize(packedW, packedH)))
        return false;
    return (!nextOverflow || nextOverflow->sizesAllowed()) && (!nextFolder || nextFolder->sizesAllowed());
}

std::unique_ptr<PNGPacker> PNGPacker::searchCopy() const
{
    // The copy starts without a predecessor, and copyFrom() does not carry the scene over, so a
    // worker packing it does not reach this packer's items.
    auto copy = std::make_unique<PNGPacker>(posX, posY, nullptr, nullptr);
    copy->copyFrom(*this, true);
    return copy;
}

void PNGPacker::copyFrom(const PNGPacker& other, bool chain)
{
    posX = other.posX;
    posY = other.posY;
    document = other.document;
    projectFolder = other.projectFolder;
    projectNames = other.projectNames;
    pictures = other.pictures;
    sheetFileName = other.sheetFileName;
    packedImages = other.packedImages;
    unreadable = other.unreadable;
    packedW = other.packedW;
    packedH = other.packedH;
    shortestSide = other.shortestSide;
    longestSide = other.longestSide;
    doesNotFit = other.doesNotFit;
    ownEfficiency = other.ownEfficiency;
    lastHeuristic = other.lastHeuristic;
    settings = other.settings;
    adjustments = other.adjustments;
    currentWidth = other.currentWidth;
    currentHeight = other.currentHeight;
    previewed = other.previewed;
    sheetArea = other.sheetArea;
    sheetShown = other.sheetShown;
    sheetRed = other.sheetRed;
    // Not simply assigned, because each packer books its picture under its own address; if the
    // budget refuses, the copy has no picture.
    holdPreviewPicture(other.previewPicture);
    previewScale = other.previewScale;
    noPreviewRoom = other.noPreviewRoom;
    pictureFresh = other.pictureFresh;
    if (chain && other.nextOverflow) {
        // The position is provisional, as copyFrom() sets the real one. The link back goes to the
        // new packer, so the copied chain does not lead into the old one.
        nextOverflow = new PNGPacker(0, 0, nullptr, this);
        nextOverflow->copyFrom(*other.nextOverflow, true);
    }
    if (chain && other.nextFolder) {
        nextFolder = new PNGPacker(0, 0, this, nullptr);
        nextFolder->copyFrom(*other.nextFolder, true);
    }
}

void PNGPacker::adopt(std::unique_ptr<PNGPacker> packed)
{
    if (!packed)
        return;
    // The sheets that follow go, with their items; the packed ones take their place.
    delete nextOverflow;
    nextOverflow = nullptr;
    delete nextFolder;
    nextFolder = nullptr;
    QGraphicsScene* shownOn = scene;
    // copyFrom() overwrites the document, so this packer's own is put back after it.
    KelxData* project = document;
    copyFrom(*packed, false);
    scene = shownOn;
    document = project;
    // The sheets that follow change owner instead of being copied. The old link is cleared because
    // the destructor of packed removes what still follows it, and the first sheet's link back must
    // lead here.
    nextOverflow = packed->nextOverflow;
    packed->nextOverflow = nullptr;
    if (nextOverflow)
        nextOverflow->previousOverflow = this;
    nextFolder = packed->nextFolder;
    packed->nextFolder = nullptr;
    if (nextFolder)
        nextFolder->previousFolder = this;
}

qint64 PNGPacker::previewArea() const
{
    // A hidden sheet adds nothing itself, but those after it are still counted.
    qint64 area = previewed && sheetShown ? qint64(sheetArea.width()) * sheetArea.height() : 0;
    if (nextOverflow)
        area += nextOverflow->previewArea();
    if (nextFolder)
        area += nextFolder->previewArea();
    return area;
}

void PNGPacker::drawPreviews()
{
    const qint64 area = previewArea();
    // One scale serves the whole chain, so the sheets keep their proportions to each other. Four
    // times the allowed area gives a scale of 0.5, as the area goes with its square.
    const double scale = area > PreviewPixels ? qSqrt(double(PreviewPixels) / double(area)) : 1.0;
    drawPreview(scale);
}

void PNGPacker::holdPreviewPicture(const QImage& picture)
{
    // The old picture goes first, so that its bytes are free again when the new one asks for room.
    dropPreviewPicture();
    // The picture another sheet holds is free; without room the sheet shows without it.
    if (!picture.isNull() && ImageBudget::take(this, ImageBudget::keyOf(picture), picture.sizeInBytes()))
        previewPicture = picture;
}

void PNGPacker::dropPreviewPicture()
{
    previewPicture = QImage();
    ImageBudget::dropAll(this);
}

void PNGPacker::drawPreview(double scale)
{
    dropPreviewPicture();
    noPreviewRoom = false;
    // Set even when nothing gets drawn, so that showPreview() replaces the old pixmap with an
    // empty one.
    pictureFresh = true;
    previewScale = scale;
    if (previewed && sheetShown && !sheetArea.isEmpty() && !stopped()) {
        // Rounded up to keep the last partial column: a sheet 1001 wide at 0.5 gets 501 pixels.
        const int w = qMax(1, int(std::ceil(sheetArea.width() * scale)));
        const int h = qMax(1, int(std::ceil(sheetArea.height() * scale)));
        // Set aside before it is made, taken once drawn.
        const qint64 bytes = qint64(w) * h * 4;
        if (!ImageBudget::reserve(bytes)) {
            noPreviewRoom = true;
        } else {
            QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
            if (!picture.isNull()) {
                picture.fill(Qt::transparent);
                QPainter painter(&picture);
                for (const PackedImage& image : qAsConst(packedImages)) {
                    // A stop leaves the rest of the images out of the picture.
                    if (stopped())
                        break;
                    image.drawPreview(painter, sheetArea.x(), sheetArea.y(), scale);
                }
                painter.end();
            }
            // take() is handed the bytes set aside before. They are given back by hand only when
            // the image could not be made, since take() is then not called.
            if (!picture.isNull()
                && ImageBudget::take(this, ImageBudget::keyOf(picture), picture.sizeInBytes(), bytes))
                previewPicture = picture;
            else
                ImageBudget::release(picture.isNull() ? bytes : 0);
            noPreviewRoom = previewPicture.isNull();
        }
    }
    // Reached after a stop or a refusal too, so the sheets that follow also drop their old
    // pictures and take the new scale.
    if (nextOverflow)
        nextOverflow->drawPreview(scale);
    if (nextFolder)
        nextFolder->drawPreview(scale);
}

bool PNGPacker::previewRefused() const
{
    return (noPreviewRoom && previewed && sheetShown) || (nextOverflow && nextOverflow->previewRefused())
           || (nextFolder && nextFolder->previewRefused());
}

void PNGPacker::showPreview()
{
    if (scene && previewed) {
        // The items are made at the first showing and then only updated.
        if (!preview) {
            preview = new QGraphicsRectItem;
            // Behind the sheet's images.
            preview->setZValue(-1);
            scene->addItem(preview);
        }
        preview->setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        preview->setBrush(QBrush(sheetRed ? Qt::red : Qt::lightGray));
        preview->setRect(sheetArea);
        preview->setVisible(sheetShown);
        if (!previewImages) {
            previewImages = new QGraphicsPixmapItem;
            scene->addItem(previewImages);
        }
        // The picture becomes the pixmap, which then takes its place in the image budget.
        if (pictureFresh) {
            // The picture is given away below, so a second call without a new drawing must leave
            // the pixmap as it is.
            pictureFresh = false;
            QPixmap shown;
            ImageBudget::dropAll(pixmapHolder());
            if (!previewPicture.isNull()) {
                QImage picture = previewPicture;
                // The member and its booking go before the pixmap asks for room, so that one sheet
                // is not counted twice; the local copy keeps the pixels until then.
                dropPreviewPicture();
                shown = QPixmap::fromImage(std::move(picture));
                if (!ImageBudget::take(pixmapHolder(), ImageBudget::keyOf(shown), ImageBudget::bytesOf(shown))) {
                    shown = QPixmap();
                    noPreviewRoom = true;
                }
            }
            previewImages->setPixmap(shown);
            // Stretches the shrunken picture back to the sheet's size: drawn at 0.5, it is shown
            // twice as large.
            previewImages->setTransform(QTransform::fromScale(1.0 / previewScale, 1.0 / previewScale));
        }
        previewImages->setPos(sheetArea.topLeft());
        previewImages->setVisible(sheetShown && !previewImages->pixmap().isNull());
    }
    if (nextOverflow) {
        // The sheets that came with an adopted packing have no scene of their own yet; without it
        // they would make no items.
        nextOverflow->scene = scene;
        nextOverflow->showPreview();
    }
    if (nextFolder) {
        nextFolder->scene = scene;
        nextFolder->showPreview();
    }
}
