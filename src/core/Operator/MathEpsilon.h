// The tolerance of real comparisons in scripts, the one that the VM, the
// tree interpreter and the compiled game code all read: two reals whose
// difference lies within it compare as equal. Only math_set_epsilon
// changes it.
#pragma once

extern double& Math_Epsilon;
