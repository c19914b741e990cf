#ifndef PACKINGPICTURES_H
#define PACKINGPICTURES_H

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>

// What packing knows of the project's pictures while it searches and previews: each
// picture's size, the rectangle of its visible pixels and a copy shrunk to the preview's
// share of memory, read once, away from the window's thread. The whole pictures are read
// again, one at a time, only as the sheets are drawn. The previews are held in the image
// budget for the table's lifetime.
class PackingPictures
{
public:
    // What one picture is read from: a file, or the picture a sheet's frame already holds.
    struct Source
    {
        QString path;
        bool frame = false;
        QImage held;
        // What the sheets name when it cannot be packed: the path, or for a frame of a sheet
        // that did not load, the sheet's picture (its description when that names none).
        QString standsFor;
    };
    struct Picture
    {
        // Invalid when the picture could not be read.
        QSize size;
        // The smallest rectangle around the pixels not fully transparent; empty for none.
        QRect visible;
        QImage preview;
        // A sheet frame's picture, shared with its file.
        QImage held;
        bool frame = false;
        QString standsFor;
    };

    PackingPictures() = default;
    ~PackingPictures();
    PackingPictures(const PackingPictures&) = delete;
    PackingPictures& operator=(const PackingPictures&) = delete;

    // On the window's thread: where each path's picture is read from, and what it stands
    // for. A frame's picture still on its way is taken now.
    static QVector<Source> sourcesOf(const QStringList& paths);
    // From any thread: reads one picture and keeps a preview of at most previewBytes, taken
    // in the image budget for holder (dropped when there is no room for it). The decode
    // sets its bytes aside in the budget while it runs; it ends early once cancelled is set.
    static Picture read(const Source& source, qint64 previewBytes, const void* holder,
                        const std::atomic<bool>* cancelled = nullptr);
    // The share of the previews' memory each of count pictures gets.
    static qint64 previewBytesFor(int count);
    // Reads every source on the calling thread.
    static std::shared_ptr<PackingPictures> readNow(const QVector<Source>& sources);
    static QRect visibleBounds(const QImage& image);

    void insert(const QString& path, const Picture& picture) { pictures.insert(path, picture); }
    // Null for a path that was not read.
    const Picture* find(const QString& path) const;
    int count() const { return pictures.size(); }

    // The most the previews of one table take together.
    static const qint64 PreviewTotalBytes = qint64(64) * 1024 * 1024;

private:
    QHash<QString, Picture> pictures;
};

#endif
