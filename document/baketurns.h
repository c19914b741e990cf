#ifndef BAKETURNS_H
#define BAKETURNS_H

#include <functional>

class Animation;

// How a bake reaches the canvas: the writer walks the document on a thread of its
// own, and every change of the canvas (the animation shown, frames posed and read)
// is handed over here, to run on the window's thread between the writer's turns.
// Each answers false, having run nothing more, once the bake is to stop; the writer
// then returns at once.
class BakeTurns
{
public:
    virtual ~BakeTurns() = default;

    // Shows the animation on the main instance.
    virtual bool showAnimation(Animation* animation) = 0;
    // Runs one frame's posing and writing.
    virtual bool poseFrame(const std::function<void()>& frame) = 0;
    // Runs frame, which poses and writes the next frame, until it answers false
    // (that was the last). By default each run is a poseFrame of its own.
    virtual bool poseFrames(const std::function<bool()>& frame)
    {
        bool more = true;
        while (more) {
            if (!poseFrame([&frame, &more]() { more = frame(); }))
                return false;
        }
        return true;
    }
};

#endif
