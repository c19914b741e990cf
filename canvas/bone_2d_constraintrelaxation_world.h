#ifndef BONE_2D_CONSTRAINTRELAXATION_WORLD_H
#define BONE_2D_CONSTRAINTRELAXATION_WORLD_H

// One joint of a relaxation chain: the scene position of a bone's origin, the length of the
// bone starting there and its relaxation weight.
struct Bone_2D_ConstraintRelaxation_World
{
    double x = 0.0;
    double y = 0.0;
    double length = 0.0;
    double weight = 0.01;
};

#endif
