// 3D lights: one ambient colour and eight directional or point lights, kept
// both on the device's fixed-function lights and for shader programs.
#pragma once
#include <cstdint>

constexpr int32_t D3D_LIGHT_COUNT = 8;

// The light state shader programs get (tq_Lights_*, tq_AmbientColour,
// tq_LightingEnabled).
struct SShaderLights
{
    float posRange[D3D_LIGHT_COUNT][4] = {};   // x, y, z, range; zero for directional lights
    float enabled[D3D_LIGHT_COUNT] = {};       // 1 or 0
    float colour[D3D_LIGHT_COUNT][4] = {};     // r, g, b, 1
    float direction[D3D_LIGHT_COUNT][4] = {};  // -normalised direction, 1; zero for point lights
    bool lighting = false;
    uint32_t ambient = 0xFFFFFFFFu;  // script colour 0xBBGGRR and a top byte
};
SShaderLights& D3D_ShaderLights();
// Uniform values: the colours times their enabled factors (8 x 4), and the
// ambient word's bytes red, green, blue, top over 255.
void D3D_ShaderLightColours(float out[D3D_LIGHT_COUNT * 4]);
void D3D_ShaderAmbient(float out[4]);

// Device operations; the index is taken AND 7.
void D3D_LightDefineAmbient(uint32_t colour);
void D3D_LightDefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
void D3D_LightDefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void D3D_LightEnable(int32_t index, bool on);

// The definitions scripts make, to both sides; the index must be 0 .. 7.
void D3D_LightSetAmbient(uint32_t colour);
void D3D_LightSetDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
void D3D_LightSetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void D3D_LightSetEnabled(int32_t index, bool on);
void D3D_LightSetLighting(bool on);
// The lights follow the view matrix.
void D3D_OnViewChanged();
