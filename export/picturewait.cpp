/*
 * Holds back work that needs a project's pictures until the document's loader is no longer busy.
 * thenWhenArrived either goes on at once or starts a job, whose begin listens to the loader and
 * whose arrived turns the loader's state into text, progress and an outcome. That outcome then
 * decides between next and otherwise. The event loop runs during the wait, so document, loader and
 * context are held weakly and tested again before use.
 */
#include "export/picturewait.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "model/editorfeedback.h"

namespace {

QString waitingText(int left)
{
    return QCoreApplication::translate("PictureWait", "Waiting for pictures… %n to come", nullptr, left);
}

}

PictureWait::PictureWait(KelxData* waitedFor, QObject* parent)
    : LongJob(QCoreApplication::translate("PictureWait", "Waiting for pictures"), parent), document(waitedFor),
      loader(waitedFor ? waitedFor->pictureLoader() : nullptr)
{
}

int PictureWait::pendingCount(KelxData* document)
{
    int count = 0;
    for (int f = 0; document && f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (file && file->picturePending())
                ++count;
        }
    }
    return count;
}

bool PictureWait::allArrived(KelxData* document)
{
    return document && !document->pictureLoader()->busy();
}

void PictureWait::thenWhenArrived(KelxData* document, QObject* context, const std::function<void()>& next,
                                  const std::function<void()>& otherwise)
{
    if (!document) {
        if (otherwise)
            otherwise();
        return;
    }
    // The loader's busy state decides here, as it does in arrived, and not pendingCount, which
    // only feeds the progress.
    if (!document->pictureLoader()->busy()) {
        // Not after a close.
        auto* widget = qobject_cast<QWidget*>(context);
        if (!widget || widget->isVisible())
            next();
        else if (otherwise)
            otherwise();
        return;
    }
    auto* wait = new PictureWait(document, context);
    const QPointer<QObject> heldContext(context);
    connect(wait, &LongJob::ended, wait, [wait, heldContext, next, otherwise](LongJob::Outcome outcome) {
        // Deferred, because the wait is still emitting ended at this point.
        wait->deleteLater();
        if (!heldContext)
            return;
        if (outcome != LongJob::Succeeded) {
            if (otherwise)
                otherwise();
            return;
        }
        // From the loop, once the wait has let the window go; not after a close.
        QTimer::singleShot(0, heldContext, [heldContext, next, otherwise]() {
            auto* widget = qobject_cast<QWidget*>(heldContext.data());
            if (!widget || widget->isVisible())
                next();
            else if (otherwise)
                otherwise();
        });
    });
    wait->start();
    EditorFeedback::current().showJob(wait);
}

void PictureWait::begin()
{
    if (!document || !loader) {
        cancel();
        return;
    }
    // Fixed for the whole wait and at least 1, so that the progress range is not empty when the
    // loader is busy but no file counts as pending.
    total = qMax(1, pendingCount(document));
    connect(loader, &PictureLoader::picturesArrived, this, &PictureWait::arrived);
    connect(loader, &PictureLoader::allArrived, this, &PictureWait::arrived);
    // The document gone, the wait is over with nothing to go on with.
    connect(loader, &QObject::destroyed, this, &LongJob::cancel);
    // The loader may have become idle before the connections were made; without this call no
    // signal might come to end the wait.
    arrived();
}

void PictureWait::arrived()
{
    if (!isRunning())
        return;
    if (!document || !loader) {
        cancel();
        return;
    }
    const bool done = !loader->busy();
    // Capped so that pictures added during the wait cannot push the progress below zero: with a
    // total of 5 and 7 pending, left is 5 and the progress 0 of 5.
    const int left = done ? 0 : qMin(total, pendingCount(document));
    setText(waitingText(left));
    setProgress(total - left, total);
    if (done)
        finish(Succeeded);
}
