// Sprite built-ins: queries, run-time sprites from files, URLs, the screen
// and surfaces, masks and bounding boxes, and PNG saves into the save area.
#include <algorithm>
#include <cstdint>

#include "builtins/Function_Args.h"
#include "builtins/Function_ResourceBodies.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/Memory_Bound.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"

namespace
{
// Gives null for an index that has no sprite. The setters skip silently on null, while the
// built-ins that must report it pass the pointer through Resource_Check.
CSprite* ArgSprite(const SValue* args, int32_t i)
{
    int32_t index = Arg_Round(args, i);
    return Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
}


// Instances showing the sprite recompute their bounding box when they next need it.
void InvalidateSpriteInstances(int32_t sprite)
{
    // Deactivated instances are marked too, since otherwise one that is activated later would
    // still carry a box worked out from the old sprite. Either list may be null, which counts as
    // empty.
    for (InstanceList* list : {Instance_ActiveList(), Instance_DeactivatedList()})
        for (CInstance* i = list ? list->first : nullptr; i; i = i->m_pNext)
            if (i->sprite_index == sprite)
                i->bbox_dirty = true;
}

// A sprite setter: nothing when the sprite is missing.
template <typename Change>
void SpriteChange(const SValue* args, Change change)
{
    if (CSprite* s = ArgSprite(args, 0))
    {
        // The change comes before the marking, so a box recomputed afterwards is based on the
        // sprite's new values.
        change(s);
        InvalidateSpriteInstances(Arg_Round(args, 0));
    }
}

// Intersects (x, y, w, h) with the area and holds it to the texture limit.
bool ClipRect(int32_t areaWidth, int32_t areaHeight, int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    // The edges are worked out in 64 bits because x + w can pass the 32-bit range. With x = -10, w
    // = 50 and an area 320 wide, left is 0 and right is 40, so the result is x = 0 and w = 40: the
    // part outside is cut off, not shifted in.
    int64_t left = std::max<int64_t>(*x, 0), top = std::max<int64_t>(*y, 0);
    int64_t right = std::min<int64_t>(static_cast<int64_t>(*x) + *w, areaWidth);
    int64_t bottom = std::min<int64_t>(static_cast<int64_t>(*y) + *h, areaHeight);
    // An oversized rectangle keeps its left and top edges and loses the excess on the right and at
    // the bottom.
    right = std::min<int64_t>(right, left + IMAGE_MAX_EDGE);
    bottom = std::min<int64_t>(bottom, top + IMAGE_MAX_EDGE);
    // This catches a rectangle wholly outside the area as well as a zero or negative width or
    // height. The caller's values are not changed in that case.
    if (right <= left || bottom <= top)
        return false;
    *x = static_cast<int32_t>(left);
    *y = static_cast<int32_t>(top);
    *w = static_cast<int32_t>(right - left);
    *h = static_cast<int32_t>(bottom - top);
    return true;
}

// Makes a new sprite from a captured image and takes ownership of that image. The sprite is added
// before the image is tested, so a failed capture still answers with the index of an empty sprite.
void CreateFromCapture(SValue* result, TBitmap* image, bool removeBack, bool smooth, bool preload, int32_t xOrigin,
                       int32_t yOrigin)
{
    int32_t index = Sprite_AddEmpty();
    Result_Real(result, index);
    if (!image)
        return;
    // The last argument is the opposite of removeBack, as in the load options built by F_SpriteAdd
    // and F_SpriteReplace. The image is deleted straight afterwards, so the sprite must not go on
    // using it.
    Sprite_Data(index)->CreateFromBitmap(image, true, removeBack, smooth, preload, xOrigin, yOrigin, !removeBack);
    delete image;
}

// Also takes ownership of the image. A failed capture arrives as null and leaves the sprite's
// frames as they were.
void AddFrameFromCapture(CSprite* s, TBitmap* image, bool removeBack, bool smooth)
{
    if (!image)
        return;
    s->AddFrameFromBitmap(image, removeBack, smooth, !removeBack);
    delete image;
}

// The save checks both sprite saves share; the file name when they pass.
const char* SaveName(const SValue* args, int32_t argc, int32_t nameArg)
{
    // The sprite is checked before the name, so when both are wrong only the sprite's message is
    // shown. A name returned from here therefore also tells the caller that argument 0 is an
    // existing sprite.
    if (!Resource_Check(ArgSprite(args, 0), "Trying to save non-existing sprite bitmap."))
        return nullptr;
    const char* name = Arg_Text(args, argc, nameArg);
    if (!Resource_Check(*name, "Trying to save sprite bitmap to empty image file name."))
        return nullptr;
    return name;
}

// Past this many bytes a strip is not made.
constexpr int64_t kMaxStripBytes = int64_t{1} << 30;
}  // namespace

// Returns a new bitmap that the caller must delete, or null when nothing of the rectangle is on
// the screen or the request is too large. The bitmap can be smaller than asked for, because
// ClipRect cuts the parameters in place.
TBitmap* Resource_CaptureScreen(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The clipping must come first, so that the memory check measures the pixels that will really
    // be copied, at 4 bytes each. The product is taken as a double so that it cannot overflow an
    // int.
    if (!ClipRect(GR_GetScreenWidth(), GR_GetScreenHeight(), &x, &y, &width, &height) ||
        !Memory_RequestFits(static_cast<double>(width) * height, 4))
        return nullptr;
    return GR_D3D_ScreenToBitmap(x, y, width, height);
}

TBitmap* Resource_CaptureSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The surface must be known to exist before its width and height are asked for; the
    // short-circuit keeps that order. The rest follows Resource_CaptureScreen, including who owns
    // the bitmap.
    if (!Surface_Exists(surface) ||
        !ClipRect(Surface_GetWidth(surface), Surface_GetHeight(surface), &x, &y, &width, &height) ||
        !Memory_RequestFits(static_cast<double>(width) * height, 4))
        return nullptr;
    return Surface_ToBitmap(surface, x, y, width, height);
}

// Writes the bitmap as a PNG and tells whether that worked. The bitmap stays the caller's to
// delete, and a null one is simply a failure.
bool Resource_SavePNG(const char* name, TBitmap* bitmap)
{
    if (!bitmap)
        return false;
    int32_t stride = 0;
    uint8_t* pixels = bitmap->Lock(0, nullptr, &stride);
    // write_png_file is given no stride, so the rows must lie directly one after another. A bitmap
    // 10 pixels wide must have a stride of exactly 40; any other stride is refused, since the rows
    // would be read from the wrong places.
    bool ok = pixels && stride == bitmap->GetWidth() * 4 &&
              write_png_file(name, pixels, bitmap->GetWidth(), bitmap->GetHeight());
    bitmap->Unlock(pixels);
    return ok;
}

// Shows the message when the check fails and hands the condition back, so a built-in can test and
// leave in one statement. It does not end the built-in by itself: the caller has to return.
bool Resource_Check(bool ok, const char* message)
{
    if (!ok)
        Code_Error_ShowRuntime(message, false);
    return ok;
}

void Resource_Unsupported(SValue* result)
{
    Result_Real(result, -1.0);
    DebugConsole->Output("unsupported function");
}

// ---- queries ----

void F_SpriteName(FUNCTION_ARGS)
{
    Result_String(result, Sprite_Name(Arg_Round(args, 0)));
}

void F_SpriteExists(FUNCTION_ARGS)
{
    Result_Real(result, Sprite_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_SpriteGetNumber(FUNCTION_ARGS)
{
    // ArgSprite may give null here, and it is passed on as it is: the getters leave the missing
    // sprite to Resource_Query and supply only the field to read.
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_FrameCount; });
}

void F_SpriteGetWidth(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_Width; });
}

void F_SpriteGetHeight(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_Height; });
}

void F_SpriteGetTransparent(FUNCTION_ARGS)
{
    // The flags are turned into 1 or 0, because the query answers with a number.
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_Transparent ? 1 : 0; });
}

void F_SpriteGetSmooth(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_Smooth ? 1 : 0; });
}

void F_SpriteGetPreload(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_Preload ? 1 : 0; });
}

void F_SpriteGetPrecise(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_Precise ? 1 : 0; });
}

void F_SpriteGetXoffset(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_XOrigin; });
}

void F_SpriteGetYoffset(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_YOrigin; });
}

void F_SpriteGetBboxMode(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_BBoxMode; });
}

void F_SpriteGetBboxLeft(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_BBoxLeft; });
}

void F_SpriteGetBboxRight(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_BBoxRight; });
}

void F_SpriteGetBboxTop(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_BBoxTop; });
}

void F_SpriteGetBboxBottom(FUNCTION_ARGS)
{
    Resource_Query(result, ArgSprite(args, 0), [](const CSprite* s) { return s->m_BBoxBottom; });
}

// ---- masks, origins and bounding boxes ----

void F_SpriteCollisionMask(FUNCTION_ARGS)
{
    CSprite* s = ArgSprite(args, 0);
    if (!Resource_Check(s, "sprite_collision_mask: the sprite does not exist."))
        return;
    s->m_Precise = true;
    // The box is filled by position from arguments 3 to 6, so their order must match the order of
    // the fields in SBitmapRect.
    SBitmapRect box{Arg_Round(args, 3), Arg_Round(args, 4), Arg_Round(args, 5), Arg_Round(args, 6)};
    s->SetCollisionMask(Arg_Strict(args, 1), Arg_Round(args, 2), box, Arg_Round(args, 7), Arg_Round(args, 8));
}

// Accepts the call and does nothing, so scripts that use it run on unchanged.
void F_SpriteSetCacheSize(FUNCTION_ARGS) {}

void F_SpriteSetOffset(FUNCTION_ARGS)
{
    SpriteChange(args, [args](CSprite* s) {
        // The origin is set through SpriteChange because an instance's bounding box depends on
        // where the origin lies, so the instances showing the sprite have to work theirs out
        // again.
        s->m_XOrigin = Arg_Round(args, 1);
        s->m_YOrigin = Arg_Round(args, 2);
    });
}

void F_SpriteSetBboxMode(FUNCTION_ARGS)
{
    SpriteChange(args, [args](CSprite* s) { s->SetBBoxMode(Arg_Round(args, 1)); });
}

void F_SpriteSetBbox(FUNCTION_ARGS)
{
    SpriteChange(args, [args](CSprite* s) {
        s->SetBBox(Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4));
    });
}

void F_SpriteSetPrecise(FUNCTION_ARGS)
{
    SpriteChange(args, [args](CSprite* s) { s->SetPrecise(Arg_Bool(args, 1)); });
}

void F_SpriteSetAlphaFromSprite(FUNCTION_ARGS)
{
    CSprite* target = ArgSprite(args, 0);
    const CSprite* source = ArgSprite(args, 1);
    // Nothing happens unless both sprites exist, and no error is shown.
    if (target && source)
        target->SetAlphaFromSprite(source);
}

// ---- sprites made at run time ----

void F_SpriteAdd(FUNCTION_ARGS)
{
    bool removeBack = Arg_Bool(args, 2);
    // The options are filled by position, so this list must follow the order of the fields in
    // SSpriteLoadOptions. Argument 1 comes first, and the two origin values come from arguments 4
    // and 5.
    SSpriteLoadOptions o{Arg_Round(args, 1), false, removeBack, Arg_Strict(args, 3), false,
                         Arg_Round(args, 4),  Arg_Round(args, 5), !removeBack};
    Result_Real(result, Sprite_Add(Arg_Text(args, argc, 0), o));
}

void F_SpriteReplace(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgSprite(args, 0), "Trying to replace non-existing sprite."))
        return;
    // Argument 1 must be text and arguments 0 and 2 to 6 must be numbers. Each pass keeps an
    // earlier failure, so one wrong kind is enough to refuse the call, and this happens before
    // Sprite_Replace can touch the sprite.
    bool kinds = Arg_IsReal(args, argc, 0) && Arg_IsString(args, argc, 1);
    for (int32_t i = 2; i < 7; ++i)
        kinds = kinds && Arg_IsReal(args, argc, i);
    if (!Resource_Check(kinds, "sprite_replace: illegal argument type"))
        return;
    bool removeBack = Arg_Strict(args, 3);
    SSpriteLoadOptions o{Arg_Round(args, 2), true, removeBack, Arg_Strict(args, 4), true,
                         Arg_Round(args, 5), Arg_Round(args, 6), !removeBack};
    Result_Real(result, Sprite_Replace(Arg_Round(args, 0), Arg_Text(args, argc, 1), o) ? 1.0 : 0.0);
}

void F_SpriteCreateFromScreen(FUNCTION_ARGS)
{
    TBitmap* image = Resource_CaptureScreen(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2),
                                            Arg_Round(args, 3));
    // Passes true for preload, where the surface version below passes false; neither lets the
    // script choose.
    CreateFromCapture(result, image, Arg_Strict(args, 4), Arg_Strict(args, 5), true, Arg_Round(args, 6),
                      Arg_Round(args, 7));
}

void F_SpriteCreateFromSurface(FUNCTION_ARGS)
{
    TBitmap* image = Resource_CaptureSurface(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2),
                                             Arg_Round(args, 3), Arg_Round(args, 4));
    CreateFromCapture(result, image, Arg_Strict(args, 5), Arg_Strict(args, 6), false, Arg_Round(args, 7),
                      Arg_Round(args, 8));
}

void F_SpriteAddFromScreen(FUNCTION_ARGS)
{
    CSprite* s = ArgSprite(args, 0);
    // Tested before the capture, so that a missing sprite costs no screen copy and leaves no
    // bitmap to delete.
    if (!Resource_Check(s, "Trying to add to non-existing sprite."))
        return;
    TBitmap* image = Resource_CaptureScreen(Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3),
                                            Arg_Round(args, 4));
    AddFrameFromCapture(s, image, Arg_Strict(args, 5), Arg_Strict(args, 6));
}

void F_SpriteAddFromSurface(FUNCTION_ARGS)
{
    CSprite* s = ArgSprite(args, 0);
    if (!Resource_Check(s, "Trying to add to non-existing sprite."))
        return;
    TBitmap* image = Resource_CaptureSurface(Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3),
                                             Arg_Round(args, 4), Arg_Round(args, 5));
    AddFrameFromCapture(s, image, Arg_Strict(args, 6), Arg_Strict(args, 7));
}

void F_SpriteAddSprite(FUNCTION_ARGS)
{
    Resource_Unsupported(result);
}

void F_SpriteDelete(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgSprite(args, 0), "Trying to delete non-existing sprite."))
        return;
    Result_Real(result, Sprite_Delete(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_SpriteDuplicate(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgSprite(args, 0), "Trying to duplicate non-existing sprite."))
        return;
    Result_Real(result, Sprite_Duplicate(Arg_Round(args, 0)));
}

void F_SpriteAssign(FUNCTION_ARGS)
{
    // There is no check beforehand: any failure that Sprite_Assign returns is shown with this one
    // message.
    if (!Sprite_Assign(Arg_Round(args, 0), Arg_Round(args, 1)))
        Code_Error_ShowRuntime("Error assigning a sprite.", false);
}

void F_SpriteMerge(FUNCTION_ARGS)
{
    // The target is checked first, so when both sprites are missing only its message appears. The
    // source is read through a const pointer; the frames go into the target.
    CSprite* target = ArgSprite(args, 0);
    if (!Resource_Check(target, "Trying to merge to non-existing sprite."))
        return;
    const CSprite* source = ArgSprite(args, 1);
    if (!Resource_Check(source, "Trying to merge from non-existing sprite."))
        return;
    target->Merge(source);
}

// ---- PNG saves ----

void F_SpriteSave(FUNCTION_ARGS)
{
    const char* name = SaveName(args, argc, 2);
    if (!name)
        return;
    // SaveName has already found this sprite, so the pointer is not null. The frame bitmap belongs
    // to this function, which deletes it after the save.
    TBitmap* frame = ArgSprite(args, 0)->GetFrameBitmap(Arg_Round(args, 1));
    if (!frame)
    {
        DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The copy's own size: a frame never reads past its own pixels.
    Resource_SavePNG(name, frame);
    delete frame;
}

void F_SpriteSaveStrip(FUNCTION_ARGS)
{
    // The name is argument 1 here, not 2 as in F_SpriteSave, because a strip takes no frame
    // number.
    const char* name = SaveName(args, argc, 1);
    if (!name)
        return;
    const CSprite* s = ArgSprite(args, 0);
    const int32_t count = s->m_FrameCount, w = s->m_Width, h = s->m_Height;
    if (count < 1)
        return;
    // The cast on the first factor makes the whole product 64-bit. Sixteen frames of 4096 by 4096
    // come to exactly 1 << 30 bytes and pass, while seventeen are refused. The limit also keeps w
    // * count below within an int.
    if (static_cast<int64_t>(w) * count * h * 4 > kMaxStripBytes)
    {
        DebugConsole->Output("sprite_save_strip() failed - strip too large\n");
        return;
    }
    // Filled with 0, so the part of a cell that a smaller frame does not cover stays empty.
    CBitmap32* strip = CBitmap32::CBitmap32_Filled(w * count, h, 0);
    uint32_t* to = strip->Pixels();
    const int32_t stripWidth = strip->GetWidth();
    for (int32_t i = 0; i < count; ++i)
    {
        // The bitmap list can be shorter than m_FrameCount; a frame past its end is treated like a
        // missing one.
        const CBitmap32* frame =
            i < static_cast<int32_t>(s->m_Bitmaps.size()) ? s->m_Bitmaps[static_cast<size_t>(i)] : nullptr;
        if (!frame || !frame->IsValid())
        {
            // One missing frame gives up the whole save: nothing is written, and the strip is
            // freed before leaving.
            DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            delete strip;
            return;
        }
        // A frame merged in from a sprite of another size keeps its own
        // size: copy only what lies within both it and its cell.
        const int32_t cw = std::min(frame->GetWidth(), w), ch = std::min(frame->GetHeight(), h);
        const uint32_t* from = frame->Pixels();
        // Source and target step by different widths. With w = 32, four frames and a frame 40
        // wide, row 5 of frame 2 is read from 5 * 40 = 200 and written at 5 * 128 + 2 * 32 = 704,
        // 32 pixels long; the frame's last 8 columns are dropped.
        for (int32_t y = 0; y < ch; ++y)
            std::copy_n(from + static_cast<size_t>(y) * frame->GetWidth(), cw,
                        to + static_cast<size_t>(y) * stripWidth + static_cast<size_t>(i) * w);
    }
    // This is a second bitmap beside the strip, so both have to be deleted below, whether or not
    // the save worked.
    TBitmap* out = strip->ToTBitmap();
    Resource_SavePNG(name, out);
    delete out;
    delete strip;
}
