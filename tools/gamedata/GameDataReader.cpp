// Reads a container back into a description, through the engine's view.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "GameDataWriter.h"
#include "runtime/GameData/GameData.h"

namespace gamedata
{
namespace
{
// Holds what decoding needs besides the raw bytes: tables that turn file offsets back into
// indices, and helpers that read through them. ReadContainer fills the tables from TPAG, STRG and
// CODE before it decodes the other chunks, because Entry, ReadEvent and the VARI and FUNC loop
// depend on them.
class CReader
{
public:
    CReader(std::vector<uint8_t>& bytes) : v(bytes.data(), bytes.size()) {}

    CGameDataView v;
    std::map<uint32_t, int32_t> entryIndex;  // TPAG entry offset -> index
    // References hold the offset of the text itself, four bytes past the record that starts with
    // its length: a record at 1000 puts 1004 in this set. Scripts and events test words against it
    // to tell a source text from other data.
    std::set<uint32_t> textOffsets;          // first bytes of STRG texts
    // Both run parallel to Game::code: element i gives the absolute offset and the byte length of
    // the bytecode of code entry i.
    std::vector<uint32_t> codeStart, codeLength;
    bool hasCode = false;

    // Follows the 32-bit offset stored at `at`; the text is not at `at` itself. A null from the
    // view becomes an absent Text, which stays distinct from a present but empty string.
    Text T(uint64_t at)
    {
        const char* t = v.Text(v.U32(at, "text offset"));
        return t ? Text(std::string(t)) : Text();
    }
    // Maps a stored offset to the entry's index in TPAG. Zero means no entry and gives -1 without
    // an error, while another offset that is not the start of an entry fails the read.
    int32_t Entry(uint64_t at)
    {
        uint32_t off = v.U32(at, "page-entry offset");
        if (off == 0)
            return -1;
        auto it = entryIndex.find(off);
        if (it == entryIndex.end())
        {
            v.Fail("offset %u is not a texture-page entry", off);
            return -1;
        }
        return it->second;
    }
    SGameDataList L(uint64_t at, uint64_t limit = 0) { return v.List(at, limit); }

    // An event is three words: number, action count and the offset of the first action. Later
    // actions are not looked at, and with a count of 0 the remaining fields of Event keep their
    // defaults.
    Event ReadEvent(uint32_t at)
    {
        Event e;
        e.number = v.I32(at);
        uint32_t actions = v.U32(at + 4ull);
        if (actions == 0)
            return e;
        uint32_t a = v.U32(at + 8ull, "action offset");
        e.codeIndex = v.I32(a + 32ull, "action code index");
        // WriteEvent writes 56 bytes for an action without source, so the word at +60 may belong
        // to another record or lie past the data. It is taken as text if there is no bytecode, the
        // code index is -1, the four bytes exist and their value is the start of a known STRG
        // text.
        if (!hasCode && e.codeIndex == -1 && v.Contains(a + 60ull, 4) && textOffsets.count(v.U32(a + 60ull)))
            e.source = T(a + 60ull);
        return e;
    }
};

// Reads a list whose slots may be empty. An offset of 0 leaves nullopt in that place, so later
// items keep their index; closing the gap would shift references that other chunks make by index.
// After a failure the remaining slots stay nullopt.
template <typename T, typename F>
void ReadList(CReader& r, const SGameDataList& list, std::vector<std::optional<T>>& out, F read)
{
    out.assign(list.count, std::nullopt);
    for (uint32_t i = 0; i < list.count && !r.v.Failed(); ++i)
        if (list.At(i) != 0)
            out[i] = read(list.At(i));
}

// Reads a list without holes: an offset of 0 is not skipped but goes to `read` like the others, so
// item i lands at index i. After a failure `out` can be shorter than the list.
template <typename T, typename F>
void ReadDense(CReader& r, const SGameDataList& list, std::vector<T>& out, F read)
{
    out.clear();
    for (uint32_t i = 0; i < list.count && !r.v.Failed(); ++i)
        out.push_back(read(list.At(i)));
}

// The length of an image at the offset, up to `limit`: exact for RAW and PNG.
uint64_t ImageLength(CGameDataView& v, uint64_t at, uint64_t limit)
{
    const uint8_t* p = v.Data() + at;
    // `limit` must not be below `at`, because the unsigned subtraction would wrap. The TXTR branch
    // ensures this with its max.
    uint64_t room = limit - at;
    if (room >= 16 && std::memcmp(p, "RAW ", 4) == 0)
    {
        uint64_t w = v.U32(at + 4), h = v.U32(at + 8), kind = v.U32(at + 12);
        // Sixteen header bytes plus the pixels, four bytes each for kind 0 and two otherwise: 64
        // by 32 of kind 0 gives 16 + 2048 * 4 = 8208. The min holds the size claimed by the header
        // within the room.
        return std::min<uint64_t>(room, 16 + w * h * (kind == 0 ? 4 : 2));
    }
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    if (room >= 8 && std::memcmp(p, png, 8) == 0)
    {
        uint64_t pos = 8;
        // A PNG chunk is a big-endian length, a type, the data and a checksum, so a step is 12
        // plus the length: from 8, a 13-byte IHDR leads to 33. The loop condition keeps length and
        // type readable. If IEND is not found, the whole room is returned.
        while (pos + 12 <= room)
        {
            uint64_t len = static_cast<uint64_t>(p[pos]) << 24 | p[pos + 1] << 16 | p[pos + 2] << 8 | p[pos + 3];
            bool end = std::memcmp(p + pos + 4, "IEND", 4) == 0;
            pos += 12 + len;
            if (end)
                return std::min(pos, room);
        }
    }
    return room;
}
}  // namespace

// Works in two passes: TPAG, STRG and CODE first, for the lookup tables, then the chunks in file
// order. If the chunk walk fails, `g` is left untouched; if decoding fails later, `g` holds what
// was read up to then and must not be used as a full description.
bool ReadContainer(const std::vector<uint8_t>& input, Game& g, std::string& error)
{
    std::vector<uint8_t> bytes = input;
    std::vector<SGameDataChunk> chunks(4096);
    int n = GameData_WalkChunks(bytes.data(), bytes.size(), chunks.data(), static_cast<int>(chunks.size()), &error);
    if (n < 0)
        return false;
    // The count is capped at the 4096 slots handed to the walk, so the resize cannot append blank
    // chunks.
    chunks.resize(static_cast<size_t>(std::min(n, 4096)));
    g = Game();
    // Game() presets the options of a new game, which would pass for file content if OPTN were
    // absent, so the words are cleared. The identity table in fontCodePoints is left in place and
    // applies when there is no FONT content.
    g.options.words.fill(0);
    CReader r(bytes);
    CGameDataView& v = r.v;
    auto find = [&](const char* tag) -> const SGameDataChunk* {
        for (const SGameDataChunk& c : chunks)
            if (std::memcmp(c.name, tag, 4) == 0)
                return &c;
        return nullptr;
    };
    // Entries, texts and code first: other chunks refer to them.
    if (const SGameDataChunk* c = find("TPAG"); c && c->size)
    {
        // Empty slots are counted too, so the indices match the positions that ReadList later
        // gives g.pageEntries. The offsets are enough here; the records are decoded in the second
        // pass.
        SGameDataList list = r.L(c->body, c->body + static_cast<uint64_t>(c->size));
        for (uint32_t i = 0; i < list.count; ++i)
            if (list.At(i))
                r.entryIndex[list.At(i)] = static_cast<int32_t>(i);
    }
    if (const SGameDataChunk* c = find("STRG"); c && c->size)
    {
        SGameDataList list = r.L(c->body, c->body + static_cast<uint64_t>(c->size));
        for (uint32_t i = 0; i < list.count && !v.Failed(); ++i)
        {
            uint32_t len = v.U32(list.At(i), "string length");
            // The length leaves out the terminator, hence len + 1, and adding in 64 bits keeps
            // 0xFFFFFFFF from wrapping to 0. The string is built from the length, so zero bytes
            // inside it survive.
            const uint8_t* p = v.Bytes(list.At(i) + 4ull, len + 1ull, "string");
            if (p == nullptr)
                break;
            g.strings.emplace_back(reinterpret_cast<const char*>(p), len);
            r.textOffsets.insert(list.At(i) + 4);
        }
    }
    if (const SGameDataChunk* c = find("CODE"); c && c->size)
    {
        // A CODE chunk of size 0, which WriteContainer emits for a game without bytecode, does not
        // reach this line. The flag then stays false, and scripts and events may be read as source
        // text.
        r.hasCode = true;
        SGameDataList list = r.L(c->body, c->body + static_cast<uint64_t>(c->size));
        ReadDense(r, list, g.code, [&](uint32_t at) {
            Code code;
            code.name = r.T(at);
            uint32_t len = v.U32(at + 4ull);
            const uint8_t* p = v.Bytes(at + 8ull, len, "bytecode");
            if (p)
                code.bytecode.assign(p, p + len);
            // Bytecode begins after the name and the length. Both arrays are pushed even when the
            // bytes could not be read, which keeps them in step with g.code.
            r.codeStart.push_back(at + 8);
            r.codeLength.push_back(len);
            return code;
        });
    }

    // Going in file order means that GEN8 has to precede OBJT, whose record layout depends on the
    // version stored by the GEN8 branch. WriteContainer puts GEN8 first.
    for (const SGameDataChunk& c : chunks)
    {
        if (v.Failed())
            break;
        const uint64_t body = c.body, end = body + c.size;
        std::string tag(c.name, 4);
        static const std::set<std::string> known = {"GEN8", "GEN7", "GENL", "OPTN", "EXTN", "SOND", "SPRT", "BGND",
                                                    "PATH", "SCPT", "SHDR", "FONT", "TMLN", "OBJT", "ROOM", "DAFL",
                                                    "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO"};
        // A known chunk without content leaves its part of `g` as it is. An unknown tag of size 0
        // goes on and is kept as an empty extra chunk.
        if (c.size == 0 && known.count(tag))
            continue;
        if (tag == "GEN8")
        {
            General& h = g.general;
            h.debuggerByte = v.U8(body);
            h.version = v.U8(body + 1);
            h.title = r.T(body + 4);
            h.configName = r.T(body + 8);
            h.lastInstanceId = v.I32(body + 12);
            h.lastTileId = v.I32(body + 16);
            h.gameId = v.I32(body + 20);
            for (int i = 0; i < 4; ++i)
                h.identifiers[static_cast<size_t>(i)] = v.U32(body + 24 + 4 * i);
            h.gameName = r.T(body + 40);
            // Bytes 44 to 59 are passed over, as are 72 to 99 after the flags; WriteContainer
            // fills both ranges with zeros.
            h.width = v.I32(body + 60);
            h.height = v.I32(body + 64);
            h.flags = v.U32(body + 68);
            // The room order follows the optional fields, so `at` moves with the version: 100 for
            // 8 and 9, 104 for 10, 112 for 11, 120 for 12 and 124 for 13. The tests are
            // cumulative, so a field stays present in the versions after the one that adds it.
            uint64_t at = body + 100;
            if (h.version >= 10)
                h.displayName = r.T(body + 100), at = body + 104;
            if (h.version >= 11)
                h.word104 = v.U64(body + 104), at = body + 112;
            // The field does not exist before version 12; such files get all 64 bits set instead
            // of zero.
            h.featureBits = h.version >= 12 ? v.U64(body + 112) : ~0ull;
            if (h.version >= 12)
                at = body + 120;
            if (h.version >= 13)
                h.steamAppId = v.I32(body + 120), at = body + 124;
            uint32_t count = v.U32(at, "room order count");
            if (count > (end - at) / 4)
                v.Fail("room order count %u is too large", count);
            for (uint32_t i = 0; i < count && !v.Failed(); ++i)
                h.roomOrder.push_back(v.I32(at + 4 + 4ull * i));
        }
        else if (tag == "OPTN")
        {
            // Word 26 lies at byte 104 (26 * 4) and holds a text offset, which means nothing
            // outside this file. It is kept as text104 and the raw word is zeroed.
            for (size_t i = 0; i < g.options.words.size(); ++i)
                g.options.words[i] = i == 26 ? 0 : v.U32(body + 4 * i);
            g.options.text104 = r.T(body + 104);
            uint32_t count = v.U32(body + 140, "constant count");
            // A constant is two text offsets, 8 bytes, and the first one starts at byte 144. The
            // min stops the subtraction from wrapping in a short chunk: size 200 leaves 56 bytes,
            // so at most 7 constants, and size 100 leaves none.
            if (count > (c.size - std::min<uint32_t>(c.size, 144)) / 8)
                v.Fail("constant count %u is too large", count);
            for (uint32_t i = 0; i < count && !v.Failed(); ++i)
                g.options.constants.push_back({r.T(body + 144 + 8ull * i), r.T(body + 148 + 8ull * i)});
        }
        else if (tag == "EXTN")
        {
            ReadList(r, r.L(body, end), g.extensions, [&](uint32_t at) {
                Extension e;
                e.firstString = r.T(at);
                e.name = r.T(at + 4ull);
                // Files and functions are lists embedded in the parent record: the word at +8 of
                // an extension, or at +16 of a file, is itself the item count and not an offset to
                // a list.
                ReadDense(r, r.L(at + 8ull), e.files, [&](uint32_t f) {
                    ExtFile file;
                    file.fileName = r.T(f);
                    file.finalName = r.T(f + 4ull);
                    file.initName = r.T(f + 8ull);
                    file.kind = v.I32(f + 12ull);
                    ReadDense(r, r.L(f + 16ull), file.functions, [&](uint32_t fn) {
                        ExtFunction x;
                        x.name = r.T(fn);
                        x.id = v.I32(fn + 4ull);
                        x.callConvention = v.I32(fn + 8ull);
                        x.resultKind = v.I32(fn + 12ull);
                        x.externalName = r.T(fn + 16ull);
                        uint32_t args = v.U32(fn + 20ull);
                        // The product is taken in 64 bits, since in 32 bits a count of 0x40000001
                        // times 4 would wrap to 4 and pass. Failing here also keeps the loop below
                        // from starting; paths, shaders and sprite frames follow the same pattern.
                        if (!v.Contains(fn + 24ull, 4ull * args))
                            v.Fail("extension function at %u: argument count %u is too large", fn, args);
                        for (uint32_t k = 0; k < args && !v.Failed(); ++k)
                            x.argKinds.push_back(v.I32(fn + 24ull + 4ull * k));
                        return x;
                    });
                    return file;
                });
                return e;
            });
        }
        else if (tag == "SOND")
        {
            ReadList(r, r.L(body, end), g.sounds, [&](uint32_t at) {
                Sound s;
                s.name = r.T(at);
                s.kind = v.I32(at + 4ull);
                s.extension = r.T(at + 8ull);
                s.fileName = r.T(at + 12ull);
                s.effects = v.I32(at + 16ull);
                s.volume = v.F32(at + 20ull);
                s.pan = v.F32(at + 24ull);
                s.preload = v.U32(at + 28ull);
                s.audioIndex = v.I32(at + 32ull);
                return s;
            });
        }
        else if (tag == "SPRT")
        {
            ReadList(r, r.L(body, end), g.sprites, [&](uint32_t at) {
                Sprite s;
                s.name = r.T(at);
                s.width = v.I32(at + 4ull);
                s.height = v.I32(at + 8ull);
                s.bboxLeft = v.I32(at + 12ull);
                s.bboxRight = v.I32(at + 16ull);
                s.bboxBottom = v.I32(at + 20ull);
                s.bboxTop = v.I32(at + 24ull);
                s.transparent = v.U32(at + 28ull);
                s.smooth = v.U32(at + 32ull);
                s.preload = v.U32(at + 36ull);
                s.bboxMode = v.I32(at + 40ull);
                s.precise = v.U32(at + 44ull);
                s.xOrigin = v.I32(at + 48ull);
                s.yOrigin = v.I32(at + 52ull);
                uint32_t frames = v.U32(at + 56ull);
                if (!v.Contains(at + 60ull, 4ull * frames))
                    v.Fail("sprite at %u: frame count %u is too large", at, frames);
                for (uint32_t k = 0; k < frames && !v.Failed(); ++k)
                    s.frames.push_back(r.Entry(at + 60ull + 4ull * k));
                uint64_t m = at + 60ull + 4ull * frames;
                uint32_t masks = v.U32(m, "mask count");
                // A mask row takes one bit per pixel, rounded up to whole bytes: 10 wide and 4
                // high gives 4 * 2 = 8 bytes. Negative dimensions count as 0.
                uint64_t size = static_cast<uint64_t>(std::max(s.height, 0)) * ((std::max(s.width, 0) + 7ull) / 8);
                if (!v.Contains(m + 4, size * masks))
                    v.Fail("sprite at %u: %u masks of %llu bytes do not fit", at, masks,
                           static_cast<unsigned long long>(size));
                for (uint32_t k = 0; k < masks && !v.Failed(); ++k)
                {
                    // This copies straight from the data without a checked read per mask. It
                    // relies on the Contains test above, whose failure keeps the loop from
                    // running.
                    const uint8_t* p = v.Data() + m + 4 + size * k;
                    s.masks.emplace_back(p, p + size);
                }
                return s;
            });
        }
        else if (tag == "BGND")
        {
            ReadList(r, r.L(body, end), g.backgrounds, [&](uint32_t at) {
                Background b;
                b.name = r.T(at);
                b.transparent = v.U32(at + 4ull);
                b.smooth = v.U32(at + 8ull);
                b.preload = v.U32(at + 12ull);
                b.entry = r.Entry(at + 16ull);
                return b;
            });
        }
        else if (tag == "PATH")
        {
            ReadList(r, r.L(body, end), g.paths, [&](uint32_t at) {
                Path p;
                p.name = r.T(at);
                p.kind = v.I32(at + 4ull);
                p.closed = v.U32(at + 8ull);
                p.precision = v.I32(at + 12ull);
                uint32_t count = v.U32(at + 16ull);
                if (!v.Contains(at + 20ull, 12ull * count))
                    v.Fail("path at %u: point count %u is too large", at, count);
                for (uint32_t k = 0; k < count && !v.Failed(); ++k)
                    p.points.push_back({v.F32(at + 20ull + 12ull * k), v.F32(at + 24ull + 12ull * k),
                                        v.F32(at + 28ull + 12ull * k)});
                return p;
            });
        }
        else if (tag == "SCPT")
        {
            ReadList(r, r.L(body, end), g.scripts, [&](uint32_t at) {
                Script s;
                s.name = r.T(at);
                uint32_t word = v.U32(at + 4ull);
                // The same word is a text offset in a game that carries sources and a code index
                // in one with bytecode. Without bytecode, a word that is not the start of a known
                // text is still kept as an index, so -1 comes back as -1.
                if (!r.hasCode && r.textOffsets.count(word))
                    s.source = r.T(at + 4ull);
                else
                    s.codeIndex = static_cast<int32_t>(word);
                return s;
            });
        }
        else if (tag == "SHDR")
        {
            ReadList(r, r.L(body, end), g.shaders, [&](uint32_t at) {
                Shader s;
                s.name = r.T(at);
                s.kind = v.U32(at + 4ull);
                for (size_t k = 0; k < 8; ++k)
                    s.sources[k] = r.T(at + 8ull + 4 * k);
                uint32_t count = v.U32(at + 40ull);
                if (!v.Contains(at + 44ull, 4ull * count))
                    v.Fail("shader at %u: attribute count %u is too large", at, count);
                for (uint32_t k = 0; k < count && !v.Failed(); ++k)
                    s.attributes.push_back(r.T(at + 44ull + 4ull * k));
                return s;
            });
        }
        else if (tag == "FONT")
        {
            // The list needs at least its 4-byte count and the table 512 bytes; with less, `end -
            // 512` would fall before the list's count had room. The break leaves the chunk loop,
            // and the failure is reported after it.
            if (c.size < 512 + 4)
            {
                v.Fail("chunk FONT: %u bytes cannot hold a list and the 512-byte code-point table", c.size);
                break;
            }
            ReadList(r, r.L(body, end - 512), g.fonts, [&](uint32_t at) {
                Font f;
                f.name = r.T(at);
                f.displayName = r.T(at + 4ull);
                f.size = v.I32(at + 8ull);
                f.bold = v.I32(at + 12ull);
                f.italic = v.I32(at + 16ull);
                f.rangeWord = v.U32(at + 20ull);
                f.lastChar = v.I32(at + 24ull);
                f.entry = r.Entry(at + 28ull);
                f.xScale = v.F32(at + 32ull);
                f.yScale = v.F32(at + 36ull);
                ReadDense(r, r.L(at + 40ull), f.glyphs, [&](uint32_t gl) {
                    Glyph glyph;
                    glyph.character = v.U16(gl);
                    glyph.x = v.I16(gl + 2ull);
                    glyph.y = v.I16(gl + 4ull);
                    glyph.width = v.I16(gl + 6ull);
                    glyph.height = v.I16(gl + 8ull);
                    glyph.shift = v.I16(gl + 10ull);
                    glyph.offset = v.I16(gl + 12ull);
                    int16_t pairs = v.I16(gl + 14ull);
                    // The count is signed, so 0xFFFF arrives as -1. The sign is tested first
                    // because the cast would turn -1 into a huge number.
                    if (pairs < 0 || !v.Contains(gl + 16ull, 4ull * static_cast<uint64_t>(pairs)))
                        v.Fail("glyph at %u: kerning count %d does not fit", gl, pairs);
                    for (int16_t k = 0; k < pairs && !v.Failed(); ++k)
                        glyph.kerning.push_back({v.U16(gl + 16ull + 4ull * static_cast<uint64_t>(k)),
                                                 v.I16(gl + 18ull + 4ull * static_cast<uint64_t>(k))});
                    return glyph;
                });
                return f;
            });
            // The table is located from the end of the chunk, so its place does not depend on how
            // many fonts the list holds.
            for (size_t k = 0; k < 256; ++k)
                g.fontCodePoints[k] = v.U16(end - 512 + 2 * k);
        }
        else if (tag == "TMLN")
        {
            ReadList(r, r.L(body, end), g.timelines, [&](uint32_t at) {
                Timeline t;
                t.name = r.T(at);
                int32_t count = v.I32(at + 4ull);
                if (count < 0 || !v.Contains(at + 8ull, 8ull * static_cast<uint64_t>(count)))
                    v.Fail("timeline at %u: moment count %d does not fit", at, count);
                for (int32_t k = 0; k < count && !v.Failed(); ++k)
                {
                    Moment m;
                    // A moment is 8 bytes, a time and the offset of an event record: moment 2 has
                    // its time at +24 and its event offset at +28.
                    m.time = v.I32(at + 8ull + 8ull * static_cast<uint64_t>(k));
                    m.event = r.ReadEvent(v.U32(at + 12ull + 8ull * static_cast<uint64_t>(k)));
                    t.moments.push_back(m);
                }
                return t;
            });
        }
        else if (tag == "OBJT")
        {
            uint8_t version = g.general.version;
            ReadList(r, r.L(body, end), g.objects, [&](uint32_t at) {
                Object o;
                o.name = r.T(at);
                o.sprite = v.I32(at + 4ull);
                o.visible = v.U32(at + 8ull);
                o.solid = v.U32(at + 12ull);
                o.depth = v.I32(at + 16ull);
                o.persistent = v.U32(at + 20ull);
                o.parent = v.I32(at + 24ull);
                o.mask = v.I32(at + 28ull);
                // `next` tracks where the event list begins. The point count is at +64 in both
                // physics layouts, but the points come after the fields added in version 9. With 2
                // points the list is at 68 + 16 = 84 for version 6 and at 80 + 16 = 96 for version
                // 9.
                uint64_t next = at + 32ull;
                if (version >= 6)
                {
                    o.usesPhysics = v.U32(at + 32ull);
                    o.sensor = v.U32(at + 36ull);
                    o.shape = v.I32(at + 40ull);
                    o.density = v.F32(at + 44ull);
                    o.restitution = v.F32(at + 48ull);
                    o.group = v.I32(at + 52ull);
                    o.linearDamping = v.F32(at + 56ull);
                    o.angularDamping = v.F32(at + 60ull);
                    int32_t points = v.I32(at + 64ull);
                    next = at + 68ull;
                    if (version >= 9)
                    {
                        o.friction = v.F32(at + 68ull);
                        o.awake = v.U32(at + 72ull);
                        o.kinematic = v.U32(at + 76ull);
                        next = at + 80ull;
                    }
                    if (points < 0 || !v.Contains(next, 8ull * static_cast<uint64_t>(points)))
                        v.Fail("object at %u: point count %d does not fit", at, points);
                    for (int32_t k = 0; k < points && !v.Failed(); ++k, next += 8)
                        o.points.push_back({v.F32(next), v.F32(next + 4)});
                }
                SGameDataList types = r.L(next);
                // The outer list holds one list of events per event type. Twelve bounds the index
                // into o.events: further types in the file are ignored, and types the file lacks
                // keep their default.
                for (uint32_t t = 0; t < types.count && t < 12 && !v.Failed(); ++t)
                    ReadDense(r, r.L(types.At(t)), o.events[t], [&](uint32_t e) { return r.ReadEvent(e); });
                return o;
            });
        }
        else if (tag == "ROOM")
        {
            ReadList(r, r.L(body, end), g.rooms, [&](uint32_t at) {
                Room rm;
                rm.name = r.T(at);
                rm.caption = r.T(at + 4ull);
                rm.width = v.I32(at + 8ull);
                rm.height = v.I32(at + 12ull);
                rm.speed = v.I32(at + 16ull);
                rm.persistent = v.I32(at + 20ull);
                rm.colour = v.U32(at + 24ull);
                rm.showColour = v.I32(at + 28ull);
                rm.creationCode = v.I32(at + 32ull);
                rm.viewsEnabled = v.I32(at + 36ull);
                // Unlike the embedded lists of extensions, fonts and objects, a room's four lists
                // are reached through offsets stored in its record, hence the U32 inside L.
                SGameDataList bgs = r.L(v.U32(at + 40ull)), views = r.L(v.U32(at + 44ull));
                // Backgrounds and views go into fixed slots: items past the eighth are dropped,
                // and slots the file does not fill keep their defaults.
                for (uint32_t k = 0; k < bgs.count && k < 8 && !v.Failed(); ++k)
                    for (size_t x = 0; x < 10; ++x)
                        rm.backgrounds[k].words[x] = v.I32(bgs.At(k) + 4ull * x);
                for (uint32_t k = 0; k < views.count && k < 8 && !v.Failed(); ++k)
                    for (size_t x = 0; x < 14; ++x)
                        rm.views[k].words[x] = v.I32(views.At(k) + 4ull * x);
                ReadDense(r, r.L(v.U32(at + 48ull)), rm.instances, [&](uint32_t in) {
                    RoomInstance i;
                    i.x = v.I32(in);
                    i.y = v.I32(in + 4ull);
                    i.object = v.I32(in + 8ull);
                    i.id = v.I32(in + 12ull);
                    i.creationCode = v.I32(in + 16ull);
                    i.xScale = v.F32(in + 20ull);
                    i.yScale = v.F32(in + 24ull);
                    i.colour = v.U32(in + 28ull);
                    i.rotation = v.F32(in + 32ull);
                    return i;
                });
                ReadDense(r, r.L(v.U32(at + 52ull)), rm.tiles, [&](uint32_t tl) {
                    Tile t;
                    // The pointers stand in file order and word x goes to field x, so reordering
                    // them changes the format that is read. Nine words take 36 bytes, which is
                    // where the scales begin.
                    int32_t* fields[] = {&t.x, &t.y, &t.background, &t.left, &t.top, &t.width, &t.height, &t.depth, &t.id};
                    for (size_t x = 0; x < 9; ++x)
                        *fields[x] = v.I32(tl + 4ull * x);
                    t.xScale = v.F32(tl + 36ull);
                    t.yScale = v.F32(tl + 40ull);
                    t.colour = v.U32(tl + 44ull);
                    return t;
                });
                rm.physicsWorld = v.I32(at + 56ull);
                for (size_t k = 0; k < 4; ++k)
                    rm.physicsBounds[k] = v.I32(at + 60ull + 4 * k);
                rm.gravityX = v.F32(at + 76ull);
                rm.gravityY = v.F32(at + 80ull);
                rm.pixelsToMetres = v.F32(at + 84ull);
                return rm;
            });
        }
        else if (tag == "TPAG")
        {
            ReadList(r, r.L(body, end), g.pageEntries, [&](uint32_t at) {
                PageEntry e;
                int16_t* fields[] = {&e.srcX, &e.srcY, &e.srcW, &e.srcH, &e.tgtX, &e.tgtY,
                                     &e.tgtW, &e.tgtH, &e.imgW, &e.imgH, &e.page};
                for (size_t x = 0; x < 11; ++x)
                    *fields[x] = v.I16(at + 2ull * x);
                return e;
            });
        }
        else if (tag == "VARI" || tag == "FUNC")
        {
            bool variables = tag == "VARI";
            auto& out = variables ? g.variables : g.functions;
            // These chunks hold no offset list. Records of 12 bytes, with name, reference count
            // and first position, follow one another, and a remainder shorter than 12 bytes is
            // passed over.
            for (uint64_t at = body; at + 12 <= end && !v.Failed(); at += 12)
            {
                NameRefs refs;
                Text name = r.T(at);
                refs.name = name.value_or("");
                uint32_t count = v.U32(at + 4);
                int64_t pos = v.U32(at + 8);
                // Distances can be negative, so a chain could lead back to a position it has
                // already visited. A repeat fails the read instead of adding the same reference
                // again.
                std::set<int64_t> seen;
                for (uint32_t k = 0; k < count && !v.Failed(); ++k)
                {
                    size_t code = 0;
                    // Finds the entry that holds all 8 bytes at `pos`, the instruction word and
                    // its operand. With bytecode at 5000 and 40 bytes long, 5032 is accepted and
                    // 5036 is not.
                    while (code < r.codeStart.size() &&
                           !(pos >= r.codeStart[code] && pos + 8 <= static_cast<int64_t>(r.codeStart[code]) + r.codeLength[code]))
                        ++code;
                    if (code == r.codeStart.size() || !seen.insert(pos).second)
                    {
                        v.Fail("%s \"%s\": reference %u at %lld is outside the code or repeats", tag.c_str(),
                               refs.name.c_str(), k, static_cast<long long>(pos));
                        break;
                    }
                    refs.references.push_back({static_cast<uint32_t>(code), static_cast<uint32_t>(pos - r.codeStart[code])});
                    uint32_t word = v.U32(static_cast<uint64_t>(pos) + 4);
                    if (variables)
                    {
                        // For variables the distance to the next reference is a signed number in
                        // the low 29 bits, and the top three bits are masked off. Bit 28 is the
                        // sign: 0x1FFFFFF8 - 0x20000000 gives -8. Functions use the whole word.
                        uint32_t low = word & 0x1FFFFFFFu;
                        pos += (low & 0x10000000u) ? static_cast<int64_t>(low) - 0x20000000 : low;
                    }
                    else
                    {
                        pos += static_cast<int32_t>(word);
                    }
                }
                out.push_back(refs);
            }
        }
        else if (tag == "TXTR")
        {
            SGameDataList list = r.L(body, end);
            std::vector<uint64_t> starts;
            for (uint32_t i = 0; i < list.count; ++i)
                if (list.At(i))
                    starts.push_back(v.U32(list.At(i) + 4ull));
            std::sort(starts.begin(), starts.end());
            ReadList(r, list, g.texturePages, [&](uint32_t at) {
                TexturePage p;
                p.flags = v.U32(at);
                uint64_t data = v.U32(at + 4ull);
                if (data != 0 && v.Contains(data, 1))
                {
                    // An image has no stored length, so it is bounded by the next higher start, or
                    // by the chunk's end: with starts 1000 and 5000, the image at 1000 gets the
                    // limit 5000. upper_bound passes over equal starts, so pages that share an
                    // image both get its full extent. The max covers an offset past the chunk,
                    // where the limit must not fall below `data`.
                    auto next = std::upper_bound(starts.begin(), starts.end(), data);
                    uint64_t limit = next == starts.end() ? std::max(end, data) : *next;
                    limit = std::min<uint64_t>(limit, v.Length());
                    uint64_t len = ImageLength(v, data, limit);
                    p.data.assign(v.Data() + data, v.Data() + data + len);
                }
                else if (data != 0)
                {
                    v.Fail("page at %u: image offset %llu is outside the data", at, static_cast<unsigned long long>(data));
                }
                return p;
            });
        }
        else if (tag == "AUDO")
        {
            ReadList(r, r.L(body, end), g.audio, [&](uint32_t at) {
                uint32_t len = v.U32(at);
                const uint8_t* p = v.Bytes(at + 4ull, len, "audio file");
                return p ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>();
            });
        }
        else if (tag == "GEN7" || tag == "GENL" || tag == "DAFL" || tag == "STRG" || tag == "CODE")
        {
        }
        else
        {
            // A tag without a branch above is kept as raw bytes, so WriteContainer can put it
            // back. GEN7, GENL and DAFL content is not kept, while STRG and CODE were read in the
            // first pass.
            g.extraChunks.push_back({tag, std::vector<uint8_t>(v.Data() + body, v.Data() + end)});
        }
    }
    // A failure deep inside a record does not unwind: the lambdas still return partial records and
    // the loops stop at their next Failed() test. The result is therefore judged here.
    if (v.Failed())
    {
        error = v.Error();
        return false;
    }
    return true;
}
}  // namespace gamedata
