#ifndef PNGPACKER_H
#define PNGPACKER_H

#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

#include "packing/maxrectsbinpack.h"
#include "packing/packedimage.h"
#include "packing/packingpictures.h"
#include "packing/packsettings.h"

class FolderFileReplacemer;
class KelxData;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class SafeFileGroup;

// One sprite sheet of the packing dialog: its images, packed with the bin
// packer at a trial size, the searches for the smallest size the settings
// allow, and the links that chain the dialog's sheets (overflow sheets to
// the right, a row of sheets per main subfolder downward). A sheet owns the
// sheets its two next links point to.
//
// The packing reads nothing of the document and touches no graphics item: a
// copy of the chain (searchCopy()) is packed on a worker, which a stop asked
// of it ends soon, and the packed copy then takes the original's place
// (adopt()). The preview of each sheet is a picture of its images drawn from
// their previews (drawPreviews(), any thread), shown on the scene by
// showPreview() on the window's thread; both count in the image budget while
// held, and a sheet whose picture finds no room shows without it.
class PNGPacker
{
public:
    PNGPacker(int x, int y, PNGPacker* previousFolder, PNGPacker* previousOverflow);
    ~PNGPacker();
    PNGPacker(const PNGPacker&) = delete;
    PNGPacker& operator=(const PNGPacker&) = delete;

    // On the window's thread: the project and the scene the preview shows on; loading the
    // images takes the project's image names.
    void setKelxFile(KelxData* document, QGraphicsScene* scene, bool loadImages);
    // The images of the project's names taken again (as setKelxFile() loads them), from any thread.
    void reloadImages();
    // What was read of the pictures, for this sheet and the ones it makes. Without it,
    // loading the images reads them on the calling thread.
    void setPictures(std::shared_ptr<const PackingPictures> read) { pictures = std::move(read); }
    // Loads the images; a file that is missing or no picture is left out of the sheets.
    void setFileNames(const QStringList& fileNames, bool folderFormat);
    void purgeImages();
    void hideImages();
    void updateSidesToImages();
    PackedImage* packedImageFromTrimmedFileName(const QString& name);

    void setPaddingFlippingJustBeforePerformingSpriteSheetGen(int padding, bool allowFlipping);
    // Packs at the current size; false when that size is packed already and force is off.
    // The optimal rule packs every rule side by side on a few threads, all joined before it
    // returns (each stops with the calling thread's searches), and keeps the first best.
    bool performSpriteSheetGeneration(bool force);
    void packRects(int width, int height, rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic, int padding,
                   bool allowFlipping);

    int padding() const { return settings.padding; }
    bool allowFlipping() const { return settings.allowFlipping; }
    bool keepDimensionsSquare() const { return settings.keepSquare; }
    int lastUsedHeuristic() const { return lastHeuristic; }
    int packedWidth() const { return packedW; }
    int packedHeight() const { return packedH; }
    int widthLabelValue() const { return currentWidth; }
    int heightLabelValue() const { return settings.keepSquare ? currentWidth : currentHeight; }
    int targetW() const { return settings.width; }
    int targetH() const { return settings.height; }
    PackSettings packSettings() const { return settings; }

    void setWidthLabelValue(int value) { currentWidth = value; }
    void setHeightLabelValue(int value) { currentHeight = value; }
    void setHeightToWidth() { currentHeight = currentWidth; }
    void incrementWidth() { ++currentWidth; }
    void decrementWidth() { --currentWidth; }
    void incrementHeight() { ++currentHeight; }
    void decrementHeight() { --currentHeight; }
    void incrementWidthBinary(int bound) { currentWidth = halfway(currentWidth, bound); }
    void decrementWidthBinary(int bound) { currentWidth = halfway(currentWidth, bound); }
    void incrementHeightBinary(int bound) { currentHeight = halfway(currentHeight, bound); }
    void decrementHeightBinary(int bound) { currentHeight = halfway(currentHeight, bound); }
    // The value halfway from a side toward a bound, truncated.
    static int halfway(int from, int bound) { return int(from + (double(bound) - from) * 0.5); }

    void invalidate() { settings.width = -1; }
    quint32 incrementAdjustmentCount();
    quint32 adjustmentCount() const { return adjustments; }

    bool widthIsAsFixed() const { return settings.widthType == QLatin1String("fixed"); }
    bool widthIsAsMax() const { return settings.widthType == QLatin1String("max"); }
    bool widthIsAsTarget() const { return settings.widthType == QLatin1String("target"); }
    bool heightIsAsFixed() const;
    bool heightIsAsMax() const;
    bool heightIsAsTarget() const;

    int minW() const;
    int maxW() const;
    int minH() const;
    int maxH() const;
    bool widthTooBig() const { return !doesNotFit && currentWidth > minW(); }
    bool widthTooSmall() const { return doesNotFit && currentWidth < maxW(); }
    bool heightTooBig() const { return !doesNotFit && currentHeight > minH(); }
    bool heightTooSmall() const { return doesNotFit && currentHeight < maxH(); }
    bool widthCloseToValue(int value) const { return qAbs(currentWidth - value) <= 4; }
    bool heightCloseToValue(int value) const { return qAbs(currentHeight - value) <= 4; }
    bool widthCloseToLongestPossible() const { return widthCloseToValue(maxW()); }
    bool widthCloseToShortestPossible() const { return widthCloseToValue(minW()); }
    bool heightCloseToLongestPossible() const { return heightCloseToValue(maxH()); }
    bool heightCloseToShortestPossible() const { return heightCloseToValue(minH()); }

    void adjustHeightToWidth();
    void adjustWidthToHeight();
    void adjustSizeAsSquare();

    // The chain.
    bool findSmallestFitForSettings(const PackSettings& newSettings, bool force);
    void setToFolderFormat(const QStringList& fileNames);
    void setToFolderFormat();
    void removeNextPacker(bool folders);
    void hideNextFolderRecursive();
    void hideLastNotFitIfMultiple();
    int bottom() const;
    double efficiencyRatio() const;
    int packedImagesCount() const;
    int packerCount() const;
    bool doesntFit(bool chain) const;
    int shortestPossibleSide(bool chain) const;
    int longestPossibleSide(bool chain) const;
    // Whether every sheet of the chain has a size the image reader accepts.
    bool sizesAllowed() const;
    // The files of the chain left out of the sheets because they could not be read as images.
    QStringList unreadableImages() const;

    PNGPacker* nextOverflowPacker() const { return nextOverflow; }
    PNGPacker* nextFolderPacker() const { return nextFolder; }
    PNGPacker* previousOverflowPacker() const { return previousOverflow; }
    PNGPacker* previousFolderPacker() const { return previousFolder; }
    int x() const { return posX; }
    int y() const { return posY; }
    double efficiency() const { return ownEfficiency; }
    const QVector<PackedImage>& images() const { return packedImages; }
    // The sheet's rectangle on the scene, once shown; null before.
    QGraphicsRectItem* previewRect() const { return preview; }
    QString spriteSheetFileName() const { return sheetFileName; }

    // True while a size search of any sheet is under way, on any thread.
    static bool searchRunning() { return runningSearches.load() > 0; }
    // Set while the calling thread's searches are to stop; they then end soon, their
    // packing unfinished.
    static void setStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }
    // How many packings the searches have made, on every thread.
    static int packingsMade() { return packings.load(); }

    // A copy of this chain that shares nothing with it but what it only reads, to be packed on
    // another thread; it shows nothing.
    std::unique_ptr<PNGPacker> searchCopy() const;
    // This first sheet takes the place of the packed copy of its chain (from searchCopy()),
    // its sheets and images, and drops its own; the preview is shown again by showPreview().
    void adopt(std::unique_ptr<PNGPacker> packed);
    // Draws each sheet's preview picture from its images' previews, all of the chain's
    // pictures together within the preview's share of memory. From any thread.
    void drawPreviews();
    // On the window's thread: the chain's sheets and their pictures shown on the scene.
    void showPreview();
    // Whether a sheet of the chain has its preview without its pictures, the image budget
    // having no room for them.
    bool previewRefused() const;

    // Writing.
    // The sheet's picture, its images read again one at a time; null, with why, when the
    // stepped worker drawing it was stopped or an image cannot be read as it was packed.
    QImage createImage(QString* why = nullptr) const;
    // The most memory writing a sheet of the chain takes at once: the sheet and the
    // drawing of its largest image.
    qint64 writingBytes() const;
    // Writes this sheet's image and JSON description and those of the following
    // sheets, all put in place together, then records them in replacer when
    // given. False, with the reason in error, when a file could not be
    // written; the old files then stay and nothing is recorded.
    bool createJsonSpriteSheet(const QString& fileName, int index, FolderFileReplacemer* replacer, int padding,
                               bool listStyle, bool quarvel, QString* error = nullptr);
    // A sheet of the chain with the base of its two files.
    struct Sheet
    {
        PNGPacker* sheet;
        QString base;
        int padding;
    };
    // This sheet and the following ones, in writing order, for the description
    // name fileName; empty, with the reason in error, for a name not ending in .json.
    QVector<Sheet> sheetsToWrite(const QString& fileName, int index, int padding, QString* error = nullptr);
    // Writes this sheet's description and image as base + ".json" and ".png" into
    // files (inside folder), complete beside their places, to be put in place with
    // them. On a stepped worker the owner's loop takes its turns while the image is
    // encoded, and a stop asked of the worker ends the write as failed.
    bool writeSheet(const QString& base, int padding, bool listStyle, bool quarvel, const QString& folder,
                    SafeFileGroup& files, QString* error);
    // Records sheets written and the images they hold in replacer.
    static void recordSheets(const QVector<Sheet>& written, FolderFileReplacemer* replacer);
    // The description and image of every sheet of the chain, in the order the
    // writers above write them for fileName.
    QStringList sheetFiles(const QString& fileName, int index = 0);
    // The base of this sheet's two files for the chosen description name.
    QString sheetBase(const QString& fileName, int index, QString* chainBase = nullptr) const;

    // The most pixels the pictures of a chain's previews take together.
    static const qint64 PreviewPixels = qint64(4) * 1024 * 1024;

private:
    struct SearchScope;
    // One packing of the sheet's images at a size: where each went, in the images' order
    // (fewer when it was stopped), whether one did not fit and the bin's occupancy.
    struct Packing
    {
        std::vector<rbp::Rect> placed;
        bool doesNotFit = false;
        double occupancy = 0.0;
    };
    // Packs the sizes (the images' trimmed sizes, padded) without touching the sheet; from
    // any thread, ended early once stop is set.
    static Packing pack(const std::vector<rbp::RectSize>& sizes, int width, int height,
                        rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic, bool allowFlipping,
                        const std::atomic<bool>* stop);
    // The images' sizes to pack, their padding set.
    std::vector<rbp::RectSize> paddedSizes(int padding);
    // The sheet takes a packing at width x height as packRects() leaves it.
    void applyPacking(const Packing& packing, int width, int height);
    // Every rule packed at width x height, on a few threads, each in its own slot.
    void packEveryRule(int width, int height, Packing (&tried)[5]);
    static bool stopped() { return stopFlag && stopFlag->load(std::memory_order_relaxed); }
    bool isCurrent(quint32 count) const { return adjustments == count && !stopped(); }
    // The search of one side (value, bounded by minimum and maximum) both adjustments share.
    void searchSide(quint32 mine, int& value, int (PNGPacker::*minimum)() const, int (PNGPacker::*maximum)() const);
    QString mainSubfolderKey(const QString& path) const;
    // A sheet made by this one takes its project, names and pictures.
    void takeProjectOf(const PNGPacker& other);
    // Its data taken from other, and when chain, copies of the sheets that follow it.
    void copyFrom(const PNGPacker& other, bool chain);
    // The sum of the areas of the chain's sheets that show.
    qint64 previewArea() const;
    void drawPreview(double scale);
    // The preview picture and the pixmap showing it are held in the image budget while the
    // sheet keeps them: the picture for this sheet, the pixmap for its item.
    void holdPreviewPicture(const QImage& picture);
    void dropPreviewPicture();
    const void* pixmapHolder() const { return &previewImages; }
    // This sheet and the following ones, in writing order.
    void collectSheets(const QString& fileName, int index, int padding, QVector<Sheet>& sheets);
    // What a file the sheets leave out stands for: a frame of a sheet that did
    // not load stands for the sheet's picture (or the description, when that
    // names none); any other file for itself.
    QString leftOutSource(const QString& fileName) const;
    void takeSettingsOf(const PNGPacker& other);

    int posX;
    int posY;
    PNGPacker* nextOverflow = nullptr;
    PNGPacker* nextFolder = nullptr;
    PNGPacker* previousOverflow;
    PNGPacker* previousFolder;
    KelxData* document = nullptr;
    // The project's folder and image names, as setKelxFile() found them.
    QString projectFolder;
    QStringList projectNames;
    QPointer<QGraphicsScene> scene;
    std::shared_ptr<const PackingPictures> pictures;
    QString sheetFileName;
    QVector<PackedImage> packedImages;
    QStringList unreadable;
    int packedW = 0;
    int packedH = 0;
    int shortestSide = 0;
    int longestSide = 0;
    bool doesNotFit = true;
    double ownEfficiency = 0.0;
    int lastHeuristic = 0;
    PackSettings settings;
    quint32 adjustments = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    // The sheet as the preview shows it: whether it has one, its rectangle on the
    // scene, whether it shows and in red (its images do not fit).
    bool previewed = false;
    QRect sheetArea;
    bool sheetShown = true;
    bool sheetRed = false;
    // Its images drawn, at previewScale of their size; null, with noPreviewRoom, where
    // the image budget had no room for them.
    QImage previewPicture;
    double previewScale = 1.0;
    bool noPreviewRoom = false;
    // Drawn since the scene last showed it.
    bool pictureFresh = false;
    QGraphicsRectItem* preview = nullptr;
    QGraphicsPixmapItem* previewImages = nullptr;

    static std::atomic<int> runningSearches;
    static std::atomic<int> packings;
    static thread_local const std::atomic<bool>* stopFlag;
};

#endif
