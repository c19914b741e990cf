#include "document/pictures/pictureloader.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>

#include "document/file.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pngreader.h"
#include "model/clock.h"

#include <sched.h>

namespace {

std::atomic<int> begun{0};

// The smallest format that draws the same: grey and palette pictures stay a
// byte a pixel (a 1-bit one becomes a palette one: a depth-1 pixmap would be
// drawn in the pen's colour), colour ones take the format the painter draws
// from without converting. Converted in place where the depth allows.
void makeCompact(QImage* image)
{
    switch (image->format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        image->convertTo(QImage::Format_Indexed8);
        return;
    case QImage::Format_Grayscale16:
        image->convertTo(QImage::Format_Grayscale8);
        return;
    case QImage::Format_ARGB32:
        // Premultiplied where it lies: a decoder's picture in memory of its own is not copied.
        for (int y = 0; y < image->height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image->scanLine(y));
            for (int x = 0; x < image->width(); ++x)
                row[x] = qPremultiply(row[x]);
        }
        image->reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        return;
    default:
        image->convertTo(image->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
}

PictureLoader::Decoder& plantedDecoder()
{
    static PictureLoader::Decoder decoder;
    return decoder;
}

// The one decode of a project's picture; a cancel stops it at its next piece or row. What it
// set aside in the image budget for the picture is added to reserved.
QImage decodePicture(const QString& path, QString* refusal, const std::atomic<bool>* cancelled, qint64* reserved)
{
    if (plantedDecoder())
        return plantedDecoder()(path, refusal, cancelled);
    // A PNG comes premultiplied from its row pass: no second pass over the picture.
    PngReader::setPremultiplied(true);
    const auto plain = qScopeGuard([]() { PngReader::setPremultiplied(false); });
    return ImageLimits::readImage(path, false, refusal, cancelled, reserved);
}


}

PictureLoader::Job::~Job()
{
    if (reserved > 0)
        ImageBudget::release(reserved);
}

PictureLoader::PictureLoader(QObject* parent) : QObject(parent)
{
    pool.setMaxThreadCount(usableCores());
    arrivalTimer.setSingleShot(true);
    connect(&arrivalTimer, &QTimer::timeout, this, &PictureLoader::tellArrivals);
}

PictureLoader::~PictureLoader()
{
    cancelAll();
    pool.waitForDone();
}

QPixmap PictureLoader::shownPicture(File* file)
{
    if (!file)
        return QPixmap();
    return file->picturePending() ? File::pendingPixmap() : file->pixmap();
}

int PictureLoader::decodesBegun()
{
    return begun.load();
}

int PictureLoader::usableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        return qMax(1, CPU_COUNT(&allowed));
    return qMax(1, QThread::idealThreadCount());
}

void PictureLoader::setDecoder(const Decoder& decoder)
{
    plantedDecoder() = decoder;
}

void PictureLoader::run(const std::shared_ptr<Job>& job)
{
    if (job->claimed.exchange(true))
        return;
    if (job->isSheet) {
        // The sheet is this thread's alone until the job is finished.
        if (!job->cancelled.load())
            job->sheet.readPicture(&job->cancelled);
        QMutexLocker lock(&job->mutex);
        job->finished = true;
        job->finishedCondition.wakeAll();
        return;
    }
    QImage image;
    QString refusal;
    qint64 reserved = 0;
    if (!job->cancelled.load()) {
        ++begun;
        image = decodePicture(job->path, &refusal, &job->cancelled, &reserved);
        if (job->cancelled.load()) {
            image = QImage();
        } else if (!image.isNull()) {
            // What was set aside before the decode covers the copy made beside the decoded
            // picture where it is kept at another depth.
            makeCompact(&image);
            // The decoder's work is over: only the picture stays set aside until it is taken,
            // which counts it whole.
            const qint64 kept = image.isNull() ? 0 : qMin<qint64>(reserved, image.sizeInBytes());
            if (reserved > kept) {
                ImageBudget::release(reserved - kept);
                reserved = kept;
            }
        }
    }
    QMutexLocker lock(&job->mutex);
    job->image = std::move(image);
    job->refusal = refusal;
    job->reserved = reserved;
    job->finished = true;
    job->finishedCondition.wakeAll();
}

void PictureLoader::judge(Job* job)
{
    if (job->judgeClaimed.exchange(true))
        return;
    const QSize judged = job->cancelled.load() ? QSize() : ImageLimits::judgedSize(job->path);
    QMutexLocker lock(&job->mutex);
    job->judged = judged;
    job->judgeDone = true;
    job->finishedCondition.wakeAll();
}

void PictureLoader::takeJudged(Pending* waiting)
{
    if (!waiting->judgeDeferred)
        return;
    waiting->judgeDeferred = false;
    Job* job = waiting->job.get();
    // Not begun on a worker: judged here. Begun: a header's judgement is short.
    if (!job->judgeClaimed.load())
        judge(job);
    QSize judged;
    {
        QMutexLocker lock(&job->mutex);
        while (!job->judgeDone)
            job->finishedCondition.wait(&job->mutex);
        judged = job->judged;
    }
    File* file = waiting->file.file(false);
    if (!judged.isValid() || !file)
        return;
    // As if judged when asked for: a side the file recorded afterwards stands.
    QSize size = file->size();
    if (size.width() == waiting->sizeAsked.width())
        size.setWidth(judged.width());
    if (size.height() == waiting->sizeAsked.height())
        size.setHeight(judged.height());
    file->setSize(size);
    file->setJudgedReadable(waiting->stamp);
}

void PictureLoader::settleJudgedSizes()
{
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        File* file = it->file.file(false);
        if (file && file->awaitedPicture() == it.key())
            takeJudged(&it.value());
    }
}

void PictureLoader::waitFinished(Job* job)
{
    for (;;) {
        {
            QMutexLocker lock(&job->mutex);
            if (job->finished)
                return;
            job->finishedCondition.wait(&job->mutex, 20);
            if (job->finished)
                return;
        }
        QList<quint64> done;
        for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
            if (it->job.get() == job)
                continue;
            QMutexLocker lock(&it->job->mutex);
            if (it->job->finished)
                done.append(it.key());
        }
        for (const quint64 ticket : qAsConst(done))
            deliver(ticket);
    }
}

void PictureLoader::request(File* file)
{
    if (!file)
        return;
    const QString path = file->fullPath();
    const FileStamp stamp = FileStamp::of(path);
    if (file->picturePending()) {
        const auto current = pending.constFind(file->awaitedPicture());
        if (current != pending.constEnd() && current->stamp == stamp)
            return;
    } else if (stamp.exists && file->pictureStamp() == stamp) {
        // Decoded from the file as it is now, whether it loaded or not.
        return;
    }
    if (!stamp.exists && !QFileInfo::exists(path)) {
        // Nothing to decode: missing now, as a failed decode would leave it.
        file->takeDecoded(QImage(), QString(), path, stamp);
        return;
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    const quint64 ticket = ++lastTicket;
    // Until it arrives the file stands at the size its header gives, which a save records. A
    // read on a thread of its own goes on while a worker judges the header.
    const bool deferred = QThread::currentThread() != thread();
    if (!deferred) {
        const QSize judged = ImageLimits::judgedSize(path);
        if (judged.isValid()) {
            file->setSize(judged);
            file->setJudgedReadable(stamp);
        }
    }
    pending.insert(ticket, Pending{file->address(), stamp, job, deferred, file->size()});
    file->awaitPicture(ticket);
    if (deferred)
        pool.start([job]() { judge(job.get()); }, JudgePriority);
    pool.start([this, job, ticket]() {
        run(job);
        if (job->cancelled.load())
            return;
        // Posted while the loader lives: its destructor waits for this worker.
        QMetaObject::invokeMethod(
            this, [this, ticket]() { deliver(ticket); }, Qt::QueuedConnection);
    });
}

void PictureLoader::readSheet(const QString& key, const JsonSpriteSheet& description, quint64 read)
{
    auto job = std::make_shared<Job>();
    job->isSheet = true;
    job->path = description.fileName();
    job->sheetKey = key;
    job->sheetRead = read;
    job->sheet = description;
    if (const std::shared_ptr<Job> old = sheetReads.value(key)) {
        // Its frames wait for this read instead.
        old->cancelled.store(true);
        for (Pending& waiting : pending) {
            if (waiting.job == old)
                waiting.job = job;
        }
    }
    sheetReads.insert(key, job);
    pool.start([this, job]() {
        run(job);
        if (job->cancelled.load())
            return;
        // Posted while the loader lives: its destructor waits for this worker.
        QMetaObject::invokeMethod(
            this, [this, job]() { deliverSheet(job); }, Qt::QueuedConnection);
    });
}

bool PictureLoader::awaitSheet(File* file, const QString& key)
{
    const auto read = sheetReads.constFind(key);
    if (!file || read == sheetReads.constEnd())
        return false;
    if (file->picturePending()) {
        const auto current = pending.constFind(file->awaitedPicture());
        if (current != pending.constEnd() && current->job == read.value())
            return true;
    }
    const quint64 ticket = ++lastTicket;
    pending.insert(ticket, Pending{file->address(), FileStamp(), read.value(), false, QSize()});
    file->awaitPicture(ticket);
    return true;
}

void PictureLoader::deliverSheet(const std::shared_ptr<Job>& job)
{
    const auto current = sheetReads.find(job->sheetKey);
    // Cancelled, or read again: its frames wait for the other read.
    if (current == sheetReads.end() || current.value() != job)
        return;
    JsonSpriteSheet sheet;
    {
        QMutexLocker lock(&job->mutex);
        if (!job->finished)
            return;
        sheet = job->sheet;
        job->sheet = JsonSpriteSheet();
    }
    sheetReads.erase(current);
    emit sheetRead(job->sheetKey, job->sheetRead, sheet);
    // Held in the image budget only by the collection's copy now, when it kept it.
    sheet = JsonSpriteSheet();
    QList<quint64> waiting;
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        if (it->job == job)
            waiting.append(it.key());
    }
    for (const quint64 ticket : qAsConst(waiting)) {
        Pending arrived = pending.take(ticket);
        File* file = arrived.file.file(false);
        if (file && file->awaitedPicture() == ticket)
            file->takeSheetPicture();
    }
    scheduleArrivalSignal();
}

void PictureLoader::takeNow(File* file)
{
    if (!file || !file->picturePending())
        return;
    const quint64 ticket = file->awaitedPicture();
    const auto found = pending.constFind(ticket);
    if (found == pending.constEnd()) {
        file->awaitPicture(0);
        return;
    }
    // Waited for, never decoded here: the caller's thread may be the window's, and a decode
    // run here could wait for room that only this thread's deliveries give back.
    const std::shared_ptr<Job> job = found->job;
    waitFinished(job.get());
    deliver(ticket);
}

void PictureLoader::waitForAll()
{
    // In the order they were asked for: the workers take the first ones.
    QList<quint64> tickets = pending.keys();
    std::sort(tickets.begin(), tickets.end());
    for (const quint64 ticket : qAsConst(tickets)) {
        const auto found = pending.constFind(ticket);
        if (found == pending.constEnd())
            continue;
        const std::shared_ptr<Job> job = found->job;
        waitFinished(job.get());
        deliver(ticket);
    }
}

void PictureLoader::cancelAll()
{
    for (const Pending& waiting : qAsConst(pending))
        waiting.job->cancelled.store(true);
    for (const std::shared_ptr<Job>& read : qAsConst(sheetReads))
        read->cancelled.store(true);
    sheetReads.clear();
    // The files are not touched: they may be going. One that stays finds its
    // ticket unknown when it next asks.
    pending.clear();
}

void PictureLoader::deliver(quint64 ticket)
{
    const auto found = pending.find(ticket);
    if (found == pending.end())
        return;
    if (found->job->isSheet) {
        const std::shared_ptr<Job> read = found->job;
        deliverSheet(read);
        return;
    }
    Pending arrived = *found;
    pending.erase(found);
    QImage image;
    QString refusal;
    qint64 reserved = 0;
    {
        QMutexLocker lock(&arrived.job->mutex);
        image = std::move(arrived.job->image);
        arrived.job->image = QImage();
        refusal = arrived.job->refusal;
        reserved = arrived.job->reserved;
        arrived.job->reserved = 0;
    }
    File* file = arrived.file.file(false);
    // The file gives the bytes set aside back as it takes the picture, in one step: no other
    // decode takes them meanwhile.
    if (file && file->awaitedPicture() == ticket) {
        // A picture gives the file its size: its header need not be judged any more. One
        // that did not load leaves the file at its header's size.
        if (!image.isNull() && !arrived.job->judgeClaimed.exchange(true))
            arrived.judgeDeferred = false;
        takeJudged(&arrived);
        file->takeDecoded(std::move(image), refusal, arrived.job->path, arrived.stamp, reserved);
    } else if (reserved > 0) {
        ImageBudget::release(reserved);
    }
    scheduleArrivalSignal();
}

void PictureLoader::scheduleArrivalSignal()
{
    // The last picture on its way is told at once; the others wait for the batch.
    if (pending.isEmpty() || !arrivalTimer.isActive())
        arrivalTimer.start(0);
}

void PictureLoader::tellArrivals()
{
    // Arrivals are told together while more are on their way: at most a few times a second,
    // however they trickle in.
    const qint64 now = Clock::now();
    if (!pending.isEmpty() && arrivalsTold && now - lastTold < ArrivalIntervalMs) {
        arrivalTimer.start(int(ArrivalIntervalMs - (now - lastTold)));
        return;
    }
    arrivalsTold = true;
    lastTold = now;
    emit picturesArrived();
    if (pending.isEmpty())
        emit allArrived();
}
