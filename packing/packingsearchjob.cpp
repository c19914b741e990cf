/*
 * Runs one packing search on a single worker, over sheets the job owns, and hands them back on the
 * window's thread. begin() starts the worker and a timer that shows the packings made; search()
 * packs, draws the previews and queues searched(), which moves the sheets into result. Between
 * begin() and searched() only the worker touches the sheets, and a cancel reaches it through the
 * stop flag.
 */
#include "packing/packingsearchjob.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// How often the count of packings made is shown, in milliseconds.
const int COUNT_MILLISECONDS = 100;

}

std::atomic<bool> PackingSearchJob::held{false};

PackingSearchJob::PackingSearchJob(std::unique_ptr<PNGPacker> sheets, const PackSettings& settings,
                                   QObject* parent)
    : LongJob(QCoreApplication::translate("PackingSearchJob", "Packing pictures"), parent),
      shared(std::make_shared<Shared>()), asked(settings)
{
    // Counted before the move below leaves sheets null.
    imageCount = sheets ? sheets->packedImagesCount() : 0;
    shared->sheets = std::move(sheets);
    shared->settings = settings;
    pool.setMaxThreadCount(1);
    counting.setInterval(COUNT_MILLISECONDS);
    connect(&counting, &QTimer::timeout, this, &PackingSearchJob::showCount);
    setProgress(0, 0);
    setText(QCoreApplication::translate("PackingSearchJob", "Packing %n pictures…", nullptr, imageCount));
}

PackingSearchJob::~PackingSearchJob()
{
    cancel();
    shared->stop = true;
    pool.waitForDone();
}

std::unique_ptr<PNGPacker> PackingSearchJob::takePacked()
{
    return std::move(result);
}

void PackingSearchJob::begin()
{
    // Nothing to pack counts as success, and takePacked() then gives null.
    if (!shared->sheets) {
        finish(Succeeded);
        return;
    }
    // The counter is shared by the packers of the whole program, so this job shows the difference
    // from here.
    packingsBefore = PNGPacker::packingsMade();
    counting.start();
    // The job outlives the worker: its end waits for the pool.
    pool.start([this]() { search(); });
}

void PackingSearchJob::abandon()
{
    shared->stop = true;
    counting.stop();
}

void PackingSearchJob::search()
{
    Shared& work = *shared;
    while (held.load() && !work.stop.load())
        QThread::msleep(1);
    // The flag belongs to the thread, so it is set on the worker itself, and cleared at the end so
    // that it does not outlast the shared state it points into.
    PNGPacker::setStopFlag(&work.stop);
    PNGPacker& sheets = *work.sheets;
    const PackSettings& settings = work.settings;
    bool force = false;
    // Padding and turning change the sizes to be placed but not the sheet's size, and an unforced
    // packing is skipped while that size is unchanged; hence the forced one here.
    if (settings.padding != sheets.padding() || settings.allowFlipping != sheets.allowFlipping()) {
        const bool oldFlipping = sheets.allowFlipping();
        sheets.setPaddingFlippingJustBeforePerformingSpriteSheetGen(settings.padding, settings.allowFlipping);
        // The images are trimmed only where they may turn.
        if (oldFlipping != settings.allowFlipping)
            sheets.reloadImages();
        sheets.performSpriteSheetGeneration(true);
        force = true;
    }
    // A changed padding or turning counts as packed even when the search reports nothing new.
    work.packed = sheets.findSmallestFitForSettings(settings, force) || force;
    sheets.drawPreviews();
    PNGPacker::setStopFlag(nullptr);
    QMetaObject::invokeMethod(this, &PackingSearchJob::searched, Qt::QueuedConnection);
}

void PackingSearchJob::searched()
{
    counting.stop();
    // A cancel can come between the worker's last line and this call; the sheets then stay behind
    // in shared.
    if (!isRunning() || shared->stop.load())
        return;
    result = std::move(shared->sheets);
    packed = shared->packed;
    finish(Succeeded);
}

void PackingSearchJob::showCount()
{
    const int made = PNGPacker::packingsMade() - packingsBefore;
    setText(QCoreApplication::translate("PackingSearchJob", "Packing %n pictures…", nullptr, imageCount) + QLatin1Char(' ')
            + QCoreApplication::translate("PackingSearchJob", "%n sizes tried", nullptr, made));
}
