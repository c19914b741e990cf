#ifndef PICTURELOADER_H
#define PICTURELOADER_H

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

#include "document/pictures/filestamp.h"
#include "model/address.h"
#include "packing/jsonspritesheet.h"

class File;

// Decodes a document's pictures on worker threads and hands each to its file
// on the window's thread as it arrives. A worker sees a path and a stamp, never
// a file: the file is found again by its address on arrival, and a file that
// went or asked for another picture meanwhile drops the result. A picture is
// decoded again only when its file's stamp changed since it was taken. A sprite
// sheet's picture is read here too, once for all the frames that wait for it,
// from a copy of its description.
class PictureLoader : public QObject
{
    Q_OBJECT
public:
    explicit PictureLoader(QObject* parent = nullptr);
    // Cancels what is queued and waits for the decodes under way.
    ~PictureLoader() override;

    // Sends the file's picture for decoding, unless it was taken from the file
    // as it is now or is on its way already. A file that is not there is told
    // so at once.
    void request(File* file);
    // The file's picture delivered now: its decode is waited for on the workers, the
    // pictures that arrive meanwhile handed on too.
    void takeNow(File* file);
    // Every picture on its way delivered before this returns; the decodes not
    // begun yet are still spread over the workers.
    void waitForAll();
    // The sizes the headers of the files asked for from a read on another thread give, each
    // where the file neither recorded its own nor has its picture yet; a header not judged
    // yet is judged here.
    void settleJudgedSizes();
    // While a read runs on a thread of its own, one worker fewer decodes, so that the read
    // keeps a core (where there is more than one).
    void leaveCoreForRead(bool reading) { pool.setMaxThreadCount(qMax(1, usableCores() - (reading ? 1 : 0))); }
    // Reads the picture of a sheet whose description is read, on a worker, in place of a read
    // of key on its way (whose frames wait for this one); sheetRead tells it with read.
    void readSheet(const QString& key, const JsonSpriteSheet& description, quint64 read);
    // Whether the picture of the sheet of key is on its way.
    bool readsSheet(const QString& key) const { return sheetReads.contains(key); }
    // The sheet frame file waits for the sheet of key, standing at its size until the sheet
    // arrives; false when no read of it is on its way.
    bool awaitSheet(File* file, const QString& key);
    // Forgets every picture on its way: a decode under way ends unseen.
    void cancelAll();
    bool busy() const { return !pending.isEmpty(); }
    // Whether the picture of that ticket is still on its way.
    bool awaits(quint64 ticket) const { return pending.contains(ticket); }

    // The file's picture without waiting: one clear pixel while it is on its way.
    static QPixmap shownPicture(File* file);
    // How many decodes have begun in this process; for tests.
    static int decodesBegun();
    // The processors this process may run on, which bounds the decodes at once.
    static int usableCores();
    // How many decodes may run at once.
    int workers() const { return pool.maxThreadCount(); }
    // The shortest time between two picturesArrived signals while more pictures are on their
    // way, however they trickle in; the last one is told at once.
    static constexpr int ArrivalIntervalMs = 250;
    // A decode may end early, with a null image, once cancelled is set.
    using Decoder =
        std::function<QImage(const QString& path, QString* refusal, const std::atomic<bool>* cancelled)>;
    // For tests: decodes through decoder; an empty one restores the image readers.
    // Set while no decode runs.
    static void setDecoder(const Decoder& decoder);

signals:
    // A sheet read by readSheet, empty when it did not load; sent before its frames are told.
    void sheetRead(const QString& key, quint64 read, const JsonSpriteSheet& sheet);
    // Pictures arrived since the last time this was sent (one signal for a burst).
    void picturesArrived();
    // The last picture on its way arrived.
    void allArrived();

private:
    // What a worker shares with the window's thread.
    struct Job
    {
        QString path;
        std::atomic<bool> cancelled{false};
        // Set by whichever thread decodes it first.
        std::atomic<bool> claimed{false};
        QMutex mutex;
        QWaitCondition finishedCondition;
        bool finished = false;
        // A header judged beside a read on another thread: by whichever thread claims it.
        std::atomic<bool> judgeClaimed{false};
        bool judgeDone = false;
        QSize judged;
        QImage image;
        QString refusal;
        // Set aside in the image budget for the decode and its picture until the picture
        // has its holder; given back with the job otherwise.
        qint64 reserved = 0;
        // A sheet's read: its picture is read into sheet, which holds it in the image budget.
        bool isSheet = false;
        QString sheetKey;
        quint64 sheetRead = 0;
        JsonSpriteSheet sheet;
        ~Job();
    };
    // The window's thread's record of a job.
    struct Pending
    {
        Address file;
        FileStamp stamp;
        std::shared_ptr<Job> job;
        // Its header is judged on a worker; the file's size when it was asked for, so that
        // what the file records afterwards stands.
        bool judgeDeferred = false;
        QSize sizeAsked;
    };

    // Decodes on the calling thread when no other has begun it.
    static void run(const std::shared_ptr<Job>& job);
    // Judges the job's header on the calling thread when no other has begun it.
    static void judge(Job* job);
    // Gives the file the size its header was judged at, on the sides it did not record since.
    void takeJudged(Pending* waiting);
    // Hands a sheet that is read on to the collection and to every frame waiting for it.
    void deliverSheet(const std::shared_ptr<Job>& job);
    // Blocks until the job is decoded, meanwhile handing on the pictures of other jobs that
    // are done: a decode waiting for room in the image budget may need theirs.
    void waitFinished(Job* job);
    void deliver(quint64 ticket);
    void scheduleArrivalSignal();
    void tellArrivals();

    // Headers are judged before any picture is decoded: they are short, and a read waits for them.
    static constexpr int JudgePriority = 1;
    QThreadPool pool;
    QHash<quint64, Pending> pending;
    // The sheet reads on their way, by key.
    QHash<QString, std::shared_ptr<Job>> sheetReads;
    quint64 lastTicket = 0;
    QTimer arrivalTimer;
    // When picturesArrived was last sent, on Clock's time.
    bool arrivalsTold = false;
    qint64 lastTold = 0;
};

#endif
