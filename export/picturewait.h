#ifndef PICTUREWAIT_H
#define PICTUREWAIT_H

#include <QPointer>

#include <functional>

#include "document/longjob.h"

class KelxData;
class PictureLoader;
class QWidget;

// Holds a job that reads a project's pictures until the document's loader has
// delivered every one still on its way. The window's own loop runs meanwhile, so
// the window's thread never decodes one itself and a close reaches the window;
// the wait then ends cancelled.
class PictureWait : public LongJob
{
    Q_OBJECT
public:
    explicit PictureWait(KelxData* document, QObject* parent = nullptr);

    // Calls next once no picture of document is on its way: at once when none is,
    // else after a wait shown with its progress. When the wait is cancelled or
    // closed, or the document goes, otherwise is called instead; once context has
    // gone, neither is.
    static void thenWhenArrived(KelxData* document, QObject* context, const std::function<void()>& next,
                                const std::function<void()>& otherwise = {});
    // How many of the document's pictures are on their way.
    static int pendingCount(KelxData* document);
    // Whether every picture of document has arrived. It waits for none: what must
    // wait goes on from thenWhenArrived instead.
    static bool allArrived(KelxData* document);

protected:
    void begin() override;

private:
    void arrived();

    QPointer<KelxData> document;
    QPointer<PictureLoader> loader;
    int total = 1;
};

#endif
