/*
 * Splits a project's images over linked sheets and runs the size search along those links.
 * findSmallestFitForSettings() drives it: it merges or splits sheets when the settings change,
 * searches this sheet's size, moves what did not fit to a new overflow sheet, then places and
 * searches the row below. Each sheet does this for its own followers, so the chain is worked
 * through by recursion. The other methods walk the same two links to add up counts, combine
 * limits, or hide sheets and find where a row ends.
 */
#include <algorithm>

#include "packing/pngpacker.h"

// The key is the first path part after the project folder, which has to end in its slash. With
// "/p/", "/p/hero/run/1.png" gives "hero", while "/p/a.png" gives "a.png", so a file directly in
// the folder has a key of its own.
QString PNGPacker::mainSubfolderKey(const QString& path) const
{
    const int start = projectFolder.size();
    const int slash = path.indexOf(QLatin1Char('/'), start);
    return slash < 0 ? path.mid(start) : path.mid(start, slash - start);
}

void PNGPacker::takeSettingsOf(const PNGPacker& other)
{
    settings = other.settings;
}

void PNGPacker::setToFolderFormat(const QStringList& fileNames)
{
    // An overflow sheet in the top row also has posY 0 and so can get here; going on would replace
    // the images handed to it with the whole project's.
    if (previousOverflow)
        return;
    if (!pictures)
        pictures = PackingPictures::readNow(PackingPictures::sourcesOf(fileNames));
    QStringList stay;
    QStringList moved;
    const QString rowKey = fileNames.isEmpty() ? QString() : mainSubfolderKey(fileNames.first());
    for (const QString& name : fileNames) {
        if (mainSubfolderKey(name) == rowKey)
            stay.append(name);
        else
            moved.append(name);
    }
    purgeImages();
    setFileNames(stay, false);
    if (moved.isEmpty())
        return;
    if (!nextFolder) {
        // The position is provisional, as the search moves the row below this one. Taking the
        // settings now means the row already counts as being in folder mode, so its own search
        // does not merge the rows after it back in.
        nextFolder = new PNGPacker(1, 100, this, nullptr);
        nextFolder->takeSettingsOf(*this);
    }
    nextFolder->pictures = pictures;
    nextFolder->purgeImages();
    nextFolder->takeProjectOf(*this);
    nextFolder->setFileNames(moved, true);
    nextFolder->updateSidesToImages();
}

void PNGPacker::setToFolderFormat()
{
    if (document)
        setToFolderFormat(projectNames);
}

void PNGPacker::removeNextPacker(bool folders)
{
    auto merge = [this](PNGPacker*& next, bool nextFolders) {
        if (!next)
            return;
        // The follower gathers its own followers' images first, so one merge brings up the whole
        // branch.
        next->removeNextPacker(nextFolders);
        packedImages += next->packedImages;
        unreadable += next->unreadable;
        // Its images live on here, items and all.
        next->packedImages.clear();
        std::stable_sort(packedImages.begin(), packedImages.end());
        delete next;
        next = nullptr;
    };
    merge(nextOverflow, false);
    if (folders)
        merge(nextFolder, true);
}

void PNGPacker::hideNextFolderRecursive()
{
    if (nextFolder)
        nextFolder->hideNextFolderRecursive();
    // The sheet that starts the whole chain leaves its overflow sheets alone; any other sheet
    // hides those to its right as well.
    if ((previousFolder || previousOverflow) && nextOverflow)
        nextOverflow->hideNextFolderRecursive();
    if (previewed)
        sheetShown = false;
    hideImages();
}

void PNGPacker::hideLastNotFitIfMultiple()
{
    if (!nextFolder && !previousFolder && !previousOverflow)
        return;
    // Walks right to the last sheet, or to the first overflow sheet whose images do not fit. Only
    // an overflow sheet is hidden, and its area shrinks to 16 x 16 so that bottom() no longer
    // counts its full height.
    if (nextOverflow && !(previousOverflow && doesNotFit)) {
        nextOverflow->hideLastNotFitIfMultiple();
        return;
    }
    if (!doesNotFit || !previousOverflow)
        return;
    hideImages();
    if (previewed)
        sheetArea = QRect(sheetArea.x(), sheetArea.y(), 16, 16);
}

int PNGPacker::bottom() const
{
    const int own = posY + (previewed ? sheetArea.height() : 0);
    return nextOverflow ? qMax(own, nextOverflow->bottom()) : own;
}

double PNGPacker::efficiencyRatio() const
{
    double sum = ownEfficiency;
    int terms = 1;
    if (nextOverflow) {
        sum += nextOverflow->efficiencyRatio();
        ++terms;
    }
    if (nextFolder) {
        sum += nextFolder->efficiencyRatio();
        ++terms;
    }
    return sum / terms;
}

int PNGPacker::packedImagesCount() const
{
    return packedImages.size() + (nextOverflow ? nextOverflow->packedImagesCount() : 0)
           + (nextFolder ? nextFolder->packedImagesCount() : 0);
}

QStringList PNGPacker::unreadableImages() const
{
    QStringList names = unreadable;
    if (nextOverflow)
        names += nextOverflow->unreadableImages();
    if (nextFolder)
        names += nextFolder->unreadableImages();
    return names;
}

int PNGPacker::packerCount() const
{
    return 1 + (nextOverflow ? nextOverflow->packerCount() : 0) + (nextFolder ? nextFolder->packerCount() : 0);
}

bool PNGPacker::doesntFit(bool chain) const
{
    if (!chain)
        return doesNotFit;
    return doesNotFit || (nextOverflow && nextOverflow->doesntFit(true)) || (nextFolder && nextFolder->doesntFit(true));
}

// The largest of the sheets' lower limits, as one side must suit them all; longestPossibleSide()
// takes the smallest of the upper limits for the same reason.
int PNGPacker::shortestPossibleSide(bool chain) const
{
    int side = shortestSide;
    if (chain && nextOverflow)
        side = qMax(side, nextOverflow->shortestPossibleSide(true));
    if (chain && nextFolder)
        side = qMax(side, nextFolder->shortestPossibleSide(true));
    return side;
}

int PNGPacker::longestPossibleSide(bool chain) const
{
    int side = longestSide;
    if (chain && nextOverflow)
        side = qMin(side, nextOverflow->longestPossibleSide(true));
    if (chain && nextFolder)
        side = qMin(side, nextFolder->longestPossibleSide(true));
    return side;
}

bool PNGPacker::findSmallestFitForSettings(const PackSettings& newSettings, bool force)
{
    if (newSettings == settings && !force)
        return false;
    const bool wasFolders = settings.multipleSheetsMode == 2 || settings.multipleSheetsMode == 3;
    const bool isFolders = newSettings.multipleSheetsMode == 2 || newSettings.multipleSheetsMode == 3;
    const bool overflows = newSettings.multipleSheetsMode == 1 || newSettings.multipleSheetsMode == 3;
    settings = newSettings;
    if (!force) {
        // Entering folder mode gathers all images and splits them anew from the top row. Otherwise
        // overflow sheets are merged back, and folder rows only when that mode is left. A forced
        // call keeps the links as they are.
        if (isFolders && !wasFolders) {
            removeNextPacker(true);
            if (posY == 0)
                setToFolderFormat();
        } else {
            removeNextPacker(wasFolders && !isFolders);
        }
    }
    if (isFolders && nextFolder)
        nextFolder->hideNextFolderRecursive();

    if (widthIsAsFixed() && heightIsAsFixed()) {
        currentWidth = settings.width;
        currentHeight = settings.height;
        performSpriteSheetGeneration(force);
    } else if (widthIsAsFixed()) {
        currentWidth = settings.width;
        adjustHeightToWidth();
    } else if (heightIsAsFixed()) {
        currentHeight = settings.height;
        adjustWidthToHeight();
    } else {
        // With neither side fixed, the height is searched first from the target size. The width
        // follows if the images fit and it can still shrink, or if they do not fit and the height
        // is already at its maximum.
        currentWidth = settings.width;
        currentHeight = settings.height;
        adjustHeightToWidth();
        if (widthTooBig())
            adjustWidthToHeight();
        else if (widthTooSmall() && !heightTooBig() && !heightTooSmall())
            adjustWidthToHeight();
    }

    // If nothing fits, a new sheet would get the same images and fail the same way, without end.
    const bool someFit = std::any_of(packedImages.cbegin(), packedImages.cend(),
                                     [](const PackedImage& image) { return image.fits(); });
    if (overflows && doesNotFit && !force && !nextOverflow && someFit) {
        nextOverflow = new PNGPacker(currentWidth + posX + 20, posY, nullptr, this);
        nextOverflow->takeProjectOf(*this);
        QVector<PackedImage> kept;
        for (const PackedImage& image : qAsConst(packedImages)) {
            if (image.fits())
                kept.append(image);
            else
                nextOverflow->packedImages.append(image);
        }
        packedImages = kept;
        updateSidesToImages();
        nextOverflow->updateSidesToImages();
        currentWidth = settings.width;
        currentHeight = settings.height;
        doesNotFit = false;
        // Forced, because the settings are equal now and because an unforced call would merge the
        // new overflow sheet straight back.
        findSmallestFitForSettings(settings, true);
        // The second search may have changed the width: at posX 0, going from 512 to 300 moves the
        // next sheet from 532 to 320.
        nextOverflow->posX = currentWidth + posX + 20;
        nextOverflow->doesNotFit = false;
        nextOverflow->posY = qMax(nextOverflow->posY, posY);
        nextOverflow->findSmallestFitForSettings(settings, false);
    }

    if (isFolders && nextFolder && !force) {
        hideLastNotFitIfMultiple();
        if (nextFolder->previewed)
            nextFolder->sheetShown = true;
        // Set before the row's search, since its overflow sheets take their posY from it. The row
        // already holds these settings, so invalidate() makes them differ; otherwise the search
        // would return at once.
        nextFolder->posY = bottom() + 20;
        nextFolder->invalidate();
        nextFolder->findSmallestFitForSettings(settings, false);
    }
    return true;
}
