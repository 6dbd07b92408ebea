// Background and font built-ins: queries, run-time backgrounds from files,
// URLs, colours, gradients, the screen and surfaces, PNG saves, and fonts
// from typefaces and sprites.
#include <cstdio>

#include "builtins/Function_Args.h"
#include "builtins/Function_ResourceBodies.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/Memory_Bound.h"
#include "graphics/Background/Background.h"
#include "graphics/Font/Font.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Sprite/Sprite.h"

namespace
{
// The existence test comes before the table read, so an index that names no background gives
// nullptr instead of reaching Background_Data. Callers turn that null into -1 through
// Resource_Query or into a runtime error through Resource_Check.
CBackground* ArgBackground(const SValue* args, int32_t i)
{
    int32_t index = Arg_Round(args, i);
    return Background_Exists(index) ? Background_Data(index) : nullptr;
}


// The font counterpart of ArgBackground, with the same null answer for a missing index.
CFontTQ* ArgFont(const SValue* args, int32_t i)
{
    int32_t index = Arg_Round(args, i);
    return Font_Exists(index) ? Font_Data(index) : nullptr;
}


// The new background's index at once; its picture when the capture gave one.
void CreateFromCapture(SValue* result, TBitmap* image, bool removeBack, bool smooth)
{
    // The slot is added before the image is looked at, so a failed capture still hands the script
    // a valid index, only with no picture behind it.
    int32_t index = Background_AddEmpty();
    Result_Real(result, index);
    if (!image)
        return;
    // The last argument is the negation of removeBack, so exactly one of the second and fifth
    // arguments is true.
    Background_Data(index)->CreateFromBitmap(image, removeBack, smooth, false, !removeBack);
    // The capture gives the bitmap to this helper, which frees it once the background has been
    // built from it. Callers must not touch the image afterwards.
    delete image;
}

// The font replace built-ins' two checks; true when both pass.
bool CanReplaceFromSprite(const SValue* args)
{
    // The font is tested first and a failure returns at once, so a call with both a bad font and a
    // bad sprite reports only the font.
    if (!Resource_Check(ArgFont(args, 0), "Trying to replace non-existing font."))
        return false;
    if (!Resource_Check(Sprite_Exists(Arg_Round(args, 1)), "Trying to replace font from non-existing sprite."))
        return false;
    return true;
}
}  // namespace

// ---- background queries ----

void F_BackgroundName(FUNCTION_ARGS)
{
    // The index goes on without an existence test here, so the answer for a missing background is
    // the one Background_Name gives.
    Result_String(result, Background_Name(Arg_Round(args, 0)));
}

void F_BackgroundExists(FUNCTION_ARGS)
{
    // A missing background answers 0 here, not the -1 that the property queries below use.
    Result_Real(result, Background_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_BackgroundGetWidth(FUNCTION_ARGS)
{
    Resource_Query(result, ArgBackground(args, 0), [](const CBackground* b) { return b->GetWidth(); });
}

void F_BackgroundGetHeight(FUNCTION_ARGS)
{
    Resource_Query(result, ArgBackground(args, 0), [](const CBackground* b) { return b->GetHeight(); });
}

void F_BackgroundGetTransparent(FUNCTION_ARGS)
{
    // Flags have three possible answers: 1 for set, 0 for clear and -1 for a missing background. A
    // caller that tests only for non-zero would take the missing one as set.
    Resource_Query(result, ArgBackground(args, 0), [](const CBackground* b) { return b->GetTransparent() ? 1 : 0; });
}

void F_BackgroundGetSmooth(FUNCTION_ARGS)
{
    Resource_Query(result, ArgBackground(args, 0), [](const CBackground* b) { return b->GetSmooth() ? 1 : 0; });
}

void F_BackgroundGetPreload(FUNCTION_ARGS)
{
    Resource_Query(result, ArgBackground(args, 0), [](const CBackground* b) { return b->GetPreload() ? 1 : 0; });
}

// ---- backgrounds made and changed at run time ----

void F_BackgroundSetAlphaFromBackground(FUNCTION_ARGS)
{
    CBackground* target = ArgBackground(args, 0);
    const CBackground* source = ArgBackground(args, 1);
    // Both backgrounds must exist. If either is missing the call does nothing, and no error is
    // reported.
    if (target && source)
        target->SetAlphaFromBackground(source);
}

namespace
{
// A made image of that size is within the memory bound; reported when not.
bool ImageFits(const char* builtin, int32_t width, int32_t height)
{
    // The width becomes a double before the multiplication, so the product cannot overflow 32
    // bits. For example, 65536 by 65536 gives 4294967296, which an int32_t could not hold.
    if (Memory_RequestFits(static_cast<double>(width) * height, 4))
        return true;
    // The longest text made here, for background_create_gradient, takes 43 characters and a
    // terminator. A longer name would be cut to fit the buffer, not written past it.
    char text[96];
    std::snprintf(text, sizeof text, "%s: image too large", builtin);
    Code_Error_ShowRuntime(text, false);
    return false;
}
}  // namespace

void F_BackgroundCreateColor(FUNCTION_ARGS)
{
    // The failure answer is set first, so the early return below leaves -1 for the script. Success
    // overwrites it with the index.
    Result_Real(result, -1);
    if (!ImageFits("background_create_color", Arg_Round(args, 0), Arg_Round(args, 1)))
        return;
    // The size is checked before a slot is added, so a refused image leaves no empty background
    // behind in the table.
    int32_t index = Background_AddEmpty();
    Result_Real(result, index);
    // The cast keeps the bits of a negative colour argument, so -1 arrives as 4294967295.
    Background_Data(index)->CreateColour(Arg_Round(args, 0), Arg_Round(args, 1),
                                         static_cast<uint32_t>(Arg_Round(args, 2)), true);
}

void F_BackgroundCreateGradient(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!ImageFits("background_create_gradient", Arg_Round(args, 0), Arg_Round(args, 1)))
        return;
    // Same order as for the plain colour: check the size, add the slot, publish the index, then
    // draw.
    int32_t index = Background_AddEmpty();
    Result_Real(result, index);
    // Arguments 2 and 3 are both colours and argument 4 is a plain integer, handed on without a
    // range check here.
    Background_Data(index)->CreateGradient(Arg_Round(args, 0), Arg_Round(args, 1),
                                           static_cast<uint32_t>(Arg_Round(args, 2)),
                                           static_cast<uint32_t>(Arg_Round(args, 3)), Arg_Round(args, 4), true);
}

void F_BackgroundCreateFromScreen(FUNCTION_ARGS)
{
    TBitmap* image = Resource_CaptureScreen(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2),
                                            Arg_Round(args, 3));
    // These two flags are read strictly, so 0.5 counts as false and 0.6 as true. The helper takes
    // over the image, which may be null.
    CreateFromCapture(result, image, Arg_Strict(args, 4), Arg_Strict(args, 5));
}

void F_BackgroundCreateFromSurface(FUNCTION_ARGS)
{
    // The surface comes first, which moves the rectangle to arguments 1 to 4 and the flags to 5
    // and 6, one place later than in the screen version.
    TBitmap* image = Resource_CaptureSurface(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2),
                                             Arg_Round(args, 3), Arg_Round(args, 4));
    CreateFromCapture(result, image, Arg_Strict(args, 5), Arg_Strict(args, 6));
}

void F_BackgroundAdd(FUNCTION_ARGS)
{
    // Whatever Background_Add returns goes straight to the script, with no check of the file name
    // here. The flags use Arg_Bool, not the strict test of the captures.
    Result_Real(result, Background_Add(Arg_Text(args, argc, 0), Arg_Bool(args, 1), Arg_Bool(args, 2), true));
}

void F_BackgroundReplace(FUNCTION_ARGS)
{
    // On failure the error is reported and the function returns before any result is written. The
    // delete and duplicate built-ins below do the same.
    if (!Resource_Check(ArgBackground(args, 0), "Trying to replace non-existing background."))
        return;
    bool ok = Background_Replace(Arg_Round(args, 0), Arg_Text(args, argc, 1), Arg_Bool(args, 2), Arg_Bool(args, 3),
                                 true);
    Result_Real(result, ok ? 1.0 : 0.0);
}

void F_BackgroundDelete(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgBackground(args, 0), "Trying to delete non-existing background."))
        return;
    Result_Real(result, Background_Delete(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_BackgroundDuplicate(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgBackground(args, 0), "Trying to duplicate non-existing background."))
        return;
    Result_Real(result, Background_Duplicate(Arg_Round(args, 0)));
}

void F_BackgroundAssign(FUNCTION_ARGS)
{
    // There is no test of the indexes beforehand: a false return from Background_Assign is what
    // triggers the error. Success writes no result.
    if (!Background_Assign(Arg_Round(args, 0), Arg_Round(args, 1)))
        Code_Error_ShowRuntime("Error assigning a background.", false);
}

void F_BackgroundSave(FUNCTION_ARGS)
{
    const CBackground* b = ArgBackground(args, 0);
    if (!Resource_Check(b, "Trying to save non-existing background bitmap."))
        return;
    const char* name = Arg_Text(args, argc, 1);
    // Looks at the first character, which is the terminator when the name is empty.
    if (!Resource_Check(*name, "Trying to save background bitmap to empty image file name."))
        return;
    // Null covers two cases: the background holds no bitmap, as after a failed capture, or the
    // conversion produced nothing.
    TBitmap* copy = b->GetBitmap() ? b->GetBitmap()->ToTBitmap() : nullptr;
    if (!copy)
    {
        // Unlike the two checks above, missing picture data is only noted on the console and is
        // not raised as a runtime error.
        DebugConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // The picture's own size: a background larger than the texture limit
    // holds a smaller picture.
    Resource_SavePNG(name, copy);
    // ToTBitmap made this copy for the caller and Resource_SavePNG does not take it over, so it is
    // freed here, after the write.
    delete copy;
}

// ---- fonts ----

void F_FontName(FUNCTION_ARGS)
{
    Result_String(result, Font_Name(Arg_Round(args, 0)));
}

void F_FontExists(FUNCTION_ARGS)
{
    Result_Real(result, Font_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_FontGetFontname(FUNCTION_ARGS)
{
    const CFontTQ* f = ArgFont(args, 0);
    // The answer is text, so the -1 of Resource_Query does not fit. The null test keeps
    // GetFontName from being called on a missing font.
    Result_String(result, f ? f->GetFontName() : "");
}

void F_FontGetSize(FUNCTION_ARGS)
{
    Resource_Query(result, ArgFont(args, 0), [](const CFontTQ* f) { return f->GetSize(); });
}

void F_FontGetBold(FUNCTION_ARGS)
{
    Resource_Query(result, ArgFont(args, 0), [](const CFontTQ* f) { return f->GetBold() ? 1 : 0; });
}

void F_FontGetItalic(FUNCTION_ARGS)
{
    Resource_Query(result, ArgFont(args, 0), [](const CFontTQ* f) { return f->GetItalic() ? 1 : 0; });
}

void F_FontGetFirst(FUNCTION_ARGS)
{
    Resource_Query(result, ArgFont(args, 0), [](const CFontTQ* f) { return f->GetFirst(); });
}

void F_FontGetLast(FUNCTION_ARGS)
{
    Resource_Query(result, ArgFont(args, 0), [](const CFontTQ* f) { return f->GetLast(); });
}

void F_FontAdd(FUNCTION_ARGS)
{
    // No font has to exist beforehand, so there is nothing to check, and the result is what
    // Font_Add returns.
    Result_Real(result, Font_Add(Arg_Text(args, argc, 0), Arg_Round(args, 1), Arg_Bool(args, 2), Arg_Bool(args, 3),
                                 Arg_Round(args, 4), Arg_Round(args, 5)));
}

void F_FontReplace(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgFont(args, 0), "Trying to replace non-existing font."))
        return;
    // After the font index, the arguments follow the order of F_FontAdd, each one place later: the
    // typeface name is argument 1 here and 0 there.
    bool ok = Font_Replace(Arg_Round(args, 0), Arg_Text(args, argc, 1), Arg_Round(args, 2), Arg_Bool(args, 3),
                           Arg_Bool(args, 4), Arg_Round(args, 5), Arg_Round(args, 6));
    Result_Real(result, ok ? 1.0 : 0.0);
}

void F_FontAddSprite(FUNCTION_ARGS)
{
    // The sprite is tested before Font_AddSprite runs, so a missing sprite never gets as far as
    // adding a font.
    if (!Resource_Check(Sprite_Exists(Arg_Round(args, 0)), "Trying to create font from non-existing sprite."))
        return;
    Result_Real(result, Font_AddSprite(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Bool(args, 2), Arg_Round(args, 3)));
}

void F_FontAddSpriteExt(FUNCTION_ARGS)
{
    if (!Resource_Check(Sprite_Exists(Arg_Round(args, 0)), "Trying to create font from non-existing sprite."))
        return;
    // Argument 1 is text here, where F_FontAddSprite takes a rounded number in the same place. The
    // other arguments match.
    Result_Real(result, Font_AddSpriteExt(Arg_Round(args, 0), Arg_Text(args, argc, 1), Arg_Bool(args, 2),
                                          Arg_Round(args, 3)));
}

void F_FontReplaceSprite(FUNCTION_ARGS)
{
    if (!CanReplaceFromSprite(args))
        return;
    // Argument 0 is the font and argument 1 the sprite, both already proved to exist by
    // CanReplaceFromSprite. Swapping them would make those checks test the wrong tables.
    bool ok = Font_ReplaceSprite(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2), Arg_Bool(args, 3),
                                 Arg_Round(args, 4));
    Result_Real(result, ok ? 1.0 : 0.0);
}

void F_FontReplaceSpriteExt(FUNCTION_ARGS)
{
    if (!CanReplaceFromSprite(args))
        return;
    bool ok = Font_ReplaceSpriteExt(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Text(args, argc, 2), Arg_Bool(args, 3),
                                    Arg_Round(args, 4));
    Result_Real(result, ok ? 1.0 : 0.0);
}

void F_FontDelete(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgFont(args, 0), "Trying to delete non-existing font."))
        return;
    // The result is 1 or 0 as Font_Delete reports it. A missing font has already left with an
    // error and no result.
    Result_Real(result, Font_Delete(Arg_Round(args, 0)) ? 1.0 : 0.0);
}
