#ifndef PICTUREWAIT_H
#define PICTUREWAIT_H

class KelxData;
class QWidget;

// Holds a job that reads a project's pictures until the document's loader has
// delivered every one still on its way: behind a progress of its own, with the
// event loop running, so the window's thread never decodes one itself.
class PictureWait
{
public:
    // True at once, with no progress shown, when no picture is on its way; else
    // once the last one arrived. False when the wait was cancelled or the
    // document went meanwhile: the job then ends with nothing written.
    static bool untilArrived(KelxData* document, QWidget* parent);
    // How many of the document's pictures are on their way.
    static int pendingCount(KelxData* document);
};

#endif
