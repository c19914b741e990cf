#ifndef TOPZ_H
#define TOPZ_H

// The z value of items drawn over everything else in a scene (pop-ups, the time
// handle, a dragged object's preview); no object's z-order row reaches it.
constexpr int TopZ = 1065000;

#endif
