#ifndef LONGJOB_H
#define LONGJOB_H

#include <QObject>
#include <QString>
#include <QTimer>

// A long piece of work that the window's own event loop drives: the work runs in
// short slices from the loop (or on a worker the job owns and ends), reports its
// progress, and can be cancelled at any time. No event loop is ever nested for it,
// so every event, a close among them, reaches the window as it does when idle.
//
// A job that works in slices overrides work(); one that runs on a worker overrides
// begin() to start it and calls finish() or failWith() when the worker is done.
// A job ends once, with ended(); what a cancelled or failed job had written is
// taken back in abandon() (a job that writes cancels itself in its own destructor,
// so that one deleted while it runs takes back what it wrote). Every running job is listed in running(), so that a
// close can cancel them all.
class LongJob : public QObject
{
    Q_OBJECT
public:
    enum Outcome { Running, Succeeded, Failed, Cancelled };
    Q_ENUM(Outcome)

    explicit LongJob(const QString& title, QObject* parent = nullptr);
    ~LongJob() override;

    QString title() const { return jobTitle; }
    // Begins on the next turn of the loop; a job starts once.
    void start();
    // Ends a running job as Cancelled; a job not running is left as it is, and one
    // that holds its cancel ends so once it lets go.
    void cancel();
    bool isRunning() const { return started && result == Running; }
    Outcome outcome() const { return result; }
    // Why a failed job failed, for the user.
    QString failure() const { return reason; }
    int value() const { return progressValue; }
    int maximum() const { return progressMaximum; }
    QString text() const { return progressText; }

    // The jobs started and not yet ended, oldest first.
    static QList<LongJob*> running();
    // Cancels every running job; answers whether there was one.
    static bool cancelAll();

    // How long one turn of slices may hold the loop, in milliseconds.
    static constexpr int SLICE_MILLISECONDS = 20;

signals:
    void progressed(int value, int maximum);
    void textChanged(const QString& text);
    void ended(LongJob::Outcome outcome);

protected:
    // One short slice of the work, from the loop; true while there is more to do.
    virtual bool work() { return false; }
    // Starts the work. By default the loop calls work() in turns of short slices.
    virtual void begin();
    // Takes back what a cancelled or failed run wrote, and stops a worker.
    virtual void abandon() {}

    void setProgress(int value, int maximum);
    void setText(const QString& text);
    // Ends the job now, for a job that drives itself.
    void finish(Outcome outcome);
    void failWith(const QString& why);
    // While held, a cancel waits for the hold to be let go (work that cannot stop halfway and
    // would leave a mix); it is carried out then, unless the job has ended meanwhile.
    void holdCancel();
    void releaseCancel();

private:
    void runSlices();

    QString jobTitle;
    QString reason;
    QString progressText;
    QTimer slices;
    Outcome result = Running;
    bool started = false;
    bool cancelHeld = false;
    bool cancelAsked = false;
    int progressValue = 0;
    int progressMaximum = 0;
};

#endif
