#ifndef STEPPEDWORKER_H
#define STEPPEDWORKER_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs a long function that walks the document (a writer's or a reader's descent)
// on a thread of its own, a turn at a time, so that the thread that owns the
// document drives it from its own event loop: step() hands the function a turn and
// waits until it reaches its next checkpoint (a call of pause()) or its end. The two
// threads never run at once, so the function reads and writes what the owner's
// thread owns as if that thread ran it; between turns every event reaches the owner.
// The function must do nothing there that needs the owner's thread itself (widgets,
// signals to objects of that thread, timers).
class SteppedWorker
{
public:
    explicit SteppedWorker(std::function<void()> body);
    // Stops the function at its next checkpoint, lets it unwind, and joins its thread.
    ~SteppedWorker();
    SteppedWorker(const SteppedWorker&) = delete;
    SteppedWorker& operator=(const SteppedWorker&) = delete;

    // Runs the function until its next checkpoint or its end; true while it has more.
    bool step();
    // Whether the function has ended.
    bool finished() const;
    // From now on every checkpoint answers false; the function is to unwind.
    void stop();

    // The checkpoint, for the function on its thread: gives the turn back and waits
    // for the next one. False once the owner wants it to stop. On any other thread,
    // or with no worker running the function, it answers true at once.
    static bool pause();
    // Whether the calling thread runs a worker's function.
    static bool insideWorker();
    // Whether the worker running the calling thread's function was asked to stop.
    static bool stopRequested();
    // Runs fn on the owner's thread: at once there, or from the function as soon as
    // its turn ends (a report to the user, a signal to the views).
    static void onOwner(std::function<void()> fn);

private:
    void run();
    bool checkpoint();

    std::function<void()> body;
    std::thread thread;
    mutable std::mutex lock;
    std::condition_variable turns;
    bool workerTurn = false;
    bool started = false;
    bool done = false;
    bool stopAsked = false;
    std::vector<std::function<void()>> forOwner;
};

#endif
