// Particle systems are not built yet: there is never one to draw.
#include "graphics/Services/Particle_Services.h"

float Particle_HighestDepth()
{
    return -1e9f;
}

float Particle_NextDepth(float)
{
    return -1e9f;
}

void Particle_DrawAtDepth(float) {}
