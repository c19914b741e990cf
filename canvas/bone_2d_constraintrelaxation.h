#ifndef BONE_2D_CONSTRAINTRELAXATION_H
#define BONE_2D_CONSTRAINTRELAXATION_H

// One bone of a relaxation chain: its angle relative to the previous chain bone, in radians.
// The other two values are filled when the chain is built.
struct Bone_2D_ConstraintRelaxation
{
    double angle = 0.0;
    double minAngle = 0.0;
    double maxAngle = 0.0;
};

#endif
