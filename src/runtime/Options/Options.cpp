/*
 * Turns the body of the OPTN chunk into the global options and keeps the user constants in two
 * parallel heap arrays. Option_Load runs in two phases: it checks the size, the constant count and
 * the texts through the view, and only then overwrites fields, copies the display settings to
 * g_DisplayOptions and resizes and refills the arrays. Option_Init returns to the defaults.
 * Initialising, resetting and loading an empty constant list all release the arrays through
 * Option_FreeConstants, which relies on constantCount matching them.
 */
#include "runtime/Options/Options.h"

#include <cstdint>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Run/Run_Flags.h"

TLayerState<SGameOptions> GameOptions(EStateLayer::World, "game options");

namespace
{
// atoi without its undefined overflow: leading blanks, a sign, digits;
// values beyond 32 bits are clamped.
int32_t TextToInt(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    // Digits stop counting once value passes INT32_MAX but are still skipped, so value stays far
    // inside 64 bits. "99999999999" stops growing at 9999999999 and is clamped to 2147483647.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= INT32_MAX)
            value = value * 10 + (*text - '0');
    if (negative)
        value = -value;
    // Clamping follows the negation so that "-2147483648" comes through exactly. Text without
    // digits gives 0.
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// g_DisplayOptions holds copies, so this must run again after any of the four source fields
// changes.
void SetDisplayOptions()
{
    g_DisplayOptions.setResolution = GameOptions.setDisplayMode;
    g_DisplayOptions.colourDepthCode = GameOptions.colourDepthCode;
    g_DisplayOptions.resolutionCode = GameOptions.resolutionCode;
    g_DisplayOptions.frequencyCode = GameOptions.frequencyCode;
}
}  // namespace

void Option_FreeConstants()
{
    for (int32_t i = 0; i < GameOptions.constantCount; ++i)
    {
        MEM_FREE(GameOptions.constantNames[i]);
        MEM_FREE(GameOptions.constantValues[i]);
    }
    MEM_FREE(GameOptions.constantNames);
    MEM_FREE(GameOptions.constantValues);
    // Pointers and count are cleared together: a second call then has no entries to walk, and the
    // next load grows its arrays from null.
    GameOptions.constantNames = nullptr;
    GameOptions.constantValues = nullptr;
    GameOptions.constantCount = 0;
}

void SGameOptions::Reset()
{
    // Must come first, because the assignment of defaults overwrites the only pointers to the
    // arrays.
    Option_FreeConstants();
    *this = SGameOptions{};
}

void Option_Init()
{
    Option_FreeConstants();
    bool newAudio = GameOptions.newAudio;      // kept from before
    bool option136 = GameOptions.option136;    // kept from before
    static_cast<SGameOptions&>(GameOptions) = SGameOptions{};
    GameOptions.newAudio = newAudio;
    GameOptions.option136 = option136;
    if (!g_NoErrorsOnCommandLine)
        g_ShowErrorDialog = true;
    SetDisplayOptions();
}

bool Option_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk OPTN");
    if (size < OPTN_FIXED_SIZE || !view.Contains(body, size))
        return view.Fail("the body holds %u bytes, less than the %u of the options record", size, OPTN_FIXED_SIZE);
    uint32_t count = view.U32(body + 140, "constant count");
    // The size check above keeps the subtraction from wrapping. Each constant takes two 4-byte
    // offsets, so a body of 168 bytes has room for (168 - 144) / 8 = 3. Dividing the space avoids
    // count * 8, which could overflow 32 bits.
    if (count > (size - OPTN_FIXED_SIZE) / 8)
        return view.Fail("constant count %u does not fit in the %u bytes after the record", count,
                         size - OPTN_FIXED_SIZE);
    // Resolve every text before anything changes, so a bad offset leaves the
    // options as they were.
    const char* text104 = view.Text(view.U32(body + 104), "text at 104");
    // The returned texts are ignored here; the calls matter for the failure they leave in the
    // view, tested once after the loop.
    for (uint32_t i = 0; i < count; ++i)
    {
        view.Text(view.U32(body + OPTN_FIXED_SIZE + 8 * i), "constant name");
        view.Text(view.U32(body + OPTN_FIXED_SIZE + 8 * i + 4), "constant value");
    }
    if (view.Failed())
        return false;

    auto word = [&](uint32_t at) { return view.U32(body + at); };
    auto flag = [&](uint32_t at) { return word(at) != 0; };
    SGameOptions& o = GameOptions;
    o.fullScreen = flag(0) && !g_Runner.inAWindow;
    o.option4 = flag(4);
    o.newAudio = flag(8);
    o.option12 = flag(12);
    o.showCursor = flag(16);
    o.option20 = static_cast<int32_t>(word(20));
    o.option24 = flag(24);
    o.option28 = flag(28);
    o.windowColour = word(32);
    o.setDisplayMode = flag(36);
    o.colourDepthCode = static_cast<int32_t>(word(40));
    o.resolutionCode = static_cast<int32_t>(word(44));
    o.frequencyCode = static_cast<int32_t>(word(48));
    o.option52 = flag(52);
    o.option56 = static_cast<int32_t>(word(56));
    o.altEnterSwitches = flag(60);
    o.option64 = flag(64);
    o.option68 = flag(68);
    o.option72 = flag(72);
    o.option76 = flag(76);
    o.option80 = flag(80);
    o.option84 = static_cast<int32_t>(word(84));
    o.freezeWhenInactive = flag(88);
    o.option92 = flag(92);
    if (o.option92)
        o.guarded92a = o.guarded92b = 0;
    // Only the pointer is stored, so it is valid no longer than the text behind it.
    o.text104 = text104;
    o.option108 = flag(108);
    o.option112 = flag(112) ? 1 : 0;
    o.option116 = flag(116);
    o.option124 = flag(124);
    o.abortOnAllErrors = flag(128);
    o.uninitialisedVariables = flag(132);
    // Older formats leave the flag at its previous value, which Option_Init also preserves.
    if (GameData_FormatVersion() >= 5)
        o.option136 = flag(136);
    SetDisplayOptions();
    // The window colour goes to the window once window control exists.

    // Resize the two arrays to the new count, releasing what falls off.
    for (int32_t i = static_cast<int32_t>(count); i < o.constantCount; ++i)
    {
        // Dropped texts are freed before the arrays shrink, while their pointers can still be
        // reached. Going from 5 constants to 3 frees entries 3 and 4. Nulling them matters when
        // count is 0, since Option_FreeConstants then walks the same entries again.
        MEM_FREE(o.constantNames[i]);
        MEM_FREE(o.constantValues[i]);
        o.constantNames[i] = o.constantValues[i] = nullptr;
    }
    if (count == 0)
    {
        Option_FreeConstants();
    }
    else
    {
        size_t old = o.constantCount > 0 ? static_cast<size_t>(o.constantCount) : 0;
        o.constantNames = static_cast<char**>(MEM_REALLOC(o.constantNames, count * sizeof(char*)));
        o.constantValues = static_cast<char**>(MEM_REALLOC(o.constantValues, count * sizeof(char*)));
        // Reallocation leaves added slots uninitialised, and String_Set is handed their addresses
        // below. Growing from 2 to 5 nulls slots 2 to 4.
        for (size_t i = old; i < count; ++i)
            o.constantNames[i] = o.constantValues[i] = nullptr;
        o.constantCount = static_cast<int32_t>(count);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* name = view.Text(view.U32(body + OPTN_FIXED_SIZE + 8 * i));
        const char* value = view.Text(view.U32(body + OPTN_FIXED_SIZE + 8 * i + 4));
        String_Set(&o.constantNames[i], name);
        String_Set(&o.constantValues[i], value);
        // A constant without a name or value takes no part in the version check.
        if (name == nullptr || value == nullptr)
            continue;
        // The match is exact and case-sensitive. If a name occurs twice the later value wins; if
        // it is absent the field keeps its earlier value.
        if (std::strcmp(name, "VersionMajor") == 0)
            o.versionMajor = TextToInt(value);
        else if (std::strcmp(name, "VersionMinor") == 0)
            o.versionMinor = TextToInt(value);
    }
    return true;
}
