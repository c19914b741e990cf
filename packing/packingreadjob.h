#ifndef PACKINGREADJOB_H
#define PACKINGREADJOB_H

#include <QMutex>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <memory>

#include "document/longjob.h"
#include "packing/packingpictures.h"

// Reads what packing needs of each picture (PackingPictures::read) on worker threads, a
// few at once, as a job of the window's loop: the window's thread only counts what has
// arrived. Cancel stops the decodes under way soon; the job's end waits for none of them.
class PackingReadJob : public LongJob
{
    Q_OBJECT
public:
    PackingReadJob(const QVector<PackingPictures::Source>& sources, QObject* parent = nullptr);
    // Cancels it and waits for the decodes, which stop soon.
    ~PackingReadJob() override;

    // Every picture read, once the job has succeeded; null before.
    std::shared_ptr<const PackingPictures> pictures() const { return done; }

protected:
    void begin() override;
    void abandon() override;

private:
    // What the workers share with the window's thread.
    struct Shared
    {
        QVector<PackingPictures::Source> sources;
        QVector<PackingPictures::Picture> read;
        std::shared_ptr<PackingPictures> table = std::make_shared<PackingPictures>();
        qint64 previewBytes = 0;
        std::atomic<int> next{0};
        std::atomic<bool> cancelled{false};
        // Set while a count of the arrivals is on its way to the window's thread.
        std::atomic<bool> told{false};
        QMutex mutex;
        int arrived = 0;
    };

    void readSome();
    void arrived();

    std::shared_ptr<Shared> shared;
    std::shared_ptr<const PackingPictures> done;
    QThreadPool pool;
};

#endif
