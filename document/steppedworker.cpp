/*
 * Lets two threads take strict turns through one mutex, one condition variable and the workerTurn
 * flag. step() sets the flag and sleeps until checkpoint() or the end of run() clears it. The
 * thread-local pointer, set only around the body, is how the static calls find their worker.
 * Functions queued by onOwner() run inside step(), after the turn has come back.
 */
#include "document/steppedworker.h"

namespace {

// The worker whose function runs on this thread.
thread_local SteppedWorker* runningHere = nullptr;

}

SteppedWorker::SteppedWorker(std::function<void()> function) : body(std::move(function)) {}

SteppedWorker::~SteppedWorker()
{
    // With the stop set, checkpoints answer false without waiting, so one step takes a started
    // function to its end. A worker never started has no thread to join.
    stop();
    while (step()) {
    }
    if (thread.joinable())
        thread.join();
}

bool SteppedWorker::step()
{
    std::unique_lock<std::mutex> held(lock);
    if (done)
        return false;
    // Stopped before it began: the function never runs.
    if (!started && stopAsked) {
        done = true;
        return false;
    }
    if (!started) {
        started = true;
        workerTurn = true;
        held.unlock();
        thread = std::thread(&SteppedWorker::run, this);
        held.lock();
    } else {
        workerTurn = true;
        turns.notify_all();
    }
    turns.wait(held, [this]() { return !workerTurn; });
    const bool more = !done;
    std::vector<std::function<void()>> queued;
    // The queue is taken out and the lock released first, so a queued function may call stop() or
    // finished() without deadlocking on the mutex.
    queued.swap(forOwner);
    held.unlock();
    for (const std::function<void()>& fn : queued)
        fn();
    return more;
}

bool SteppedWorker::finished() const
{
    std::lock_guard<std::mutex> held(lock);
    return done;
}

void SteppedWorker::stop()
{
    std::lock_guard<std::mutex> held(lock);
    stopAsked = true;
}

bool SteppedWorker::pause()
{
    return runningHere ? runningHere->checkpoint() : true;
}

bool SteppedWorker::insideWorker()
{
    return runningHere;
}

bool SteppedWorker::stopRequested()
{
    if (!runningHere)
        return false;
    std::lock_guard<std::mutex> held(runningHere->lock);
    return runningHere->stopAsked;
}

void SteppedWorker::onOwner(std::function<void()> fn)
{
    if (!runningHere) {
        fn();
        return;
    }
    std::lock_guard<std::mutex> held(runningHere->lock);
    runningHere->forOwner.push_back(std::move(fn));
}

bool SteppedWorker::checkpoint()
{
    std::unique_lock<std::mutex> held(lock);
    // The turn is kept here, so unwinding needs no further step().
    if (stopAsked)
        return false;
    workerTurn = false;
    turns.notify_all();
    turns.wait(held, [this]() { return workerTurn; });
    return !stopAsked;
}

void SteppedWorker::run()
{
    {
        // The first turn was handed over with the thread.
        std::unique_lock<std::mutex> held(lock);
        turns.wait(held, [this]() { return workerTurn; });
    }
    runningHere = this;
    body();
    runningHere = nullptr;
    std::lock_guard<std::mutex> held(lock);
    // Set before the turn goes back, so the waiting step() sees the end and returns false.
    done = true;
    workerTurn = false;
    turns.notify_all();
}
