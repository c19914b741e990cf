#include "export/picturewait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

#include <limits>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "panels/windowplacement.h"

namespace {

QString waitingText(int left)
{
    return QCoreApplication::translate("PictureWait", "Waiting for pictures… %n to come", nullptr, left);
}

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

bool PictureWait::untilArrived(KelxData* document, QWidget* parent)
{
    if (!document || !document->pictureLoader()->busy())
        return true;
    const QPointer<KelxData> held(document);
    const QPointer<PictureLoader> loader(document->pictureLoader());
    const int total = qMax(1, pendingCount(document));

    QProgressDialog progress(waitingText(total), QCoreApplication::translate("PictureWait", "Cancel"), 0, total,
                             parent);
    progress.setWindowTitle(QCoreApplication::translate("PictureWait", "Waiting for pictures"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Shown by hand below, once placed: never by its own timer.
    progress.setMinimumDuration(std::numeric_limits<int>::max());

    QEventLoop loop;
    const auto arrived = [&]() {
        const bool done = !held || !loader || !loader->busy();
        const int left = done ? 0 : qMin(total, pendingCount(held));
        progress.setLabelText(waitingText(left));
        progress.setValue(total - left);
        if (done)
            loop.quit();
    };
    QObject::connect(loader, &PictureLoader::picturesArrived, &loop, arrived);
    QObject::connect(loader, &PictureLoader::allArrived, &loop, arrived);
    QObject::connect(loader, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);

    sizeAsShown(&progress);
    fitToScreen(&progress);
    progress.show();
    // What arrived while it was being shown.
    if (!progress.wasCanceled() && held && loader && loader->busy())
        loop.exec();
    const bool cancelled = progress.wasCanceled();
    progress.hide();
    return !cancelled && held && loader && !loader->busy();
}
