#include "core/Operator/MathEpsilon.h"

#include "core/State/State.h"

namespace
{
// math_set_epsilon changes it for the rest of the run.
struct SMathState
{
    double epsilon = 0.00001;
};
TLayerState<SMathState> g_Math(EStateLayer::Core, "math");
}  // namespace

double& Math_Epsilon = g_Math.epsilon;
