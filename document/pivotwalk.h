#ifndef PIVOTWALK_H
#define PIVOTWALK_H

// Where a walk over a document's sprite keys stands, by index: entity, animation,
// sprite line of the animation and key of the line. visited counts the keys seen.
struct PivotWalk
{
    int entity = 0;
    int animation = 0;
    int timeline = 0;
    int key = 0;
    int visited = 0;
};

#endif
