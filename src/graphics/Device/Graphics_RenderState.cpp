// Engine render and sampler states translated to the device, through a
// shadow of what the device already holds.
#include <cstring>

#include "graphics/Device/Graphics_Device.h"

using namespace gfx9;

// What the device holds, so it lives and goes with the device; a state not
// known is always sent, whatever its value.
TLayerState<SRenderShadow> g_RenderShadow(EStateLayer::Graphics, "render shadow");

// With a device present, only the known flags are dropped, through the global g_RenderShadow, so
// zTestOn, cullValue, fogOn and lightingOn keep what the engine last set. Without one, the whole
// object returns to its initial values.
void SRenderShadow::Reset()
{
    if (g_DeviceState.device)
        GR_D3D_ClearStateShadows();
    else
        *this = SRenderShadow();
}

namespace
{

// The render state writes of this file pass through this filter, which does not resend a value
// known to be equal. With no device the value is still recorded and marked known, so the flags
// must be cleared once a device appears, or an equal value would be skipped.
void SetShadowed(uint32_t state, uint32_t value)
{
    if (state >= RS_COUNT || (g_RenderShadow.renderKnown[state] && g_RenderShadow.render[state] == value))
        return;
    g_RenderShadow.render[state] = value;
    g_RenderShadow.renderKnown[state] = true;
    if (g_DeviceState.device)
        g_DeviceState.device->SetRenderState(state, value);
}

// map may be null only where d3d is 0, since GR_D3D_ApplyRenderState calls it for every other row.
struct SStateMap
{
    uint32_t d3d;
    uint32_t (*map)(uint32_t);
};

uint32_t Same(uint32_t v) { return v; }
// Keeps the four channel bits of the colour write mask: 0x1F becomes 15.
uint32_t Low4(uint32_t v) { return v & 15; }

// Engine index -> device state and value translation; d3d 0 names none.
const SStateMap kStates[RS_CACHE_COUNT] = {
    {0, nullptr},
    {RS_ZENABLE, Same},
    {RS_FILLMODE, GR_D3D_MapFill},
    {RS_SHADEMODE, GR_D3D_MapShade},
    {RS_ZWRITEENABLE, Same},
    {RS_ALPHATESTENABLE, Same},
    {RS_SRCBLEND, GR_D3D_MapBlend},
    {RS_DESTBLEND, GR_D3D_MapBlend},
    {RS_CULLMODE, GR_D3D_MapCull},
    {RS_ZFUNC, GR_D3D_MapCompare},
    {RS_ALPHAREF, Same},
    {RS_ALPHAFUNC, GR_D3D_MapCompare},
    {RS_ALPHABLENDENABLE, Same},
    {RS_FOGENABLE, Same},
    {0, nullptr},
    {RS_FOGCOLOR, Same},
    {RS_FOGTABLEMODE, GR_D3D_MapFogMode},
    {RS_FOGSTART, Same},
    {RS_FOGEND, Same},
    {0, nullptr},
    {RS_RANGEFOGENABLE, Same},
    {RS_LIGHTING, Same},
    {0, nullptr},
    {RS_FOGVERTEXMODE, GR_D3D_MapFogMode},
    {RS_COLORWRITEENABLE, Low4},
    {RS_STENCILENABLE, Same},
    {RS_STENCILFAIL, GR_D3D_MapStencilOp},
    {RS_STENCILZFAIL, GR_D3D_MapStencilOp},
    {RS_STENCILPASS, GR_D3D_MapStencilOp},
    {RS_STENCILFUNC, GR_D3D_MapCompare},
    {RS_STENCILREF, Same},
    {RS_STENCILMASK, Same},
    {RS_STENCILWRITEMASK, Same},
};
}  // namespace

uint32_t GR_D3D_MapBlend(uint32_t v) { return (v >= 1 && v <= 17) ? v : BLEND_ZERO; }
uint32_t GR_D3D_MapCull(uint32_t v) { return v == 1 ? CULL_CW : v == 2 ? CULL_CCW : CULL_NONE; }
uint32_t GR_D3D_MapFill(uint32_t v) { return v == 1 ? FILL_POINT : v == 2 ? FILL_WIREFRAME : FILL_SOLID; }
uint32_t GR_D3D_MapShade(uint32_t v) { return v == 1 ? SHADE_FLAT : SHADE_GOURAUD; }
uint32_t GR_D3D_MapFogMode(uint32_t v) { return v == 0 ? FOG_NONE : v == 1 ? FOG_EXP : v == 2 ? FOG_EXP2 : FOG_LINEAR; }
// An 8 falls outside the passed range and ends as always, just like 0 or 9.
uint32_t GR_D3D_MapCompare(uint32_t v) { return (v >= 1 && v <= 7) ? v : CMP_ALWAYS; }
uint32_t GR_D3D_MapStencilOp(uint32_t v) { return (v >= 1 && v <= 8) ? v : STENCILOP_KEEP; }

void GR_D3D_ApplyRenderState(int32_t index, uint32_t value)
{
    if (index < 0 || index >= RS_CACHE_COUNT)
        return;
    // These fields keep the engine's own values, before translation, and change even when the
    // shadow then suppresses the device write. The case numbers are rows of kStates.
    switch (index)
    {
    case 1: g_RenderShadow.zTestOn = value != 0; break;
    case 8: g_RenderShadow.cullValue = value; break;
    case 13: g_RenderShadow.fogOn = value != 0; break;
    case 21: g_RenderShadow.lightingOn = value != 0; break;
    default: break;
    }
    const SStateMap& m = kStates[index];
    // Rows 0, 14, 19 and 22 stop here; their map is null and must not be called.
    if (m.d3d == 0)
        return;
    SetShadowed(m.d3d, m.map(value));
}

// Kinds 0 and 1 pick the magnification and minification filter, 2 and 3 the U and V addressing.
// Value 0 means linear or wrap, any other value point or clamp.
void GR_D3D_ApplySamplerState(int32_t stage, int32_t kind, uint32_t value)
{
    if (stage < 0 || stage > 7 || kind < 0 || kind > 3)
        return;
    uint32_t state, v;
    if (kind <= 1)
    {
        state = kind == 0 ? SAMP_MAGFILTER : SAMP_MINFILTER;
        v = value == 0 ? TEXF_LINEAR : TEXF_POINT;
    }
    else
    {
        state = kind == 2 ? SAMP_ADDRESSU : SAMP_ADDRESSV;
        v = value == 0 ? TADDRESS_WRAP : TADDRESS_CLAMP;
    }
    if (g_RenderShadow.samplerKnown[stage][state] && g_RenderShadow.sampler[stage][state] == v)
        return;
    g_RenderShadow.sampler[stage][state] = v;
    g_RenderShadow.samplerKnown[stage][state] = true;
    if (g_DeviceState.device)
        g_DeviceState.device->SetSamplerState(static_cast<uint32_t>(stage), state, v);
}

// Takes the device's own state numbers and values, so kStates is bypassed and engine-side fields
// such as zTestOn are not updated.
void GR_D3D_SetRenderStateRaw(uint32_t state, uint32_t value)
{
    if (state > 209)
        return;
    SetShadowed(state, value);
}

// Old values may stay in the arrays, because SetShadowed and the sampler path trust them only
// while their flag is set.
void GR_D3D_ClearStateShadows()
{
    std::memset(g_RenderShadow.renderKnown, 0, sizeof g_RenderShadow.renderKnown);
    std::memset(g_RenderShadow.samplerKnown, 0, sizeof g_RenderShadow.samplerKnown);
}

void GR_D3D_ResetRenderStates()
{
    // Without this, a default equal to the shadowed value would be filtered out. States missing
    // from the table stay unknown, so their next write is sent; the sampler flags are left alone.
    std::memset(g_RenderShadow.renderKnown, 0, sizeof g_RenderShadow.renderKnown);
    static const uint32_t kDefaults[][2] = {
        {RS_LIGHTING, 1},
        {RS_ZENABLE, ZB_TRUE},
        {RS_FILLMODE, FILL_SOLID},
        {RS_SHADEMODE, SHADE_GOURAUD},
        {RS_ZWRITEENABLE, 1},
        {RS_ALPHATESTENABLE, 0},
        {RS_LASTPIXEL, 1},
        {RS_SRCBLEND, BLEND_ONE},
        {RS_DESTBLEND, BLEND_ZERO},
        {RS_CULLMODE, CULL_NONE},
        {RS_ZFUNC, CMP_LESSEQUAL},
        {RS_ALPHAREF, 128},
        {RS_ALPHAFUNC, CMP_ALWAYS},
        {RS_DITHERENABLE, 1},
        {RS_ALPHABLENDENABLE, 0},
        {RS_FOGENABLE, 0},
        {RS_SPECULARENABLE, 0},
        {RS_FOGCOLOR, 0},
        {RS_FOGTABLEMODE, FOG_NONE},
        {RS_FOGSTART, 0},
        {RS_FOGEND, 1},  // the raw value 1, not the float
        {RS_STENCILENABLE, 0},
        {RS_STENCILZFAIL, STENCILOP_KEEP},
        {RS_COLORWRITEENABLE, 15},
        {RS_BLENDOP, BLENDOP_ADD},
        {RS_NORMALIZENORMALS, 1},
    };
    for (const auto& d : kDefaults)
        SetShadowed(d[0], d[1]);
}
