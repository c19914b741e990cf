#ifndef SHEETREADER_H
#define SHEETREADER_H

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

#include "document/pictures/filestamp.h"
#include "packing/jsonspritesheet.h"

// Reads sprite sheets, their pictures with them, on a worker thread and tells each on the
// caller's thread once it is read: the window never decodes a sheet's picture itself.
class SheetReader : public QObject
{
    Q_OBJECT
public:
    // Told with the sheet as read (empty when it does not load) and the description's stamp
    // when it was asked for.
    using Done = std::function<void(const QString& key, const FileStamp& stamp, const JsonSpriteSheet& sheet)>;

    explicit SheetReader(Done done, QObject* parent = nullptr);
    // Drops what is queued, stops the reads under way and waits for them.
    ~SheetReader() override;

    // Reads the description at path, known by key; a key read already is not asked again.
    void read(const QString& key, const QString& path, const FileStamp& stamp);
    // Forgets every read under way: none is told.
    void cancel();

private:
    Done done;
    QThreadPool pool;
    std::shared_ptr<std::atomic<bool>> cancelled;
    // The keys being read, each with the round it was asked in.
    QHash<QString, int> underWay;
    int round = 0;
};

#endif
