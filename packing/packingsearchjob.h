#ifndef PACKINGSEARCHJOB_H
#define PACKINGSEARCHJOB_H

#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

#include "document/longjob.h"
#include "packing/packsettings.h"
#include "packing/pngpacker.h"

// Packs a copy of the packing dialog's sheets (PNGPacker::searchCopy()) for the settings
// asked on a worker, as the dialog's poll did on the window's thread: the padding and
// the turning taken first (the images taken again when the turning changes), then the
// search for the smallest sizes, then the preview's pictures drawn. The window's thread
// only counts the packings made. Cancel stops the worker soon; the job's end waits for
// none of it.
class PackingSearchJob : public LongJob
{
    Q_OBJECT
public:
    PackingSearchJob(std::unique_ptr<PNGPacker> sheets, const PackSettings& settings, QObject* parent = nullptr);
    // Cancels it and waits for the worker, which stops soon.
    ~PackingSearchJob() override;

    PackSettings settings() const { return asked; }
    // Once it has succeeded: the packed sheets (taken once), and whether anything was
    // packed (false when the settings were those the sheets had).
    std::unique_ptr<PNGPacker> takePacked();
    bool packedAny() const { return packed; }

    // For tests: while held, the searches that start wait on their workers before they
    // pack (a cancel still ends them).
    static void holdSearches(bool hold) { held = hold; }

protected:
    void begin() override;
    void abandon() override;

private:
    // What the worker shares with the window's thread.
    struct Shared
    {
        std::unique_ptr<PNGPacker> sheets;
        PackSettings settings;
        std::atomic<bool> stop{false};
        bool packed = false;
    };

    void search();
    void searched();
    void showCount();

    std::shared_ptr<Shared> shared;
    PackSettings asked;
    std::unique_ptr<PNGPacker> result;
    bool packed = false;
    int imageCount = 0;
    int packingsBefore = 0;
    QTimer counting;
    QThreadPool pool;

    static std::atomic<bool> held;
};

#endif
