#ifndef IKMATH_H
#define IKMATH_H

#include <QPointF>
#include <QVector>

#include "canvas/bone_2d_constraintrelaxation.h"
#include "canvas/bone_2d_constraintrelaxation_world.h"

// Inverse kinematics for bone chains on the canvas (degrees clockwise, y down).
namespace IkMath {

double degrees(double radians);
// Folds an angle in radians into [-pi, pi].
double foldAngle(double radians);

// One relaxation step of the chain toward target; the root joint never moves. Chains of fewer
// than two joints are left as they are.
void relaxationStep(QVector<Bone_2D_ConstraintRelaxation_World>& joints,
                    QVector<Bone_2D_ConstraintRelaxation>& bones, const QPointF& target);

// The direction from one point to another as the two-bone solver measures it, in [90, 450).
double directionAngle(const QPointF& from, const QPointF& to);

// The two-bone solve's new parent angle. parent is the parent's position, child the bone's origin,
// length the bone's length; mirrored is the parent's sx * sy < 0. A parent that cannot bend to the
// target (no number from the cosine rule) keeps parentAngle; an unreachable target turns it
// straight toward the target (a half turn less for a parent with negative sx).
double twoBoneParentAngle(const QPointF& parent, double parentAngle, double parentScaleX, bool mirrored,
                          const QPointF& child, double length, const QPointF& target, bool reversed);
// The bone's own angle after the parent turned: aims from its origin at the target.
double twoBoneChildAngle(const QPointF& child, double childScaleX, bool mirrored, const QPointF& target);

}

#endif
