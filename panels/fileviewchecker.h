#ifndef FILEVIEWCHECKER_H
#define FILEVIEWCHECKER_H

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

#include "document/pictures/filestamp.h"

// Whether the files of a listing are ones the project would take, judged on worker
// threads: a file is checked once for each stamp it has, the verdicts come back to the
// caller's thread in batches. The caller's thread only looks up a table.
class FileViewChecker : public QObject
{
    Q_OBJECT
public:
    // Runs on a worker thread: reads the file, nothing else. A picture it does not take
    // gets the reason in refusal; a file that is no picture at all leaves it empty.
    using Check = std::function<bool(const QString& path, QString* refusal)>;

    // Refused: a picture the project would not take; NotPicture: anything else it would not.
    enum State { Unknown, Accepted, Refused, NotPicture };
    struct Verdict
    {
        QString path;
        FileStamp stamp;
        bool accepted = false;
        // Why a picture was refused; empty when it was taken or is no picture.
        QString refusal;

        State state() const { return accepted ? Accepted : refusal.isEmpty() ? NotPicture : Refused; }
    };

    // Files checked together by one worker, and told back together.
    static const int BatchSize = 32;
    static const int Workers = 2;

    explicit FileViewChecker(QObject* parent = nullptr);
    // Drops the queued checks and waits for the files being checked, one a worker at most.
    ~FileViewChecker() override;

    // The verdict held for the file as stamped, and why a refused picture was refused.
    // Unknown has it checked, once for each stamp; checked() tells the verdict.
    State state(const QString& path, const FileStamp& stamp, QString* refusal = nullptr);
    // Forgets the checks not yet told; verdicts held stay.
    void cancel();
    bool idle() const { return waiting == 0; }

    // Tests plant their own check here; null puts back the project's own.
    static void setCheck(Check check);

signals:
    void checked(const QVector<FileViewChecker::Verdict>& verdicts);

private:
    struct Entry
    {
        FileStamp stamp;
        State state = Unknown;
        QString refusal;
    };

    void startQueued();
    void deliver(int round, const QVector<Verdict>& verdicts);

    QHash<QString, Entry> known;
    QVector<Verdict> queued;
    QThreadPool pool;
    std::shared_ptr<std::atomic<bool>> cancelled;
    int round = 0;
    int waiting = 0;
    bool startScheduled = false;
};

Q_DECLARE_METATYPE(FileViewChecker::Verdict)

#endif
