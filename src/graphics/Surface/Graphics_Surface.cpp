// The surface table, binding surfaces as render targets, drawing them and
// reading them back.
#include "graphics/Surface/Graphics_Surface.h"

#include <cstring>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

// Keeps a table of surfaces, each a texture with its size, and lets callers bind them as render
// targets, draw them and read them back. Ids pass through Find, which hides freed entries, so an
// id that names no surface ends in false, null, -1 or nothing drawn. Binding through
// Surface_SetTargetExt saves the device's view in g_SurfaceTargets, and Surface_ResetTarget pops
// the target and puts that view back. Binding, resetting, freeing and reading back flush the batch
// first, so that queued drawing is done before the target or texture changes.
TLayerState<SSurfaceTargets> g_SurfaceTargets(EStateLayer::Graphics, "surface targets");

namespace
{
// The surfaces' render targets are device textures: the table lives as long
// as they do (Surface_FreeAll).
struct SSurfaceTable
{
    // A freed entry stays in place with active at 0, because erasing it would shift the ids of the
    // entries behind it.
    std::vector<SSurface> table;
};
SSurfaceTable g_Surfaces;

// Rotations reach the texture drawing in radians, through single-precision pi.
constexpr float kDegToRad = 0.01745329238474369f;

// The pointer leads into the vector, so don't hold it across Surface_Create, which may grow the
// table and move its entries.
SSurface* Find(int32_t id)
{
    if (id < 0 || id >= static_cast<int32_t>(g_Surfaces.table.size()))
        return nullptr;
    SSurface& s = g_Surfaces.table[static_cast<size_t>(id)];
    return s.active == 1 ? &s : nullptr;
}
}  // namespace

bool Surface_SkipsSpriteCulling()
{
    return g_SurfaceTargets.skipSpriteCulling;
}

void Surface_SetSkipSpriteCulling(bool skip)
{
    // Shares its flag with target binding: the next successful bind sets it again and the next
    // successful reset clears it, whatever was stored here.
    g_SurfaceTargets.skipSpriteCulling = skip;
}

int32_t Surface_Create(int32_t width, int32_t height)
{
    // The lowest inactive entry is taken first. With entries 0 and 2 active and 1 freed, the new
    // surface gets id 1, so an old id can come to name a different surface.
    size_t slot = 0;
    while (slot < g_Surfaces.table.size() && g_Surfaces.table[slot].active == 1)
        ++slot;
    if (slot == g_Surfaces.table.size())
        g_Surfaces.table.push_back(SSurface{});
    // The entry is filled in only once the texture exists. After a failure it stays inactive and
    // the next call finds it again, so failed attempts don't pile up entries.
    int32_t texture = Texture_Create(width, height, true);
    if (texture < 0)
        return -1;
    SSurface& s = g_Surfaces.table[slot];
    s.texture = texture;
    s.width = width;
    s.height = height;
    s.active = 1;
    return static_cast<int32_t>(slot);
}

bool Surface_Exists(int32_t id)
{
    return Find(id) != nullptr;
}

int32_t Surface_GetWidth(int32_t id)
{
    const SSurface* s = Find(id);
    return s ? s->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    const SSurface* s = Find(id);
    return s ? s->height : -1;
}

int32_t Surface_GetTexture(int32_t id)
{
    const SSurface* s = Find(id);
    return s ? s->texture : -1;
}

int32_t Surface_Count()
{
    return static_cast<int32_t>(g_Surfaces.table.size());
}

void Surface_Free(int32_t id)
{
    SSurface* s = Find(id);
    if (!s)
        return;
    GR_Batch_Flush();
    // One match is enough even if the surface sits in several slots, since a successful reset
    // clears all of them.
    for (int32_t target : g_SurfaceTargets.slots)
        if (target == id)
        {
            // With nothing left to pop (the frame end pops every level) the
            // slots must still let go of the freed id, or a new surface
            // taking its entry would count as bound.
            if (!Surface_ResetTarget())
            {
                for (int32_t& slot : g_SurfaceTargets.slots)
                    slot = -1;
                g_SurfaceTargets.skipSpriteCulling = false;
            }
            break;
        }
    Texture_Free(s->texture);
    s->texture = -1;
    s->active = 0;
}

void Surface_FreeAll()
{
    // The entries themselves remain, so Surface_Count gives the same number afterwards, and new
    // surfaces fill the table again from id 0.
    for (size_t i = 0; i < g_Surfaces.table.size(); ++i)
        Surface_Free(static_cast<int32_t>(i));
}

// draw_texture_flush: no surface stays in use. Their render targets are freed
// with them, so an entry taken again never strands the old texture.
void Surface_MarkAllUnused()
{
    Surface_FreeAll();
}

bool Surface_SetTargetExt(int32_t slot, int32_t id)
{
    if (slot < 0 || slot >= SURFACE_TARGET_SLOTS || !g_DeviceState.device)
        return false;
    GR_Batch_Flush();
    SSurface* s = Find(id);
    if (!s)
        return false;
    // Binding the same surface to the same slot again must stop here: going on would save the
    // surface's own view over the one to be restored later.
    if (g_SurfaceTargets.slots[slot] == id)
        return true;
    STexture* texture = Texture_Get(s->texture);
    if (!texture)
        return false;
    // Replacing the surface in slot 0 first restores the view from before it was bound, so the
    // lines below save that view and not the old surface's. The reset also empties slots 1 to 3,
    // which must then be bound again.
    if (slot == 0 && g_SurfaceTargets.slots[0] != -1)
        Surface_ResetTarget();
    g_SurfaceTargets.viewportX = g_DeviceState.viewportX;
    g_SurfaceTargets.viewportY = g_DeviceState.viewportY;
    g_SurfaceTargets.viewportW = g_DeviceState.viewportWidth;
    g_SurfaceTargets.viewportH = g_DeviceState.viewportHeight;
    g_SurfaceTargets.viewX = g_DeviceState.viewX;
    g_SurfaceTargets.viewY = g_DeviceState.viewY;
    g_SurfaceTargets.viewW = g_DeviceState.viewW;
    g_SurfaceTargets.viewH = g_DeviceState.viewH;
    g_SurfaceTargets.viewAngle = g_DeviceState.viewAngle;
    // A surface added to slots 1 to 3 while slot 0 is taken joins the level already pushed, so a
    // single pop undoes them together.
    if (g_SurfaceTargets.slots[0] == -1)
        GR_RenderTarget_Push();
    if (!GR_RenderTarget_Set(slot, texture))
        return false;
    // Only slot 0 decides the view. A 320 by 240 surface gets a view and viewport of that size
    // from 0,0, so one unit of drawing is one pixel of the surface.
    if (slot == 0)
    {
        GR_D3D_SetView(0, 0, static_cast<float>(s->width), static_cast<float>(s->height), 0);
        GR_D3D_SetViewPort(0, 0, s->width, s->height);
    }
    g_SurfaceTargets.slots[slot] = id;
    g_SurfaceTargets.skipSpriteCulling = true;
    return true;
}

bool Surface_SetTarget(int32_t id)
{
    return Surface_SetTargetExt(0, id);
}

bool Surface_ResetTarget()
{
    if (!g_DeviceState.device)
        return false;
    GR_Batch_Flush();
    // Slots and flag are left alone when there is nothing to pop. Surface_Free relies on the false
    // result to clear them itself.
    if (!GR_RenderTarget_Pop())
        return false;
    GR_D3D_SetViewPort(g_SurfaceTargets.viewportX, g_SurfaceTargets.viewportY, g_SurfaceTargets.viewportW, g_SurfaceTargets.viewportH);
    GR_D3D_SetView(g_SurfaceTargets.viewX, g_SurfaceTargets.viewY, g_SurfaceTargets.viewW, g_SurfaceTargets.viewH, g_SurfaceTargets.viewAngle);
    for (int32_t& target : g_SurfaceTargets.slots)
        target = -1;
    g_SurfaceTargets.skipSpriteCulling = false;
    return true;
}

void Surface_Draw(int32_t id, float x, float y)
{
    if (const SSurface* s = Find(id))
        Texture_Draw(s->texture, x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xs, float ys, float rotation, uint32_t colour, double alpha)
{
    if (const SSurface* s = Find(id))
        Texture_DrawExt(s->texture, 0, 0, x, y, xs, ys, rotation * kDegToRad, colour, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, double alpha)
{
    const SSurface* s = Find(id);
    if (!s || w <= 0 || h <= 0)
        return;
    // The wanted size becomes a scale: a surface 64 wide drawn with w at 128 gets a horizontal
    // scale of 2.
    Texture_DrawExt(s->texture, 0, 0, x, y, w / static_cast<float>(s->width), h / static_cast<float>(s->height), 0,
                    colour, alpha);
}

void Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                      uint32_t colour, double alpha)
{
    if (const SSurface* s = Find(id))
        Texture_DrawPart(s->texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float rotation, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha)
{
    if (const SSurface* s = Find(id))
        Texture_DrawGeneral(s->texture, left, top, w, h, x, y, xs, ys, rotation * kDegToRad, c1, c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xs, float ys, bool htiled, bool vtiled, float vx, float vy,
                       float vw, float vh, uint32_t colour, double alpha)
{
    if (const SSurface* s = Find(id))
        Texture_DrawTiled(s->texture, 0, 0, x, y, xs, ys, htiled, vtiled, vx, vy, vw, vh, colour, alpha);
}

TBitmap* Surface_ToBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_DeviceState.device)
        return nullptr;
    // Drawing still waiting in the batch has to reach the surface before its pixels are read.
    GR_Batch_Flush();
    const SSurface* s = Find(id);
    STexture* texture = s ? Texture_Get(s->texture) : nullptr;
    if (!texture || width <= 0 || height <= 0)
        return nullptr;
    return TBitmap_FromBlock(GR_Texture_ReadPixels(texture, x, y, width, height), width, height);
}
