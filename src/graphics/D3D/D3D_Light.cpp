// The 3D lights on the device and in the shader light state.
#include "graphics/D3D/D3D_Light.h"

#include <cmath>

#include "core/State/State.h"
#include "graphics/Device/Graphics_Device.h"

using namespace gfx9;

namespace
{
// Sets up the 3D lights twice over: on the device's fixed-function lights and in g_ShaderLights,
// from which shader uniforms are built. The D3D_LightSet functions write the shader state and then
// call their D3D_LightDefine or D3D_LightEnable partner for the device. Without a device the light
// calls are skipped, yet the shader state is still updated. Colours come in with red in the low
// byte.
constexpr float kByteToUnit = 0.003921568859368563f;  // 1/255 in single precision

TLayerState<SShaderLights> g_ShaderLights(EStateLayer::Graphics, "shader lights");

SColourValue ColourBytes(uint32_t colour, float alpha)
{
    return SColourValue{static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((colour >> 16) & 0xFF) / 255.0f, alpha};
}

void SetShaderColour(int32_t index, uint32_t colour)
{
    float* c = g_ShaderLights.colour[index];
    c[0] = static_cast<float>(colour & 0xFF) * kByteToUnit;
    c[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
    c[2] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
    c[3] = 1.0f;
}

void Set4(float* out, float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

IDevice* Device()
{
    return g_DeviceState.device;
}

// Masks the index itself because the define functions can be called directly, without the masking
// done by the set functions; 8 lands on light 0.
void SetDeviceLight(int32_t index, const SLight& light)
{
    if (IDevice* d = Device())
        d->SetLight(static_cast<uint32_t>(index & 7), light);
}
}  // namespace

SShaderLights& D3D_ShaderLights()
{
    return g_ShaderLights;
}

void D3D_ShaderLightColours(float out[D3D_LIGHT_COUNT * 4])
{
    // A disabled light comes out as four zeros, alpha included, while its stored colour stays and
    // returns when it is enabled again.
    for (int32_t i = 0; i < D3D_LIGHT_COUNT; ++i)
        for (int32_t c = 0; c < 4; ++c)
            out[i * 4 + c] = g_ShaderLights.colour[i][c] * g_ShaderLights.enabled[i];
}

void D3D_ShaderAmbient(float out[4])
{
    uint32_t a = g_ShaderLights.ambient;
    for (int32_t c = 0; c < 4; ++c)
        out[c] = static_cast<float>((a >> (8 * c)) & 0xFF) / 255.0f;
}

// The view matrix carries the device's lights into view space at each draw.
void D3D_OnViewChanged() {}

void D3D_LightDefineAmbient(uint32_t colour)
{
    // Fixed-function lighting multiplies light by material, so a white material lets the light and
    // ambient colours through unchanged.
    SMaterial white;
    white.Diffuse = white.Ambient = white.Specular = SColourValue{1, 1, 1, 1};
    white.Power = 1;
    if (IDevice* d = Device())
        d->SetMaterial(white);
    // The render state wants red in bits 16 to 23, so red and blue trade places: 0x0000FF becomes
    // 0xFF0000.
    uint32_t argb = ((colour >> 16) & 0xFF) | ((colour & 0xFF) << 16) | (colour & 0xFF00FF00u);
    GR_D3D_SetRenderStateRaw(RS_AMBIENT, argb);
}

void D3D_LightDefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    SLight l;
    l.Type = LIGHT_DIRECTIONAL;
    l.Diffuse = ColourBytes(colour, 0);
    l.Direction[0] = dx;
    l.Direction[1] = dy;
    l.Direction[2] = dz;
    SetDeviceLight(index, l);
}

void D3D_LightDefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    SLight l;
    l.Type = LIGHT_POINT;
    l.Diffuse = ColourBytes(colour, 0);
    l.Position[0] = x;
    l.Position[1] = y;
    l.Position[2] = z;
    l.Range = range;
    l.Attenuation0 = 1;
    // The linear term divides the light by 1 + distance / range, so a range of 100 gives 0.01 and
    // a divisor of 2 at distance 100. A range of 0 or less gets no linear term, which avoids
    // dividing by zero.
    l.Attenuation1 = range > 0 ? 1.0f / range : 0.0f;
    SetDeviceLight(index, l);
}

void D3D_LightEnable(int32_t index, bool on)
{
    if (IDevice* d = Device())
        d->LightEnable(static_cast<uint32_t>(index & 7), on);
}

void D3D_LightSetAmbient(uint32_t colour)
{
    g_ShaderLights.ambient = colour;
    D3D_LightDefineAmbient(colour);
}

void D3D_LightSetDirection(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    // The index must be masked before it is used on the arrays below.
    index &= 7;
    float root = std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
    float f = 1.0f / root;
    float n[3] = {dx * f, dy * f, dz * f};
    // Shaders get the vector towards the light, the device the vector along it: (3, 0, 4) has
    // length 5, so the device gets (0.6, 0, 0.8) and the shader state its negation.
    Set4(g_ShaderLights.direction[index], -n[0], -n[1], -n[2], 1);
    // Clears what an earlier point light may have left in this slot, since a slot holds one kind
    // at a time.
    Set4(g_ShaderLights.posRange[index], 0, 0, 0, 0);
    SetShaderColour(index, colour);
    D3D_LightDefineDirection(index, n[0], n[1], n[2], colour | 0xFF000000u);
}

void D3D_LightSetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    index &= 7;
    Set4(g_ShaderLights.posRange[index], x, y, z, range);
    // Zeroing the direction, its fourth component included, turns a slot that was directional into
    // a point light.
    Set4(g_ShaderLights.direction[index], 0, 0, 0, 0);
    SetShaderColour(index, colour);
    D3D_LightDefinePoint(index, x, y, z, range, colour & 0xFFFFFFu);
}

void D3D_LightSetEnabled(int32_t index, bool on)
{
    index &= 7;
    // Kept as a float because D3D_ShaderLightColours multiplies by it.
    g_ShaderLights.enabled[index] = on ? 1.0f : 0.0f;
    D3D_LightEnable(index, on);
}

void D3D_LightSetLighting(bool on)
{
    g_ShaderLights.lighting = on;
    GR_D3D_SetLighting(on);
}
