// The tolerance of real comparisons in scripts: two reals whose difference
// lies within it compare as equal. Only math_set_epsilon changes it.
#pragma once

extern double Math_Epsilon;
