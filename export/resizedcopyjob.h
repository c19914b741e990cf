#ifndef RESIZEDCOPYJOB_H
#define RESIZEDCOPYJOB_H

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <functional>

#include "document/longjob.h"
#include "document/safefilegroup.h"

class File;
class KelxData;

// The copy of a resized project's files as a job of the window's loop: one file per
// slice, each read (a sheet frame from its picture, or with the palettes applied),
// rescaled by the ratio and written complete beside its place. At the end the project
// itself is saved; only then do the files take their places, all together. Cancelled,
// or when the project could not be saved, nothing is left in the folder.
class ResizedCopyJob : public LongJob
{
    Q_OBJECT
public:
    // One file of the copy.
    struct Item
    {
        File* file = nullptr;
        // Where it goes, and its name relative to the copy's folder.
        QString path;
        QString relative;
        // Its picture is taken from the sheet it is a frame of.
        bool sheetFrame = false;
    };

    // saveProject writes the project file; false (with the reason) when it could not.
    ResizedCopyJob(KelxData* document, const QVector<Item>& items, const QString& folder, double ratio,
                   const QStringList& palettes, const std::function<bool(QString*)>& saveProject,
                   QObject* parent = nullptr);
    ~ResizedCopyJob() override;

    // The size an image of this size gets at the ratio: halves round up.
    static QSize scaledSize(const QSize& size, double ratio);

    // The files that could not be written, "name: reason" each; the copy went on without them.
    QStringList failures() const { return failed; }

protected:
    bool work() override;
    void abandon() override;

private:
    void copy(const Item& item);

    QPointer<KelxData> document;
    QVector<Item> items;
    QString folder;
    QStringList palettes;
    std::function<bool(QString*)> saveProject;
    SafeFileGroup files;
    QStringList failed;
    double ratio = 1.0;
    int next = 0;
};

#endif
