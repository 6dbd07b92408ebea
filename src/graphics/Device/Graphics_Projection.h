// The projection's half-pixel shift, between the device's matrix table and
// its viewport.
#pragma once

// Moves the projection's half-pixel shift to the current viewport's size.
void GR_D3D_ShiftProjectionToViewport();
