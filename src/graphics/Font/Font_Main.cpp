// The font table. Fonts made at run time grow it by 5 slots at a time.
#include <algorithm>
#include <string>
#include <vector>

#include "core/State/State.h"
#include "core/Text/UTF8.h"
#include "graphics/Font/Font.h"
#include "graphics/Sprite/Sprite.h"

// Keeps fonts in a table of owned pointers, where a slot's index is the handle callers pass back
// in. Font_Load fills the table from records, the add functions take a fresh slot through NewSlot,
// the replace functions swap the font inside a slot, and Font_Delete leaves a null hole so that
// other indexes stay put. Fonts made from a sprite and a first character go through
// CharactersFromTable, which spells the frames out as UTF-8 for the Ext functions. Font_End frees
// the textures before it empties the table.
void Font_InitFreeType();

namespace
{
struct SFontTable
{
    // Runs parallel to names. Below count a null is a missing record or a deleted font; past count
    // there may be spare null slots.
    std::vector<CFontTQ*> fonts;
    std::vector<std::string*> names;
    // Slots handed out, holes included, so it is not the number of live fonts and does not fall
    // when one is deleted.
    int32_t count = 0;
    // A 0 entry stands for its own index as the character.
    uint16_t codePoints[256] = {};
    // The fonts and their textures go, as at the run's end.
    void Reset();
};
TLayerState<SFontTable> g_FontTable(EStateLayer::Graphics, "fonts");

// Holes and spare slots need no test, since deleting null does nothing. codePoints is left as it
// is.
void DeleteAll()
{
    for (CFontTQ* f : g_FontTable.fonts)
        delete f;
    for (std::string* n : g_FontTable.names)
        delete n;
    g_FontTable.fonts.clear();
    g_FontTable.names.clear();
    g_FontTable.count = 0;
}

int32_t NewSlot(CFontTQ* font)
{
    // After a load of 3 records both vectors have size 3, so the first add grows them to 8 and
    // gets index 3, named __newfont3; the sixth gets index 8 and grows them to 13. Holes below
    // count are not reused.
    if (g_FontTable.count >= static_cast<int32_t>(g_FontTable.fonts.size()))
    {
        g_FontTable.fonts.resize(g_FontTable.fonts.size() + 5, nullptr);
        g_FontTable.names.resize(g_FontTable.names.size() + 5, nullptr);
    }
    int32_t index = g_FontTable.count++;
    g_FontTable.fonts[static_cast<size_t>(index)] = font;
    g_FontTable.names[static_cast<size_t>(index)] = new std::string("__newfont" + std::to_string(index));
    return index;
}

// The characters table[first], table[first + 1], ... one per frame, as UTF-8.
std::string CharactersFromTable(int32_t sprite, int32_t first, bool lookUp)
{
    const CSprite* s = Sprite_Data(sprite);
    std::string out;
    if (!s)
        return out;
    for (int32_t k = 0; k < s->m_FrameCount; ++k)
    {
        int32_t code = first + k;
        // With first = 65, three frames and only entry 66 remapped, to 0x20AC, the lookup gives A,
        // the euro sign and C; without it the result is A, B and C.
        uint16_t c;
        if (!lookUp)
            c = static_cast<uint16_t>(code);
        else if (code >= 0 && code < 256)
            c = g_FontTable.codePoints[code] ? g_FontTable.codePoints[code] : static_cast<uint16_t>(code);
        else
            break;  // past the 256-entry table
        // The text is handed on as a C string, which a zero would end anyway.
        if (c == 0)
            break;
        // A 16-bit code takes at most 3 bytes in UTF-8, so 4 are enough.
        char buffer[4] = {};
        char* cursor = buffer;
        UTF8_EncodeChar(&cursor, c);
        out.append(buffer, static_cast<size_t>(cursor - buffer));
    }
    return out;
}
}  // namespace

void SFontTable::Reset()
{
    Font_FreeAll();
    std::fill(std::begin(codePoints), std::end(codePoints), uint16_t{0});
}

void Font_Init()
{
    Font_InitFreeType();
    DeleteAll();
}

// A null record keeps its slot as a hole, so a font's index equals its record's position. Without
// codePoints each code maps to itself.
bool Font_Load(const SFontChunkRecord* const* records, int32_t count, const uint16_t* codePoints)
{
    DeleteAll();
    for (int i = 0; i < 256; ++i)
        g_FontTable.codePoints[i] = codePoints ? codePoints[i] : static_cast<uint16_t>(i);
    if (count < 0)
        count = 0;
    g_FontTable.fonts.assign(static_cast<size_t>(count), nullptr);
    g_FontTable.names.assign(static_cast<size_t>(count), nullptr);
    g_FontTable.count = count;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!records[i])
            continue;
        auto* f = new CFontTQ();
        f->LoadFromChunk(*records[i]);
        g_FontTable.fonts[static_cast<size_t>(i)] = f;
        g_FontTable.names[static_cast<size_t>(i)] = new std::string(records[i]->name ? records[i]->name : "");
    }
    return true;
}

int32_t Font_Count()
{
    return g_FontTable.count;
}

bool Font_Exists(int32_t index)
{
    return index >= 0 && index < g_FontTable.count && g_FontTable.fonts[static_cast<size_t>(index)];
}

// The pointer belongs to the table and dies with the font's deletion or the next load. Adding
// fonts leaves it valid, as only the vector of string pointers moves.
const char* Font_Name(int32_t index)
{
    // A hole refilled by a replace function has a font but no name, hence the second test.
    if (!Font_Exists(index) || !g_FontTable.names[static_cast<size_t>(index)])
        return "<undefined>";
    return g_FontTable.names[static_cast<size_t>(index)]->c_str();
}

int32_t Font_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < g_FontTable.count; ++i)
        if (Font_Exists(i) && g_FontTable.names[static_cast<size_t>(i)] &&
            *g_FontTable.names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

CFontTQ* Font_Data(int32_t index)
{
    if (index < 0 || index >= g_FontTable.count)
        return nullptr;
    return g_FontTable.fonts[static_cast<size_t>(index)];
}

int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last)
{
    auto* f = new CFontTQ();
    int32_t index = NewSlot(f);
    f->CFontTQ_TTF(fileName, size, bold, italic, first, last);
    return index;
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // The temporary string lives until the call has returned, so its c_str is valid throughout.
    return Font_AddSpriteExt(sprite, CharactersFromTable(sprite, first, true).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* utf8, bool proportional, int32_t separation)
{
    auto* f = new CFontTQ();
    int32_t index = NewSlot(f);
    f->CFontTQ_Sprite(sprite, utf8, proportional, separation);
    return index;
}

bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last)
{
    if (index < 0 || index >= g_FontTable.count)
        return false;
    // A reference to the slot itself, so the new font lands in the table under the same index and
    // name. A hole can be refilled this way; a pointer got earlier from Font_Data is dead
    // afterwards.
    CFontTQ*& f = g_FontTable.fonts[static_cast<size_t>(index)];
    delete f;
    f = new CFontTQ();
    f->CFontTQ_TTF(fileName, size, bold, italic, first, last);
    return true;
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // Takes the codes as they are, without the codePoints lookup that Font_AddSprite uses.
    return Font_ReplaceSpriteExt(index, sprite, CharactersFromTable(sprite, first, false).c_str(), proportional,
                                 separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* utf8, bool proportional, int32_t separation)
{
    if (index < 0 || index >= g_FontTable.count)
        return false;
    CFontTQ*& f = g_FontTable.fonts[static_cast<size_t>(index)];
    delete f;
    f = new CFontTQ();
    f->CFontTQ_Sprite(sprite, utf8, proportional, separation);
    return true;
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index))
        return false;
    delete g_FontTable.fonts[static_cast<size_t>(index)];
    g_FontTable.fonts[static_cast<size_t>(index)] = nullptr;
    delete g_FontTable.names[static_cast<size_t>(index)];
    g_FontTable.names[static_cast<size_t>(index)] = nullptr;
    return true;
}

void Font_InitTextures()
{
    for (CFontTQ* f : g_FontTable.fonts)
        if (f)
            f->InitTexture();
}

void Font_FreeTextures()
{
    for (CFontTQ* f : g_FontTable.fonts)
        if (f)
            f->FreeTexture();
}

void Font_End()
{
    // Has to come first: it walks the fonts that DeleteAll destroys.
    Font_FreeTextures();
    DeleteAll();
}

void Font_FreeAll()
{
    Font_End();
}
