// Font, alignment, measuring and drawing of texts: adapters over the text
// layout, which splits, measures and draws.
#include "builtins/Builtins.h"
#include "builtins/Function_GraphicBodies.h"
#include "graphics/Text/Graphics_Text.h"

namespace
{
// Size of the stack buffer each caller gives ArgText, and the limit passed to Graphic_ValueToText,
// so the two must stay equal. String arguments bypass the buffer and may be longer.
constexpr size_t kTextBuffer = 1024;

// The text a built-in hands on: a text argument's own text (null for the
// null text, which draws nothing), else the number's text in buffer.
const char* ArgText(const SValue* args, int32_t i, char* buffer)
{
    // The returned pointer belongs either to the argument or to the caller's buffer, so it must
    // not outlive the calling body. That is why the buffer is declared there and not here.
    if (SValue_IsString(&args[i]))
        return args[i].str;
    Graphic_ValueToText(&args[i], kTextBuffer, buffer);
    return buffer;
}
// Measuring takes the null text as the empty one.
const char* MeasuredText(const SValue* args, int32_t i, char* buffer)
{
    // Callers can pass the answer straight to the measuring functions without a null test of their
    // own.
    const char* text = ArgText(args, i, buffer);
    return text ? text : "";
}
}  // namespace

void F_DrawSetFont(FUNCTION_ARGS)
{
    // The script route rounds its argument first; Compiled_DrawSetFont already has an int32_t.
    // Both end in the same Text_SetFont.
    Text_SetFont(Graphic_ArgRoundF(args, 0));
}

void F_DrawSetHAlign(FUNCTION_ARGS)
{
    Text_SetHAlign(Graphic_ArgRoundF(args, 0));
}

void F_DrawSetVAlign(FUNCTION_ARGS)
{
    Text_SetVAlign(Graphic_ArgRoundF(args, 0));
}

void F_StringWidth(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // The two -1 values fill the places that F_StringWidthExt takes from arguments 1 and 2.
    Result_Real(result, Text_StringWidth(MeasuredText(args, 0, buffer), -1, -1));
}

void F_StringHeight(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    Result_Real(result, Text_StringHeight(MeasuredText(args, 0, buffer), -1, -1));
}

void F_StringWidthExt(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // Both extra arguments are rounded to whole numbers, so fractions never reach the layout.
    Result_Real(result, Text_StringWidth(MeasuredText(args, 0, buffer), Graphic_ArgRoundF(args, 1),
                                         Graphic_ArgRoundF(args, 2)));
}

void F_StringHeightExt(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    Result_Real(result, Text_StringHeight(MeasuredText(args, 0, buffer), Graphic_ArgRoundF(args, 1),
                                          Graphic_ArgRoundF(args, 2)));
}

void F_DrawText(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // The text is argument 2, behind the position. It is fetched first because a null text skips
    // the call altogether, while an empty string still goes through to Text_Draw.
    if (const char* text = ArgText(args, 2, buffer))
        Text_Draw(Arg_Float(args, 0), Arg_Float(args, 1), text, -1, -1);
}

void F_DrawTextExt(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // Arguments 3 and 4 take the place of the -1 pair in F_DrawText.
    if (const char* text = ArgText(args, 2, buffer))
        Text_Draw(Arg_Float(args, 0), Arg_Float(args, 1), text, Graphic_ArgRoundF(args, 3), Graphic_ArgRoundF(args, 4));
}

void F_DrawTextTransformed(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // The -1 pair is fixed here, so the three transform values follow the text directly as
    // arguments 3 to 5.
    if (const char* text = ArgText(args, 2, buffer))
        Text_DrawTransformed(Arg_Float(args, 0), Arg_Float(args, 1), text, -1, -1, Arg_Float(args, 3),
                             Arg_Float(args, 4), Arg_Float(args, 5));
}

void F_DrawTextExtTransformed(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // With the pair supplied as arguments 3 and 4, the transform values move up to 5 to 7.
    if (const char* text = ArgText(args, 2, buffer))
        Text_DrawTransformed(Arg_Float(args, 0), Arg_Float(args, 1), text, Graphic_ArgRoundF(args, 3),
                             Graphic_ArgRoundF(args, 4), Arg_Float(args, 5), Arg_Float(args, 6), Arg_Float(args, 7));
}

void F_DrawTextColour(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // Four colours come from arguments 3 to 6 and the closing float from 7. They go through
    // Graphic_ArgColour, not the rounding used for the other whole numbers.
    if (const char* text = ArgText(args, 2, buffer))
        Text_DrawColour(Arg_Float(args, 0), Arg_Float(args, 1), text, -1, -1, Graphic_ArgColour(args, 3),
                        Graphic_ArgColour(args, 4), Graphic_ArgColour(args, 5), Graphic_ArgColour(args, 6),
                        Arg_Float(args, 7));
}

void F_DrawTextTransformedColour(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // Transform values sit at 3 to 5, colours at 6 to 9 and the last float at 10, so eleven
    // arguments are read.
    if (const char* text = ArgText(args, 2, buffer))
        Text_DrawTransformedColour(Arg_Float(args, 0), Arg_Float(args, 1), text, -1, -1, Arg_Float(args, 3),
                                   Arg_Float(args, 4), Arg_Float(args, 5), Graphic_ArgColour(args, 6),
                                   Graphic_ArgColour(args, 7), Graphic_ArgColour(args, 8), Graphic_ArgColour(args, 9),
                                   Arg_Float(args, 10));
}

void F_DrawTextExtColour(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // The pair at 3 and 4 shifts the colours to 5 to 8 and the last float to 9.
    if (const char* text = ArgText(args, 2, buffer))
        Text_DrawColour(Arg_Float(args, 0), Arg_Float(args, 1), text, Graphic_ArgRoundF(args, 3),
                        Graphic_ArgRoundF(args, 4), Graphic_ArgColour(args, 5), Graphic_ArgColour(args, 6),
                        Graphic_ArgColour(args, 7), Graphic_ArgColour(args, 8), Arg_Float(args, 9));
}

void F_DrawTextExtTransformedColour(FUNCTION_ARGS)
{
    char buffer[kTextBuffer];
    // The longest form reads the pair at 3 and 4, the transform at 5 to 7, the colours at 8 to 11
    // and the last float at 12. The body does not look at argc, so it relies on all thirteen
    // arguments being present.
    if (const char* text = ArgText(args, 2, buffer))
        Text_DrawTransformedColour(Arg_Float(args, 0), Arg_Float(args, 1), text, Graphic_ArgRoundF(args, 3),
                                   Graphic_ArgRoundF(args, 4), Arg_Float(args, 5), Arg_Float(args, 6),
                                   Arg_Float(args, 7), Graphic_ArgColour(args, 8), Graphic_ArgColour(args, 9),
                                   Graphic_ArgColour(args, 10), Graphic_ArgColour(args, 11), Arg_Float(args, 12));
}

// ---- direct entries of compiled game code ----

void Compiled_DrawSetFont(int32_t font)
{
    Text_SetFont(font);
}

void Compiled_DrawSetHalign(int32_t align)
{
    Text_SetHAlign(align);
}
