// What room drawing needs of the particle systems. Stubbed in
// Particle_Pending.cpp until the particle module exists.
#pragma once

// Highest depth of the systems that draw automatically; -1e9 when none.
float Particle_HighestDepth();
// The next such depth below d; -1e9 when none is left.
float Particle_NextDepth(float depth);
// Draws every automatic system within 0.01 of d.
void Particle_DrawAtDepth(float depth);
