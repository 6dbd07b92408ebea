// Drawing a particle system: sprite particles through the sprite, shape
// particles as six-vertex quads through the batcher, additive blending
// switched only where it changes.
#include <cmath>

#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "scene/Particle/Particle_State.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

namespace
{
constexpr int32_t kTriangleList = 4;
constexpr int32_t kLayoutPCT = 24;

// Turns a 0xBBGGRR colour and an alpha of 0 to 1 into 0xAARRGGBB by swapping red and blue. Alpha
// is clamped before the cast, since converting an out-of-range float to an unsigned integer is
// undefined. Colour 0x0000FF at alpha 0.5 gives 127.5, cut to 0x7F, and so 0x7FFF0000.
uint32_t ParticleARGB(uint32_t colour, float alpha)
{
    float scaled = alpha * 255.0f;
    uint32_t a = scaled > 255.0f ? 255u : (scaled < 0.0f ? 0u : static_cast<uint32_t>(scaled));
    return (a << 24) | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

void DrawShape(STexture* texture, const SParticleType* t, float x, float y, float size, float angle,
               uint32_t argb)
{
    auto* v = static_cast<SVertexPCT*>(GR_Batch_Alloc(kTriangleList, texture, kLayoutPCT, 6));
    // Without room in the batch this one quad is dropped and the caller carries on with the next
    // particle.
    if (!v)
        return;
    // Only the centre is cut to whole units, towards zero: 10.7 becomes 10 and -10.7 becomes -10.
    // The corners keep their fractions.
    const float cx = std::trunc(x), cy = std::trunc(y);
    // Half extents, so size 0.5 at scale 1 gives 16 and a quad 32 units wide.
    const float hx = 32.0f * t->xScale * size, hy = 32.0f * t->yScale * size;
    // Corners: top-left, top-right, bottom-right, bottom-left.
    float px[4], py[4];
    const float ox[4] = {-hx, hx, hx, -hx}, oy[4] = {-hy, -hy, hy, hy};
    if (std::fabs(angle) < 0.01f)
    {
        for (int k = 0; k < 4; ++k)
        {
            px[k] = cx + ox[k];
            py[k] = cy + oy[k];
        }
    }
    else
    {
        // Degrees to radians. The signs below make positive angles turn counter-clockwise with y
        // pointing down: at 90 degrees the offset (hx, 0) lands at (cx, cy - hx), straight above
        // the centre.
        const float a = angle * 0.017453292f, c = std::cos(a), s = std::sin(a);
        for (int k = 0; k < 4; ++k)
        {
            px[k] = cx + ox[k] * c + oy[k] * s;
            py[k] = cy - ox[k] * s + oy[k] * c;
        }
    }
    // Two triangles sharing the diagonal from top-left to bottom-right.
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    static const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    const float z = D3D_GetDepth();
    for (int k = 0; k < 6; ++k)
    {
        int c = order[k];
        v[k] = SVertexPCT{px[c], py[c], z, argb, us[c], vs[c]};
    }
}

// The end index is exclusive and tested with !=, so stepBy must reach it exactly. The blend
// tracking starts from normal, so blend mode 0 has to be in force on entry.
void DrawRange(const SParticleSystem* s, int32_t first, int32_t last, int32_t stepBy)
{
    bool additive = false;
    for (int32_t i = first; i != last; i += stepBy)
    {
        const SParticle* p = &s->particles[i];
        const SParticleType* t = ParticleType_Record(p->type);
        // A particle that cannot be drawn is left out; the rest still are.
        if (!t || p->life <= 0)
            continue;
        CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
        STexture* texture = nullptr;
        if (sprite)
        {
            if (sprite->m_FrameCount <= 0)
                continue;
        }
        else if (!(texture = Particle_ShapeTexture(t->shape)))
            continue;
        // Widened to 64 bits so that neither the doubled seed nor age times the frame count can
        // overflow.
        const int64_t age = p->age, seed = p->wiggleSeed;
        float angle = p->orientation;
        if (t->orientationRelative)
            angle += p->direction;
        // The waves repeat every 16 steps, moving on a quarter per step. Age 5 with seed 3 gives
        // 11 * 0.25 = 2.75 here and 8 * 0.25 = 2 for the size.
        angle += t->orientationWiggle * Particle_Wave(static_cast<float>((age + 2 * seed) % 16) * 0.25f);
        const float size = p->size + t->sizeWiggle * Particle_Wave(static_cast<float>((age + seed) % 16) * 0.25f);
        if (t->additive && !additive)
        {
            GR_SetBlendMode(1);
            additive = true;
        }
        else if (!t->additive && additive)
        {
            GR_SetBlendMode(0);
            additive = false;
        }
        const float x = p->x + s->x, y = p->y + s->y;
        if (sprite)
        {
            int32_t frame = p->startFrame;
            // Stretched, age 15 of life 30 with 8 frames gives 15 * 8 / 30 = frame 4, before the
            // start frame is added.
            if (t->animate)
                frame = t->stretch ? static_cast<int32_t>(age * sprite->m_FrameCount / p->life) + p->startFrame
                                   : static_cast<int32_t>(p->startFrame + age);
            sprite->Draw(frame, x, y, t->xScale * size, t->yScale * size, angle, p->colour, p->alpha);
        }
        else
            DrawShape(texture, t, x, y, size, angle, ParticleARGB(p->colour, p->alpha));
    }
    // Leaves normal blending behind even when the last particle drawn was additive.
    GR_SetBlendMode(0);
}
}  // namespace

STexture* Particle_ShapeTexture(int32_t shape)
{
    if (shape < 0 || shape >= PT_SHAPE_COUNT)
        return nullptr;
    // Made at first use: a game without shape particles never pays for them.
    STexture*& texture = g_ParticleShapes.textures[shape];
    // A failed load leaves the slot null, so the next request tries again.
    if (!texture)
        texture = Texture_LoadBuiltIn(shape + 1);
    return texture;
}

// Replaces textures that already exist, unlike Particle_ShapeTexture, so a pointer obtained
// earlier must not be kept across this call.
void Particle_CreateShapeTextures()
{
    for (int32_t n = 0; n < PT_SHAPE_COUNT; ++n)
    {
        GR_Texture_Free(g_ParticleShapes.textures[n]);
        g_ParticleShapes.textures[n] = Texture_LoadBuiltIn(n + 1);
    }
}

void ParticleSystem_Draw(int32_t index)
{
    const SParticleSystem* s = ParticleSystem_Get(index);
    if (!s)
        return;
    // Remembered so that the caller's setting is in force again afterwards, whatever the drawing
    // did to it.
    const bool interpolation = GR_GetInterpolation();
    // An empty system draws nothing either way: the ranges become 0 to 0 and -1 to -1.
    if (s->drawOldToNew)
        DrawRange(s, 0, s->particleCount, 1);
    else
        DrawRange(s, s->particleCount - 1, -1, -1);
    GR_SetInterpolation(interpolation);
}
