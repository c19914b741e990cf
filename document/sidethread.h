#ifndef SIDETHREAD_H
#define SIDETHREAD_H

#include <atomic>
#include <functional>

// A blocking call (an encode, a copy, a file flushed to the disk) made from a
// stepped worker's function without holding the owner's loop: the call runs on a
// thread of its own while the function gives the owner its turns. The call must
// touch nothing the owner's thread uses. Called elsewhere, it is made at once.
class SideThread
{
public:
    // Returns once blocking has ended and its thread is joined. When a checkpoint
    // answers false meanwhile, stop (when given) is set: blocking is to look at it
    // often and end soon.
    static void run(const std::function<void()>& blocking, std::atomic<bool>* stop = nullptr);
};

#endif
