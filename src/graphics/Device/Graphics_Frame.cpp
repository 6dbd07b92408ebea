// Device frame services: the matrix table, clears, the screen blit, start
// and release of the graphics module.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Device/Graphics_Projection.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Device/Graphics_FrameTiming.h"
#include "graphics/D3D/D3D_Light.h"
#include "graphics/Shader/Graphics_Shader.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

using namespace gfx9;

namespace
{
// The device's transforms, its font texture and its frame clock. A run
// starts from identity transforms and no shift; the font texture is the
// device's and goes with it (GR_D3D_Start, GR_D3D_ReleaseDevice).
struct SDeviceFrame
{
    // While set, GR_D3D_SetMatrix bakes the viewport shift into a new projection. ManualClear
    // switches it off so that its projections are stored exactly as given.
    bool halfPixelOffset = true;
    // The half-pixel shift the projection carries, for the viewport it was
    // made for; a new viewport moves it to its own.
    float shiftX = 0.0f, shiftY = 0.0f;
    float primitiveOffsetX = 1.0f, primitiveOffsetY = 1.0f;
    float frameTimeMs = 0.0f;
    int32_t framesPerSecond = 0;
    // Callers set the world, view and projection slots; the other two hold products that
    // ApplyMatrix recomputes. The five lie back to back because they are handed to the shader as
    // one array.
    float matrices[5][16] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    STexture* fontTexture = nullptr;
    std::chrono::steady_clock::time_point lastFrame;
    // Milliseconds gathered since framesPerSecond was last updated; frameCount covers the same
    // span, so the two are cleared together.
    double accumulated = 0.0;
    int32_t frameCount = 0;

    // Puts every field back to its default except the font pointer, which is carried across the
    // assignment because overwriting it would lose the texture without freeing it.
    void Reset()
    {
        STexture* font = fontTexture;
        *this = SDeviceFrame();
        fontTexture = font;
        // A device kept open across runs holds the transforms the table now says.
        if (gfx9::IDevice* device = g_DeviceState.device)
        {
            // These go straight to the device, not through GR_D3D_SetMatrix, so the projection
            // stays a plain identity that matches the zero shift. The two products need no work:
            // identity times identity is the identity already in the table.
            device->SetTransform(TS_VIEW, matrices[MATRIX_VIEW]);
            device->SetTransform(TS_PROJECTION, matrices[MATRIX_PROJECTION]);
            device->SetTransform(TS_WORLD, matrices[MATRIX_WORLD]);
        }
    }
};
TLayerState<SDeviceFrame> g_Frame(EStateLayer::Graphics, "device frame");

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Works on local copies, so out may be the same memory as a or b.
void Multiply(const float* a, const float* b, float* out)
{
    Matrix ma, mb, r;
    std::memcpy(ma.m, a, sizeof ma.m);
    std::memcpy(mb.m, b, sizeof mb.m);
    Matrix_Multiply(&r, &ma, &mb);
    std::memcpy(out, r.m, sizeof r.m);
}

// Clears by drawing a quad over each bound target in turn. It borrows the matrices, render states,
// shader and target bindings, so whatever is changed here has to be put back before returning.
void ManualClear(uint32_t argb, float depth, uint32_t flags)
{
    // Bound targets are packed to the front, so an index here is not a slot number: with slots 0
    // and 2 bound, targets[1] is the surface from slot 2. Each surface obtained is released at the
    // end.
    ISurface* targets[4] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < g_DeviceState.renderTargetSlots && i < 4; ++i)
    {
        ISurface* s = nullptr;
        if (g_DeviceState.device->GetRenderTarget(i, &s) == OK && s)
            targets[count++] = s;
    }
    ISurface* depthSurface = nullptr;
    if (g_DeviceState.device->GetDepthStencilSurface(&depthSurface) != OK)
        depthSurface = nullptr;

    // Copies are needed because the identity matrices set below overwrite the table. The
    // projection is saved with its half-pixel shift included.
    float world[16], view[16], proj[16];
    std::memcpy(world, g_Frame.matrices[MATRIX_WORLD], sizeof world);
    std::memcpy(view, g_Frame.matrices[MATRIX_VIEW], sizeof view);
    std::memcpy(proj, g_Frame.matrices[MATRIX_PROJECTION], sizeof proj);
    g_RenderStateCache.Save();
    CShader* shader = Shader_GetRequested();
    Shader_Request(nullptr);
    Shader_Apply();

    g_RenderStateCache.SetRenderState(1, 1);
    g_RenderStateCache.SetRenderState(9, 8);
    g_RenderStateCache.SetRenderState(12, 0);
    g_RenderStateCache.SetRenderState(5, 0);
    g_RenderStateCache.SetRenderState(21, 0);
    g_RenderStateCache.SetRenderState(8, 0);
    // These two states follow the request, using the bits Clear maps to CLEAR_TARGET and
    // CLEAR_ZBUFFER. Flags of 2 give 0 here and 1 for state 4, so depth is written and colour is
    // left alone.
    g_RenderStateCache.SetRenderState(24, (flags & 1) ? 15 : 0);
    g_RenderStateCache.SetRenderState(4, (flags & 2) ? 1 : 0);
    // Must come before the identity projection is set, or the quad would be moved off the edges by
    // half a pixel. It also leaves shiftX and shiftY describing the saved projection.
    g_Frame.halfPixelOffset = false;
    GR_D3D_SetMatrix(MATRIX_WORLD, kIdentity);
    GR_D3D_SetMatrix(MATRIX_VIEW, kIdentity);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, kIdentity);

    // A single target is already bound and can be drawn to directly. With several, the bindings
    // are pushed and the higher slots emptied, so that each surface can take its turn in slot 0.
    if (count > 1)
    {
        GR_RenderTarget_Push();
        for (int32_t i = 1; i < g_DeviceState.renderTargetSlots; ++i) g_DeviceState.device->SetRenderTarget(i, nullptr);
    }
    // With identity transforms these are clip-space positions, so the quad spans the full viewport
    // whatever its size.
    static const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int32_t t = 0; t < count; ++t)
    {
        if (count > 1)
        {
            g_DeviceState.device->SetRenderTarget(0, targets[t]);
            // Depth is attached for the first pass alone; one write is enough, and the later
            // passes touch colour only.
            g_DeviceState.device->SetDepthStencilSurface(t == 0 ? depthSurface : nullptr);
        }
        auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(5, nullptr, 16, 4));
        for (int i = 0; i < 4; ++i)
            v[i] = SVertexPC{corners[i][0], corners[i][1], depth, argb};
        // The quad has to be drawn before the next pass binds another surface, otherwise it would
        // land in the wrong target.
        GR_Batch_Flush();
    }
    if (count > 1)
        GR_RenderTarget_Pop();
    for (int32_t t = 0; t < count; ++t)
        targets[t]->Release();
    if (depthSurface)
        depthSurface->Release();

    // The half-pixel flag is still off here and is turned on last. Were it on already, an 800-wide
    // viewport would take 1/800 off m[12] a second time.
    g_RenderStateCache.Restore();
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, proj);  // already carries its shift
    Shader_Request(shader);
    Shader_Apply();
    g_Frame.halfPixelOffset = true;
}
}  // namespace

// Points at the live table of 80 floats, not a copy, so the contents change with the next matrix
// set.
const float* GR_D3D_Matrices()
{
    return &g_Frame.matrices[0][0];
}

// Unlike the setter, this also accepts the two product slots. A bad slot leaves out untouched, and
// a projection comes back with its shift included.
void GR_D3D_GetMatrix(int32_t slot, float* out)
{
    if (slot < 0 || slot > 4 || !out)
        return;
    std::memcpy(out, g_Frame.matrices[slot], sizeof g_Frame.matrices[slot]);
}

namespace
{
// Half a pixel of the current viewport, in clip space.
void ViewportShift(float* x, float* y)
{
    *x = *y = 0.0f;
    // Clip space is 2 units across, so one pixel is 2/width and half of one is 1/width: 0.00125
    // for a width of 800. Without a viewport size the shift stays zero, which also avoids dividing
    // by zero.
    if (g_DeviceState.viewportWidth > 0 && g_DeviceState.viewportHeight > 0)
    {
        *x = 1.0f / static_cast<float>(g_DeviceState.viewportWidth);
        *y = 1.0f / static_cast<float>(g_DeviceState.viewportHeight);
    }
}

// The matrix in its slot is the device's: the products, the transform, the
// fog range and the bound shader follow it.
void ApplyMatrix(int32_t slot)
{
    float* m = g_Frame.matrices[slot];
    // The order matters: the second product is built from the first.
    Multiply(g_Frame.matrices[MATRIX_WORLD], g_Frame.matrices[MATRIX_VIEW], g_Frame.matrices[MATRIX_WORLD_VIEW]);
    Multiply(g_Frame.matrices[MATRIX_WORLD_VIEW], g_Frame.matrices[MATRIX_PROJECTION], g_Frame.matrices[MATRIX_WORLD_VIEW_PROJECTION]);
    g_DeviceState.device->SetTransform(slot == MATRIX_VIEW         ? TS_VIEW
                                       : slot == MATRIX_PROJECTION ? TS_PROJECTION
                                                                   : TS_WORLD,
                                       m);
    if (slot == MATRIX_VIEW)
        D3D_OnViewChanged();
    else if (slot == MATRIX_PROJECTION)
        GR_D3D_UpdateFogRange();
    // The whole table is uploaded, since changing one input changes the products too.
    if (CShader* shader = Shader_GetApplied())
        Shader_SetUniformMatrix(Shader_GetMatricesUniform(shader), 5, &g_Frame.matrices[0][0]);
}
}  // namespace

void GR_D3D_SetMatrix(int32_t slot, const float* matrix)
{
    if (!g_DeviceState.device || slot < 0 || slot > 2 || !matrix)
        return;
    // Batched vertices were queued under the old matrices and must be drawn before the table
    // changes.
    GR_Batch_Flush();
    float* m = g_Frame.matrices[slot];
    std::memcpy(m, matrix, sizeof g_Frame.matrices[slot]);
    if (slot == MATRIX_PROJECTION && g_Frame.halfPixelOffset)
    {
        g_Frame.primitiveOffsetX = g_Frame.primitiveOffsetY = 1.0f;
        ViewportShift(&g_Frame.shiftX, &g_Frame.shiftY);
        // The signs differ because clip-space y points up while pixel rows run down. At 800 by
        // 600, m[12] loses 1/800 and m[13] gains 1/600.
        m[12] -= g_Frame.shiftX;
        m[13] += g_Frame.shiftY;
    }
    ApplyMatrix(slot);
}

// A view is often set before its viewport (a surface made the target, a
// view drawn to a port of another size): the projection's shift follows the
// viewport, so a target of any size gets half of its own pixel.
void GR_D3D_ShiftProjectionToViewport()
{
    // A zero shift means the projection carries none, so there is nothing to move.
    if (!g_DeviceState.device || (g_Frame.shiftX == 0.0f && g_Frame.shiftY == 0.0f))
        return;
    float x, y;
    ViewportShift(&x, &y);
    if (x == g_Frame.shiftX && y == g_Frame.shiftY)
        return;
    float* m = g_Frame.matrices[MATRIX_PROJECTION];
    // Takes the old shift out and puts the new one in, without needing the unshifted matrix. Going
    // from 800 to 400 wide, the shift grows from 0.00125 to 0.0025, so m[12] drops by a further
    // 0.00125.
    m[12] += g_Frame.shiftX - x;
    m[13] -= g_Frame.shiftY - y;
    g_Frame.shiftX = x;
    g_Frame.shiftY = y;
    ApplyMatrix(MATRIX_PROJECTION);
}

// Returns 1 for table fog, 2 for vertex fog and 0 for neither; table fog wins when the device
// offers both.
int32_t GR_D3D_GetFogMode()
{
    if (g_DeviceState.caps.RasterCaps & PRASTERCAPS_FOGTABLE)
        return 1;
    if (g_DeviceState.caps.RasterCaps & PRASTERCAPS_FOGVERTEX)
        return 2;
    return 0;
}

namespace Graphics
{
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags)
{
    if (!g_DeviceState.device || (flags & 7) == 0)
        return;
    // Geometry still queued belongs before the clear; drawn later, it would appear on top of the
    // cleared target.
    GR_Batch_Flush();
    // Swaps the lowest and third bytes and keeps the other two: 0x80112233 becomes 0x80332211.
    uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
    if (g_DeviceState.manualClears)
    {
        ManualClear(argb, depth, flags);
        return;
    }
    uint32_t d3dFlags = 0;
    if (flags & 1)
        d3dFlags |= CLEAR_TARGET;
    if (flags & 2)
        d3dFlags |= CLEAR_ZBUFFER;
    if (flags & 4)
        d3dFlags |= CLEAR_STENCIL;
    g_DeviceState.device->Clear(d3dFlags, argb, depth, stencil);
}
}  // namespace Graphics

// Draws at once rather than through the batch. The colour goes into the vertices as given, without
// the byte swap Clear makes.
void GR_D3D_BlitTexture(STexture* texture, float x1, float y1, float x2, float y2, float s1, float t1, float s2,
                        float t2, uint32_t colour)
{
    if (!g_DeviceState.device)
        return;
    g_DeviceState.device->SetFVF(FVF_PCT);
    GR_Texture_Set(0, texture);
    // The corners run round the rectangle, as the fan needs: its two triangles share the diagonal
    // from the first corner to the third.
    const SVertexPCT v[4] = {
        {x1, y1, 0.0f, colour, s1, t1},
        {x2, y1, 0.0f, colour, s2, t1},
        {x2, y2, 0.0f, colour, s2, t2},
        {x1, y2, 0.0f, colour, s1, t2},
    };
    g_DeviceState.device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(SVertexPCT));
}

void GR_D3D_Start()
{
    g_DeviceState.inScene = false;
    GR_Timing_Init();
    // Restarting the clock here keeps time spent before the start out of the first measured frame.
    g_Frame.lastFrame = std::chrono::steady_clock::now();
    g_Frame.accumulated = 0.0;
    g_Frame.frameCount = 0;
    GR_D3D_ClearStateShadows();
    // A font left from an earlier start is freed first, and the pointer stays null if no sheet can
    // be loaded.
    if (g_Frame.fontTexture)
        GR_Texture_Free(g_Frame.fontTexture);
    g_Frame.fontTexture = nullptr;
    // The overlay's font sheet, if the working folder has one: a regular
    // file of sensible size only, so a FIFO or device there cannot hold or
    // flood the start.
    constexpr int64_t kFontSheetMax = 16 << 20;
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) != nullptr)
    {
        const std::string path = std::string(folder) + "/font.png";
        int32_t size = 0;
        if (void* data = LoadSave_ReadWholeFile(path.c_str(), &size, kFontSheetMax))
        {
            SImageInfo info;
            g_Frame.fontTexture = GR_Texture_LoadImage(data, static_cast<size_t>(size), &info, 0);
            MEM_FREE(data);
        }
    }
}

void GR_D3D_UpdateFrameTiming()
{
    auto now = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - g_Frame.lastFrame).count();
    g_Frame.lastFrame = now;
    g_Frame.frameTimeMs = static_cast<float>(ms);
    g_Frame.accumulated += ms;
    ++g_Frame.frameCount;
    // The rate is the number of frames in a span just over a second, not an extrapolation. At 16
    // ms a frame, 62 frames make 992 ms and the 63rd makes 1008, so 63 is reported. The excess 8
    // ms is dropped.
    if (g_Frame.accumulated > 1000.0)
    {
        g_Frame.framesPerSecond = g_Frame.frameCount;
        g_Frame.frameCount = 0;
        g_Frame.accumulated = 0.0;
    }
}

// Tears down from the outside in: targets, font, vertex buffers and texture objects go while the
// device still exists, then the device, then the d3d object.
void GR_D3D_ReleaseDevice()
{
    GR_RenderTarget_PopAll();
    if (g_Frame.fontTexture)
        GR_Texture_Free(g_Frame.fontTexture);
    g_Frame.fontTexture = nullptr;
    if (g_DeviceState.device)
    {
        GR_VertexBuffer_FreePool();
        g_DeviceState.device->SetTexture(0, nullptr);
        // Records still alive lose their device objects before the device goes.
        for (STexture* t = g_DeviceTextures.list; t; t = t->next)
            GR_Texture_ReleaseDeviceObjects(t);
        delete g_DeviceState.device;
    }
    // The null pointer is what makes later matrix, clear and blit calls return early instead of
    // using a deleted device.
    g_DeviceState.device = nullptr;
    delete g_DeviceState.d3d;
    g_DeviceState.d3d = nullptr;
}
