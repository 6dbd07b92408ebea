// The instances' bounding boxes and precise collisions read the sprite
// table.
#include <algorithm>
#include <cmath>

#include "graphics/Sprite/Sprite.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"

// Links instances to the sprite table by copying out a sprite's box data and supplying five
// precise tests as one table of function pointers. Each test picks the instance's mask sprite,
// builds a placement from its current fields and passes both to the sprite's own collision code.
bool Instance_GetSpriteInfo(int32_t sprite, SInstanceSpriteInfo* out)
{
    const CSprite* s = Sprite_Data(sprite);
    // On failure out is left untouched.
    if (!s)
        return false;
    *out = {s->m_BBoxLeft, s->m_BBoxTop, s->m_BBoxRight, s->m_BBoxBottom, s->m_XOrigin, s->m_YOrigin,
            s->m_Width,    s->m_Height,  s->m_FrameCount, s->m_Precise};
    return true;
}

namespace
{
const CSprite* MaskSprite(const CInstance* inst)
{
    // Zero is a valid mask: mask_index 0 uses sprite 0, while -1 with sprite_index 7 uses sprite
    // 7.
    return Sprite_Data(inst->mask_index >= 0 ? inst->mask_index : inst->sprite_index);
}

SSpritePlacement Placement(const CInstance* inst)
{
    // Floor takes 2.9 to frame 2 and -0.5 to -1, where a bare cast would give 0. The box is copied
    // as stored, not recomputed.
    return {static_cast<int32_t>(std::floor(inst->image_index)),
            {inst->bbox_left, inst->bbox_top, inst->bbox_right, inst->bbox_bottom},
            Instance_Round(inst->x),
            Instance_Round(inst->y),
            inst->image_xscale,
            inst->image_yscale,
            inst->image_angle};
}

bool Point(CInstance* self, int32_t px, int32_t py)
{
    const CSprite* s = MaskSprite(self);
    // Without a sprite the box overlap already found stands as a hit.
    return !s || s->CollidePoint(Placement(self), px, py);
}

bool Rectangle(CInstance* self, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const CSprite* s = MaskSprite(self);
    return !s || s->CollideRectangle(Placement(self), {x1, y1, x2, y2});
}

bool Ellipse(CInstance* self, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const CSprite* s = MaskSprite(self);
    return !s || s->CollideEllipse(Placement(self), {x1, y1, x2, y2});
}

bool Line(CInstance* self, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const CSprite* s = MaskSprite(self);
    // Both coordinates swap together, so (9,2)-(3,5) becomes (3,5)-(9,2), the same segment running
    // left to right.
    if (x1 > x2)
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    return !s || s->CollideLine(Placement(self), x1, y1, x2, y2);
}

bool Instance(CInstance* self, CInstance* other)
{
    const CSprite* a = MaskSprite(self);
    const CSprite* b = MaskSprite(other);
    // Unlike the shape tests, a missing sprite on either side means no hit.
    if (!a || !b)
        return false;
    return a->CollideSprite(Placement(self), b, Placement(other));
}

const SInstancePreciseProcs g_Procs = {Point, Rectangle, Ellipse, Line, Instance};
}  // namespace

void Instance_InstallSpriteProcs()
{
    Instance_SetPreciseProcs(&g_Procs);
}
