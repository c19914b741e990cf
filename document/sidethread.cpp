#include "document/sidethread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "document/steppedworker.h"

namespace {

// How long a turn of the worker waits for the call before it gives the owner its turn.
const std::chrono::milliseconds WAIT_A_TURN(4);

}

void SideThread::run(const std::function<void()>& blocking, std::atomic<bool>* stop)
{
    if (!SteppedWorker::insideWorker()) {
        blocking();
        return;
    }
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread side([&]() {
        blocking();
        std::lock_guard<std::mutex> held(lock);
        done = true;
        ended.notify_all();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> held(lock);
            if (ended.wait_for(held, WAIT_A_TURN, [&done]() { return done; }))
                break;
        }
        // Once stopped, a checkpoint answers at once: the wait goes on without turns.
        if (!SteppedWorker::pause() && stop)
            stop->store(true);
    }
    side.join();
}
