// Readers of the SPRT, BGND and FONT chunks: every record is checked through the
// view and handed to the graphics tables as plain records.
#include <string>
#include <vector>

#include "graphics/Background/Background.h"
#include "graphics/Font/Font.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Instance/Instance_Main.h"

namespace
{
// An entry offset (0 = none) as a pointer into the container, null with an
// error when the 22 bytes do not fit.
STexturePageEntry* Entry(CGameDataView& view, uint32_t offset, bool* ok)
{
    if (offset == 0)
        return nullptr;
    const uint8_t* p = view.Bytes(offset, sizeof(STexturePageEntry), "texture-page entry");
    // ok is only ever cleared here, never set, so a caller sets it to true once and can test it
    // after a whole run of calls. An offset of 0 leaves it untouched: having no entry is not an
    // error.
    if (!p)
        *ok = false;
    // The container is writable: loading stores page texture ids into entries.
    return reinterpret_cast<STexturePageEntry*>(const_cast<uint8_t*>(p));
}
}  // namespace

// Works in two stages: every record is first checked and filled in, then the whole table goes to
// Sprite_Load in one call. A bad record returns false before that call, so no partly read table is
// handed over.
bool SPRT_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk SPRT");
    // The end is computed in 64 bits because body + size could wrap around in 32.
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size);
    if (view.Failed())
        return false;
    // Both vectors get their final length here and are not resized later. The addresses stored in
    // pointers and in r.entries depend on that, and they hold only until this function returns.
    std::vector<SSpriteChunkRecord> records(list.count);
    std::vector<std::vector<STexturePageEntry*>> entries(list.count);
    std::vector<const SSpriteChunkRecord*> pointers(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint64_t e = list.At(i);
        // An empty slot keeps its null pointer instead of being dropped, so the sprites after it
        // keep their index.
        if (e == 0)
            continue;
        SSpriteChunkRecord& r = records[i];
        r.name = view.Text(view.U32(e), "sprite name");
        r.width = view.I32(e + 4);
        r.height = view.I32(e + 8);
        r.left = view.I32(e + 12);
        r.right = view.I32(e + 16);
        r.bottom = view.I32(e + 20);
        r.top = view.I32(e + 24);
        r.transparent = view.U32(e + 28) != 0;
        r.smooth = view.U32(e + 32) != 0;
        r.preload = view.U32(e + 36) != 0;
        r.bboxMode = view.I32(e + 40);
        r.precise = view.U32(e + 44) != 0;
        r.xOrigin = view.I32(e + 48);
        r.yOrigin = view.I32(e + 52);
        // The fixed part of a record is 15 words, or 60 bytes. The frame count is the last of
        // them, and the entry offsets start right after it at e + 60.
        uint32_t frames = view.U32(e + 56, "frame count");
        // The reads above are not tested one by one; this single check covers them before any
        // value is relied on.
        if (view.Failed())
            return false;
        // Refusing negative sizes here matters for the mask arithmetic below, where a negative
        // width or height cast to uint64_t would become a huge number.
        if (r.width < 0 || r.height < 0 || r.width > IMAGE_MAX_EDGE || r.height > IMAGE_MAX_EDGE)
            return view.Fail("sprite %u: size %d x %d is outside 0..%d", i, r.width, r.height, IMAGE_MAX_EDGE);
        // Must come before the resize: frames is taken straight from the file, and an absurd count
        // has to be refused before memory is allocated for it.
        if (!view.Contains(e + 60, 4ull * frames))
            return view.Fail("sprite %u: %u frames do not fit", i, frames);
        bool ok = true;
        entries[i].resize(frames);
        for (uint32_t k = 0; k < frames; ++k)
            entries[i][k] = Entry(view, view.U32(e + 60 + 4ull * k), &ok);
        if (!ok)
            return false;
        // The masks follow the entry offsets, so their place depends on the frame count. With 3
        // frames the mask count is at e + 72 and the first mask byte at e + 76.
        uint64_t m = e + 60 + 4ull * frames;
        uint32_t masks = view.U32(m, "mask count");
        // A mask takes one bit per pixel, with each row padded to whole bytes. A sprite 17 wide
        // and 10 high needs (17 + 7) / 8 = 3 bytes a row, 30 in all.
        uint64_t maskBytes = static_cast<uint64_t>(r.height) * ((static_cast<uint64_t>(r.width) + 7) / 8);
        if (view.Failed())
            return false;
        if (masks != 0 && maskBytes != 0 && !view.Contains(m + 4, maskBytes * masks))
            return view.Fail("sprite %u: %u masks of %llu bytes do not fit", i, masks,
                             static_cast<unsigned long long>(maskBytes));
        r.frameCount = static_cast<int32_t>(frames);
        r.entries = entries[i].data();
        // A sprite with no area has no mask bytes, so its count is forced to 0 whatever the file
        // says, and masks is null exactly when maskCount is 0.
        r.maskCount = maskBytes == 0 ? 0 : static_cast<int32_t>(masks);
        r.masks = r.maskCount ? view.Data() + m + 4 : nullptr;
        // Set last, so a non-null pointer always means a record that passed all its checks.
        pointers[i] = &r;
    }
    Instance_InstallSpriteProcs();
    return Sprite_Load(pointers.data(), static_cast<int32_t>(list.count));
}

// Follows the same scheme as SPRT_Load with a fixed record of five words: name, three flags and
// one entry offset at e + 16. Empty slots stay null and keep the numbering.
bool BGND_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk BGND");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size);
    if (view.Failed())
        return false;
    std::vector<SBackgroundChunkRecord> records(list.count);
    std::vector<const SBackgroundChunkRecord*> pointers(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint64_t e = list.At(i);
        if (e == 0)
            continue;
        SBackgroundChunkRecord& r = records[i];
        r.name = view.Text(view.U32(e), "background name");
        r.transparent = view.U32(e + 4) != 0;
        r.smooth = view.U32(e + 8) != 0;
        r.preload = view.U32(e + 12) != 0;
        bool ok = true;
        r.entry = Entry(view, view.U32(e + 16, "entry offset"), &ok);
        // A background whose entry offset is 0 passes this test and is handed on with a null
        // entry.
        if (!ok || view.Failed())
            return false;
        pointers[i] = &r;
    }
    return Background_Load(pointers.data(), static_cast<int32_t>(list.count));
}

// FONT: the list, the records and, as the chunk's last 512 bytes, the
// character of each byte value.
bool FONT_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk FONT");
    // Besides the table, at least four bytes must remain for the list. The check also keeps the
    // table's start from falling before the chunk body.
    if (size < 512 + 4)
        return view.Fail("%u bytes cannot hold a list and the 512-byte code-point table", size);
    // The table is found from the chunk's end and then serves as the limit for the list. In a
    // chunk of 1000 bytes it starts at body + 488.
    uint64_t table = static_cast<uint64_t>(body) + size - 512;
    SGameDataList list = view.List(body, table);
    if (view.Failed())
        return false;
    uint16_t codePoints[256];
    for (int k = 0; k < 256; ++k)
        codePoints[k] = view.U16(table + 2ull * k);
    std::vector<SFontChunkRecord> records(list.count);
    std::vector<const SFontChunkRecord*> pointers(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint64_t e = list.At(i);
        if (e == 0)
            continue;
        SFontChunkRecord& r = records[i];
        r.name = view.Text(view.U32(e), "font name");
        r.displayName = view.Text(view.U32(e + 4), "display name");
        r.size = view.I32(e + 8);
        r.bold = view.I32(e + 12) != 0;
        r.italic = view.I32(e + 16) != 0;
        r.rangeWord = view.U32(e + 20);
        r.last = view.I32(e + 24);
        bool ok = true;
        r.entry = Entry(view, view.U32(e + 28, "entry offset"), &ok);
        r.xScale = view.F32(e + 32);
        r.yScale = view.F32(e + 36);
        // The glyph list sits inside the font record, directly after the 40 bytes of fixed fields.
        SGameDataList glyphs = view.List(e + 40, 0, "glyph list");
        if (!ok || view.Failed())
            return false;
        for (uint32_t k = 0; k < glyphs.count; ++k)
        {
            uint64_t g = glyphs.At(k);
            // Unlike an empty font slot, which is skipped, a glyph without a record fails the
            // whole load.
            if (g == 0)
                return view.Fail("font %u: glyph %u has no record", i, k);
            SFontGlyph glyph;
            glyph.character = view.U16(g);
            glyph.x = view.I16(g + 2);
            glyph.y = view.I16(g + 4);
            glyph.width = view.I16(g + 6);
            glyph.height = view.I16(g + 8);
            glyph.shift = view.I16(g + 10);
            glyph.offset = view.I16(g + 12);
            int16_t pairs = view.I16(g + 14, "kerning count");
            if (view.Failed())
                return false;
            // The sign is tested before the cast, since a count of -1 would turn into an enormous
            // unsigned value.
            if (pairs < 0 || !view.Contains(g + 16, 4ull * static_cast<uint64_t>(pairs)))
                return view.Fail("font %u: glyph %u has %d kerning pairs that do not fit", i, k, pairs);
            // Each pair takes 4 bytes, an unsigned 16-bit value and then a signed one. The pair
            // with p = 2 is read from g + 24 and g + 26.
            for (int16_t p = 0; p < pairs; ++p)
                glyph.kerning.push_back({view.U16(g + 16 + 4ull * static_cast<uint64_t>(p)),
                                         view.I16(g + 18 + 4ull * static_cast<uint64_t>(p))});
            r.glyphs.push_back(std::move(glyph));
        }
        pointers[i] = &r;
    }
    return Font_Load(pointers.data(), static_cast<int32_t>(list.count), codePoints);
}
