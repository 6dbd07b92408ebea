// Sprite and background drawing, the textures behind sprites, backgrounds and
// fonts, and the texture sampling state.
#include <cmath>
#include <vector>

#include "builtins/Function_GraphicBodies.h"
#include "core/Error/Code_Error.h"
#include "graphics/Background/Background.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Font/Font.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Resolves script indices to sprites, backgrounds and fonts and passes the converted arguments to
// their draw or texture methods. A missing resource is reported as a non-fatal error and the body
// then draws or returns nothing. Shared helpers do the lookup, and for sprites they also settle
// the frame, where a negative one stands for the caller's image_index. The plain part, stretched
// and tiled bodies fill in white and the current alpha, while their Ext forms read both from the
// script. The texture and UV getters share one handle lookup, and Graphic_TextureUVs turns that
// handle into a rectangle on its page.
constexpr uint32_t kWhite = 0xFFFFFFu;

// Without a calling instance the answer is 0, so a negative frame then means the first one.
float ImageIndex(const CInstance* self)
{
    return self ? self->image_index : 0.0f;
}

// Sprite index truncated; frame floored in single precision, a negative one
// meaning the caller's image_index. Null after the report.
CSprite* GetSpriteAndFrame(CInstance* self, const SValue* args, int32_t* frame)
{
    // Truncates where SpriteTexture rounds: an index of 2.7 draws sprite 2 here but fetches the
    // texture of sprite 3 there.
    CSprite* sprite = Sprite_Exists(Arg_Trunc(args, 0)) ? Sprite_Data(Arg_Trunc(args, 0)) : nullptr;
    if (!sprite)
    {
        Code_Error_ShowRuntime("Trying to draw non-existing sprite.", false);
        return nullptr;
    }
    // Floors towards minus infinity, so 1.9 gives frame 1, and -0.5 gives -1, which counts as
    // negative in the next test.
    float f = std::floor(Arg_Float(args, 1));
    // Any negative frame is replaced, not just -1. With an image_index of 3.7 the frame becomes 3.
    // An image_index that is itself negative goes through as it is.
    if (f < 0)
        f = std::floor(ImageIndex(self));
    *frame = Real_ToInt32(f);
    return sprite;
}

// The message is a parameter so that drawing and texture lookup can word the error differently.
// The index is rounded, not truncated as for drawn sprites.
CBackground* GetBackground(const SValue* args, const char* missing)
{
    int32_t index = Arg_Round(args, 0);
    CBackground* b = Background_Exists(index) ? Background_Data(index) : nullptr;
    if (!b)
        Code_Error_ShowRuntime(missing, false);
    return b;
}

CBackground* DrawnBackground(const SValue* args)
{
    return GetBackground(args, "Trying to draw non-existing background.");
}

// Gives 0 when there is no current room. The tiled bodies use it with RoomHeight as the far corner
// of the area to fill.
float RoomWidth()
{
    return g_RunState.currentRoom ? static_cast<float>(g_RunState.currentRoom->m_Width) : 0.0f;
}

float RoomHeight()
{
    return g_RunState.currentRoom ? static_cast<float>(g_RunState.currentRoom->m_Height) : 0.0f;
}

// The found flag is separate from the return value because -1 can also come back for a sprite that
// exists, when GetTexture gives no entry and leaves id alone.
int64_t SpriteTexture(CInstance* self, const SValue* args, bool* found)
{
    int32_t index = Arg_Round(args, 0);
    CSprite* sprite = Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
    *found = sprite != nullptr;
    if (!sprite)
    {
        Code_Error_ShowRuntime("Trying to get texture from non-existing sprite.", false);
        return -1;
    }
    int32_t frame = Arg_Round(args, 1);
    // The argument was rounded, not floored. A frame of -0.4 becomes 0 and stays frame 0 here,
    // while the drawing helper floors it to -1 and takes image_index.
    if (frame < 0)
        frame = Real_ToInt32(std::floor(ImageIndex(self)));
    int32_t id = -1;
    // GetTexture answers in one of two ways: a page entry, which is turned into a handle, or null,
    // in which case the texture number left in id is returned.
    const STexturePageEntry* entry = sprite->GetTexture(frame, &id);
    return entry ? Texture_EntryHandle(entry) : id;
}

int64_t BackgroundTexture(const SValue* args, bool* found)
{
    CBackground* b = GetBackground(args, "Trying to get texture from non-existing background.");
    *found = b != nullptr;
    if (!b)
        return -1;
    int32_t id = -1;
    const STexturePageEntry* entry = b->GetTexture(&id);
    return entry ? Texture_EntryHandle(entry) : id;
}

int64_t FontTexture(const SValue* args, bool* found)
{
    int32_t index = Arg_Round(args, 0);
    CFontTQ* font = Font_Exists(index) ? Font_Data(index) : nullptr;
    *found = font != nullptr;
    if (!font)
    {
        Code_Error_ShowRuntime("trying to get texture from non-existing font", false);
        return -1;
    }
    // Fonts follow the same rule as sprites and backgrounds: the page entry wins, and id is used
    // only without one.
    int32_t id = -1;
    const STexturePageEntry* entry = font->GetTexture(&id);
    return entry ? Texture_EntryHandle(entry) : id;
}
}  // namespace

// Writes a four-element array of left, top, right and bottom to result, as fractions of the
// texture page.
void Graphic_TextureUVs(SValue* result, int64_t texture)
{
    // The whole texture is the default, kept when the handle does not lead to a page entry or the
    // entry's page cannot be fetched.
    double uvs[4] = {0, 0, 1, 1};
    const STexturePageEntry* e = Texture_EntryFromHandle(texture);
    STexture* page = e ? Texture_Get(static_cast<int32_t>(e->tp)) : nullptr;
    if (e && page)
    {
        // One pixel as a fraction of the page. On a 1024 by 512 page, an entry at x 256, y 128
        // with size 64 by 32 gives 0.25, 0.25, 0.3125 and 0.3125, since the right edge is 320 /
        // 1024 and the bottom edge 160 / 512.
        float u = 1.0f / static_cast<float>(page->Width());
        float v = 1.0f / static_cast<float>(page->Height());
        uvs[0] = static_cast<float>(e->x) * u;
        uvs[1] = static_cast<float>(e->y) * v;
        uvs[2] = static_cast<float>(e->x + e->w) * u;
        uvs[3] = static_cast<float>(e->y + e->h) * v;
    }
    Graphic_MakeRealArray(result, 4, uvs);
}

// ---- sprites ----

void F_DrawSelf(FUNCTION_ARGS)
{
    // The null test on self comes first, and a missing instance also leaves sprite null. Past the
    // check below, self can therefore be used without another test.
    CSprite* sprite = self && Sprite_Exists(self->sprite_index) ? Sprite_Data(self->sprite_index) : nullptr;
    if (!sprite)
    {
        Code_Error_ShowRuntime("Trying to draw non-existing sprite.", false);
        return;
    }
    // The frame is floored as in GetSpriteAndFrame, so an image_index of 2.9 draws frame 2.
    sprite->Draw(Real_ToInt32(std::floor(self->image_index)), self->x, self->y, self->image_xscale, self->image_yscale,
                 self->image_angle, self->image_blend, self->image_alpha);
}

void F_DrawSprite(FUNCTION_ARGS)
{
    int32_t frame = 0;
    // The frame is only meaningful when a sprite came back, so it is used inside the if alone.
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawSimple(frame, Arg_Float(args, 2), Arg_Float(args, 3));
}

void F_DrawSpriteExt(FUNCTION_ARGS)
{
    int32_t frame = 0;
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->Draw(frame, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                Arg_Float(args, 6), Graphic_ArgColour(args, 7), Arg_Float(args, 8));
}

void F_DrawSpritePart(FUNCTION_ARGS)
{
    int32_t frame = 0;
    // Draws the part at scale 1 with no tint. The alpha is read at the moment of the call, so an
    // earlier change of the draw alpha takes effect here.
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawPart(frame, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                    Arg_Float(args, 6), Arg_Float(args, 7), 1, 1, kWhite, GR_GetAlpha());
}

void F_DrawSpritePartExt(FUNCTION_ARGS)
{
    int32_t frame = 0;
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawPart(frame, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                    Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8), Arg_Float(args, 9),
                    Graphic_ArgColour(args, 10), Arg_Float(args, 11));
}

void F_DrawSpriteGeneral(FUNCTION_ARGS)
{
    int32_t frame = 0;
    // Arguments 11 to 14 are four separate colours, and the single alpha follows at 15.
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawGeneral(frame, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                       Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8), Arg_Float(args, 9),
                       Arg_Float(args, 10), Graphic_ArgColour(args, 11), Graphic_ArgColour(args, 12),
                       Graphic_ArgColour(args, 13), Graphic_ArgColour(args, 14), Arg_Float(args, 15));
}

void F_DrawSpriteStretched(FUNCTION_ARGS)
{
    int32_t frame = 0;
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawStretched(frame, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5), kWhite,
                         GR_GetAlpha());
}

void F_DrawSpriteStretchedExt(FUNCTION_ARGS)
{
    int32_t frame = 0;
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawStretched(frame, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                         Graphic_ArgColour(args, 6), Arg_Float(args, 7));
}

void F_DrawSpriteTiled(FUNCTION_ARGS)
{
    int32_t frame = 0;
    // The area runs from 0, 0 to the room's size, not the view's. With no current room it is zero
    // by zero.
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawTiled(frame, Arg_Float(args, 2), Arg_Float(args, 3), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(),
                     kWhite, GR_GetAlpha());
}

void F_DrawSpriteTiledExt(FUNCTION_ARGS)
{
    int32_t frame = 0;
    if (CSprite* s = GetSpriteAndFrame(self, args, &frame))
        s->DrawTiled(frame, Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5), true, true,
                     0, 0, RoomWidth(), RoomHeight(), Graphic_ArgColour(args, 6), Arg_Float(args, 7));
}

void F_DrawSpritePos(FUNCTION_ARGS)
{
    // Does its own lookup instead of calling GetSpriteAndFrame, so the frame is truncated and a
    // negative one is not replaced by image_index: -1 reaches DrawPos as -1.
    int32_t index = Arg_Trunc(args, 0);
    CSprite* s = Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
    if (!s)
    {
        Code_Error_ShowRuntime("Trying to draw non-existing sprite.", false);
        return;
    }
    // The colour has all 32 bits set, unlike the 24-bit kWhite used elsewhere. The alpha is passed
    // separately, from argument 10.
    s->DrawPos(Arg_Trunc(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
               Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8), Arg_Float(args, 9), 0xFFFFFFFFu,
               Arg_Float(args, 10));
}

// ---- backgrounds ----

void F_DrawBackground(FUNCTION_ARGS)
{
    // Backgrounds have no frame argument, so their positions start at argument 1, one lower than
    // in the sprite versions.
    if (CBackground* b = DrawnBackground(args))
        b->Draw(Arg_Float(args, 1), Arg_Float(args, 2));
}

void F_DrawBackgroundExt(FUNCTION_ARGS)
{
    if (CBackground* b = DrawnBackground(args))
        b->DrawExt(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                   Graphic_ArgColour(args, 6), Arg_Float(args, 7));
}

void F_DrawBackgroundPart(FUNCTION_ARGS)
{
    if (CBackground* b = DrawnBackground(args))
        b->DrawPart(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                    Arg_Float(args, 6), 1, 1, kWhite, GR_GetAlpha());
}

void F_DrawBackgroundPartExt(FUNCTION_ARGS)
{
    if (CBackground* b = DrawnBackground(args))
        b->DrawPart(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                    Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8), Graphic_ArgColour(args, 9),
                    Arg_Float(args, 10));
}

void F_DrawBackgroundGeneral(FUNCTION_ARGS)
{
    // The colours sit at 10 to 13 and the alpha at 14, each one lower than in the sprite version.
    if (CBackground* b = DrawnBackground(args))
        b->DrawGeneral(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                       Arg_Float(args, 5), Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8),
                       Arg_Float(args, 9), Graphic_ArgColour(args, 10), Graphic_ArgColour(args, 11),
                       Graphic_ArgColour(args, 12), Graphic_ArgColour(args, 13), Arg_Float(args, 14));
}

void F_DrawBackgroundStretched(FUNCTION_ARGS)
{
    if (CBackground* b = DrawnBackground(args))
        b->DrawStretched(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), kWhite,
                         GR_GetAlpha());
}

void F_DrawBackgroundStretchedExt(FUNCTION_ARGS)
{
    if (CBackground* b = DrawnBackground(args))
        b->DrawStretched(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                         Graphic_ArgColour(args, 5), Arg_Float(args, 6));
}

void F_DrawBackgroundTiled(FUNCTION_ARGS)
{
    if (CBackground* b = DrawnBackground(args))
        b->DrawTiled(Arg_Float(args, 1), Arg_Float(args, 2), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(), kWhite,
                     GR_GetAlpha());
}

void F_DrawBackgroundTiledExt(FUNCTION_ARGS)
{
    if (CBackground* b = DrawnBackground(args))
        b->DrawTiled(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), true, true, 0, 0,
                     RoomWidth(), RoomHeight(), Graphic_ArgColour(args, 5), Arg_Float(args, 6));
}

// ---- textures ----

void F_SpriteGetTexture(FUNCTION_ARGS)
{
    bool found = false;
    int64_t t = SpriteTexture(self, args, &found);
    // After a missing sprite the error is already out and result is left untouched, so the -1 from
    // the helper does not reach the script.
    if (found)
        Result_Real(result, static_cast<double>(t));
}

void F_BackgroundGetTexture(FUNCTION_ARGS)
{
    bool found = false;
    int64_t t = BackgroundTexture(args, &found);
    if (found)
        Result_Real(result, static_cast<double>(t));
}

void F_FontGetTexture(FUNCTION_ARGS)
{
    bool found = false;
    int64_t t = FontTexture(args, &found);
    if (found)
        Result_Real(result, static_cast<double>(t));
}

void F_SpriteGetUVs(FUNCTION_ARGS)
{
    bool found = false;
    int64_t t = SpriteTexture(self, args, &found);
    // Goes through the same lookup as sprite_get_texture, so the frame rules and the error text
    // are the same.
    if (found)
        Graphic_TextureUVs(result, t);
}

void F_BackgroundGetUVs(FUNCTION_ARGS)
{
    bool found = false;
    int64_t t = BackgroundTexture(args, &found);
    if (found)
        Graphic_TextureUVs(result, t);
}

void F_FontGetUVs(FUNCTION_ARGS)
{
    bool found = false;
    int64_t t = FontTexture(args, &found);
    if (found)
        Graphic_TextureUVs(result, t);
}

void F_TextureExists(FUNCTION_ARGS)
{
    Result_Real(result, Texture_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_TextureGetWidth(FUNCTION_ARGS)
{
    Result_Real(result, Texture_GetWidth(Arg_Round(args, 0)));
}

void F_TextureGetHeight(FUNCTION_ARGS)
{
    Result_Real(result, Texture_GetHeight(Arg_Round(args, 0)));
}

void F_TextureSetInterpolation(FUNCTION_ARGS)
{
    GR_SetInterpolation(Graphic_ArgFlag(args, 0));
}

void F_TextureSetInterpolationExt(FUNCTION_ARGS)
{
    // The Ext forms take a number ahead of the flag, which moves the flag to argument 1.
    GR_SetInterpolationExt(Arg_Round(args, 0), Graphic_ArgFlag(args, 1));
}

void F_TextureSetBlending(FUNCTION_ARGS)
{
    GR_SetTextureBlending(Graphic_ArgFlag(args, 0));
}

void F_TextureSetRepeat(FUNCTION_ARGS)
{
    GR_SetRepeat(Graphic_ArgFlag(args, 0));
}

void F_TextureSetRepeatExt(FUNCTION_ARGS)
{
    GR_SetRepeatExt(Arg_Round(args, 0), Graphic_ArgFlag(args, 1));
}

void F_TexturePreload(FUNCTION_ARGS)
{
    Texture_Preload(Arg_Round(args, 0));
}

void F_TextureSetPriority(FUNCTION_ARGS)
{
    Texture_SetPriority(Arg_Round(args, 0), Arg_Round(args, 1));
}
