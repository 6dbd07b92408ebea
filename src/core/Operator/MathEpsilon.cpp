#include "core/Operator/MathEpsilon.h"

double Math_Epsilon = 0.00001;
