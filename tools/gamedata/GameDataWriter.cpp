/*
 * Builds a container from a Game as one growing little-endian buffer, and supplies the defaults of
 * a new description and raw texture pages. Chunks go out in a fixed order, and offsets to data not
 * yet written are left as 0 and patched later: list tables as their records appear, page entries
 * after TPAG, texts after STRG. CODE has to precede VARI and FUNC, whose reference chains are
 * written into the bytecode already in the buffer. A description that breaks one of the checked
 * limits is refused with std::invalid_argument.
 */
#include "GameDataWriter.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace gamedata
{
Options::Options()
{
    // Indices are body offsets / 4.
    words[4] = 1;          // 16 show the cursor
    words[5] = 100;        // 20
    words[8] = 0xFFFFFF;   // 32 window colour
    for (int i : {15, 16, 17, 18, 19, 20, 23, 29})  // 60..80, 92, 116
        words[static_cast<size_t>(i)] = 1;
}

// Starts with each code point mapped to itself. ReadContainer relies on this default for a
// container without FONT content.
Game::Game()
{
    for (size_t i = 0; i < fontCodePoints.size(); ++i)
        fontCodePoints[i] = static_cast<uint16_t>(i);
}

// Prepends the 16-byte header that ImageLength reads back. The pixel count is not checked here, so
// the caller must pass width * height pixels of 4 bytes for kind 0 or 2 bytes otherwise: 2 by 2 of
// kind 0 needs 16 bytes and gives 32.
std::vector<uint8_t> MakeRawPage(uint32_t width, uint32_t height, uint32_t kind, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
    for (uint32_t v : {width, height, kind})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

namespace
{
// Appends to `out` and patches words already written, but does not insert or remove bytes in the
// middle, so positions handed out earlier stay valid. They are indices rather than pointers
// because the vector may reallocate as it grows. File offsets are these same positions, counted
// from the start of the container.
class CWriter
{
public:
    std::vector<uint8_t> out;

    size_t Pos() const { return out.size(); }
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Bytes(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
    void Align()
    {
        while (out.size() % 4 != 0)
            U8(0);
    }
    // Overwrites four bytes that must already exist; it does not extend the buffer.
    void Patch32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t Offset() const
    {
        // Offsets are stored in 32 bits, so a larger position is refused instead of being cut off.
        if (out.size() > 0xFFFFFFFFull)
            throw std::invalid_argument("the container would be larger than 4 GB");
        return static_cast<uint32_t>(out.size());
    }

    // A text offset, filled in once STRG is written.
    void TextRef(const Text& t)
    {
        // An absent text leaves the word at 0 for good. An empty string is a present text: it gets
        // a fixup and ends up pointing at a real STRG record.
        if (t)
            m_TextFixups.push_back({Pos(), *t});
        U32(0);
    }
    // An offset of a page entry, filled in once TPAG is written.
    void EntryRef(int32_t index)
    {
        // A negative index means no entry and stays 0, which CReader::Entry turns back into -1.
        if (index >= 0)
            m_EntryFixups.push_back({Pos(), index});
        U32(0);
    }

    // A list: count, then one offset per item, each patched when its record is
    // written by `write` (nullopt items stay 0).
    template <typename C, typename F>
    void List(const C& items, F write)
    {
        // The whole table is reserved before the first record, so `write` may append freely and
        // even call List again for a nested list. With the table at 1000 and three items, the
        // records start at 1012 and item 2 is patched at 1008.
        U32(static_cast<uint32_t>(items.size()));
        size_t table = Pos();
        for (size_t i = 0; i < items.size(); ++i)
            U32(0);
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (!Present(items[i]))
                continue;
            Align();
            Patch32(table + 4 * i, Offset());
            write(items[i], i);
        }
    }

    // Begins a chunk; End fills in its size.
    size_t Begin(const char* tag)
    {
        out.insert(out.end(), tag, tag + 4);
        U32(0);
        return Pos();
    }
    // `body` must be the value Begin returned, because the size word sits in the four bytes before
    // it. Padding counts towards the size; passing false for `align` keeps the exact byte length.
    void End(size_t body, bool align = true)
    {
        if (align)
            Align();  // keeps every chunk and record on a 4-byte boundary
        Patch32(body - 4, static_cast<uint32_t>(Pos() - body));
    }

    void ResolveTexts(const std::map<std::string, uint32_t>& offsets)
    {
        // at() throws if a text has no offset, so each fixup text must be in the pool before STRG
        // is written. WriteContainer sees to that.
        for (auto& [at, text] : m_TextFixups)
            Patch32(at, offsets.at(text));
    }
    void ResolveEntries(const std::vector<uint32_t>& offsets)
    {
        for (auto& [at, index] : m_EntryFixups)
        {
            // An index past the end and an index of an empty slot are both refused. Zero can mark
            // an empty slot because the container starts with its FORM header, so no entry lies
            // there.
            if (static_cast<size_t>(index) >= offsets.size() || offsets[static_cast<size_t>(index)] == 0)
                throw std::invalid_argument("a resource names texture-page entry " + std::to_string(index) +
                                            ", which does not exist");
            Patch32(at, offsets[static_cast<size_t>(index)]);
        }
    }
    const std::vector<std::pair<size_t, std::string>>& TextFixups() const { return m_TextFixups; }

private:
    // Overload resolution prefers this version for optional items, so empty ones are skipped by
    // List and keep offset 0. Other item types use the version below and count as present.
    template <typename T>
    static bool Present(const std::optional<T>& v)
    {
        return v.has_value();
    }
    template <typename T>
    static bool Present(const T&)
    {
        return true;
    }

    std::vector<std::pair<size_t, std::string>> m_TextFixups;
    std::vector<std::pair<size_t, int32_t>> m_EntryFixups;
};

// Writes an event with exactly one action placed directly behind it. ReadEvent expects the code
// index at +32 of the action, so words before it cannot be added or dropped.
void WriteEvent(CWriter& w, const Event& e)
{
    w.I32(e.number);
    w.U32(1);
    size_t actionAt = w.Pos();
    w.U32(0);
    // The action begins right after this slot: for an event at 2000 the slot is at 2008 and
    // receives 2012.
    w.Patch32(actionAt, w.Offset());
    // A present empty text makes the reference point at an empty string instead of staying 0.
    static const Text empty = std::string();
    w.U32(1);
    w.U32(603);
    w.U32(7);
    w.U32(0);
    w.U32(0);
    w.U32(1);
    w.U32(2);
    w.TextRef(empty);
    w.I32(e.codeIndex);
    w.U32(1);
    w.I32(-1);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    // Without source the action ends after 56 bytes. The extra zero word fills +56 so that the
    // text offset lands at +60, where ReadEvent looks for it.
    if (e.source)
    {
        w.U32(0);
        w.TextRef(e.source);  // +60
    }
}
}  // namespace

std::vector<uint8_t> WriteContainer(const Game& g)
{
    CWriter w;
    for (char c : {'F', 'O', 'R', 'M'})
        w.U8(static_cast<uint8_t>(c));
    w.U32(0);  // size, filled in at the end
    const uint8_t v = g.general.version;
    // The version decides which optional fields GEN8 and OBJT contain, so it is checked before a
    // chunk is written.
    if (v < 8 || v > 13)
        throw std::invalid_argument("the header version must be 8 to 13");

    // GEN8
    size_t body = w.Begin("GEN8");
    {
        const General& h = g.general;
        w.U8(h.debuggerByte);
        w.U8(h.version);
        w.U16(0);
        w.TextRef(h.title);
        w.TextRef(h.configName);
        w.I32(h.lastInstanceId);
        w.I32(h.lastTileId);
        w.I32(h.gameId);
        for (uint32_t id : h.identifiers)
            w.U32(id);
        w.TextRef(h.gameName);
        for (int i = 0; i < 4; ++i)
            w.U32(0);
        w.I32(h.width);
        w.I32(h.height);
        w.U32(h.flags);
        // These seven words cover bytes 72 to 99, so the versioned fields start at 100, where the
        // reader expects them.
        for (int i = 0; i < 7; ++i)
            w.U32(0);
        if (v >= 10)
            w.TextRef(h.displayName);
        if (v >= 11)
            w.U64(h.word104);
        if (v >= 12)
            w.U64(h.featureBits);
        if (v >= 13)
            w.I32(h.steamAppId);
        w.U32(static_cast<uint32_t>(h.roomOrder.size()));
        for (int32_t r : h.roomOrder)
            w.I32(r);
    }
    w.End(body);

    // OPTN
    body = w.Begin("OPTN");
    for (size_t i = 0; i < g.options.words.size(); ++i)
    {
        if (i == 26)
            w.TextRef(g.options.text104);
        else
            w.U32(g.options.words[i]);
    }
    w.U32(static_cast<uint32_t>(g.options.constants.size()));
    for (const Constant& c : g.options.constants)
    {
        w.TextRef(c.name);
        w.TextRef(c.value);
    }
    w.End(body);

    // EXTN
    body = w.Begin("EXTN");
    w.List(g.extensions, [&](const std::optional<Extension>& e, size_t) {
        w.TextRef(e->firstString);
        w.TextRef(e->name);
        w.List(e->files, [&](const ExtFile& f, size_t) {
            w.TextRef(f.fileName);
            w.TextRef(f.finalName);
            w.TextRef(f.initName);
            w.I32(f.kind);
            w.List(f.functions, [&](const ExtFunction& fn, size_t) {
                w.TextRef(fn.name);
                w.I32(fn.id);
                w.I32(fn.callConvention);
                w.I32(fn.resultKind);
                w.TextRef(fn.externalName);
                w.U32(static_cast<uint32_t>(fn.argKinds.size()));
                for (int32_t k : fn.argKinds)
                    w.I32(k);
            });
        });
    });
    w.End(body);

    // SOND
    body = w.Begin("SOND");
    w.List(g.sounds, [&](const std::optional<Sound>& s, size_t) {
        w.TextRef(s->name);
        w.I32(s->kind);
        w.TextRef(s->extension);
        w.TextRef(s->fileName);
        w.I32(s->effects);
        w.F32(s->volume);
        w.F32(s->pan);
        w.U32(s->preload);
        w.I32(s->audioIndex);
    });
    w.End(body);

    // SPRT
    body = w.Begin("SPRT");
    w.List(g.sprites, [&](const std::optional<Sprite>& s, size_t i) {
        w.TextRef(s->name);
        for (int32_t x : {s->width, s->height, s->bboxLeft, s->bboxRight, s->bboxBottom, s->bboxTop})
            w.I32(x);
        w.U32(s->transparent);
        w.U32(s->smooth);
        w.U32(s->preload);
        w.I32(s->bboxMode);
        w.U32(s->precise);
        w.I32(s->xOrigin);
        w.I32(s->yOrigin);
        w.U32(static_cast<uint32_t>(s->frames.size()));
        for (int32_t f : s->frames)
            w.EntryRef(f);
        w.U32(static_cast<uint32_t>(s->masks.size()));
        size_t maskSize = static_cast<size_t>(s->height < 0 ? 0 : s->height) *
                          static_cast<size_t>((s->width < 0 ? 0 : s->width + 7) / 8);
        for (const auto& m : s->masks)
        {
            // The file stores a mask count but no size per mask, and the reader steps by the size
            // computed from width and height. One mask of another length would shift what follows.
            if (m.size() != maskSize)
                throw std::invalid_argument("sprite " + std::to_string(i) + ": a mask must hold " +
                                            std::to_string(maskSize) + " bytes");
            w.Bytes(m);
        }
    });
    w.End(body);

    // BGND
    body = w.Begin("BGND");
    w.List(g.backgrounds, [&](const std::optional<Background>& b, size_t) {
        w.TextRef(b->name);
        w.U32(b->transparent);
        w.U32(b->smooth);
        w.U32(b->preload);
        w.EntryRef(b->entry);
    });
    w.End(body);

    // PATH
    body = w.Begin("PATH");
    w.List(g.paths, [&](const std::optional<Path>& p, size_t) {
        w.TextRef(p->name);
        w.I32(p->kind);
        w.U32(p->closed);
        w.I32(p->precision);
        w.U32(static_cast<uint32_t>(p->points.size()));
        for (const PathPoint& pt : p->points)
        {
            w.F32(pt.x);
            w.F32(pt.y);
            w.F32(pt.speed);
        }
    });
    w.End(body);

    // SCPT
    body = w.Begin("SCPT");
    w.List(g.scripts, [&](const std::optional<Script>& s, size_t) {
        w.TextRef(s->name);
        // A source takes precedence over the code index. The reader recognises it as text only in
        // a game without bytecode; otherwise it takes the word for an index.
        if (s->source)
            w.TextRef(s->source);
        else
            w.I32(s->codeIndex);
    });
    w.End(body);

    // SHDR
    body = w.Begin("SHDR");
    w.List(g.shaders, [&](const std::optional<Shader>& s, size_t) {
        w.TextRef(s->name);
        w.U32(s->kind);
        for (const Text& t : s->sources)
            w.TextRef(t);
        w.U32(static_cast<uint32_t>(s->attributes.size()));
        for (const Text& a : s->attributes)
            w.TextRef(a);
    });
    w.End(body);

    // FONT: the list, the records, then the code-point table as the last 512 bytes.
    body = w.Begin("FONT");
    w.List(g.fonts, [&](const std::optional<Font>& f, size_t) {
        w.TextRef(f->name);
        w.TextRef(f->displayName);
        w.I32(f->size);
        w.I32(f->bold);
        w.I32(f->italic);
        w.U32(f->rangeWord);
        w.I32(f->lastChar);
        w.EntryRef(f->entry);
        w.F32(f->xScale);
        w.F32(f->yScale);
        w.List(f->glyphs, [&](const Glyph& gl, size_t) {
            w.U16(gl.character);
            for (int16_t x : {gl.x, gl.y, gl.width, gl.height, gl.shift, gl.offset})
                w.I16(x);
            w.I16(static_cast<int16_t>(gl.kerning.size()));
            for (const Kerning& k : gl.kerning)
            {
                w.U16(k.other);
                w.I16(k.amount);
            }
        });
    });
    // Glyph records can end off a 4-byte boundary. Padding goes in before the table, and since 512
    // is a multiple of 4, End adds nothing after it and the table stays the last 512 bytes.
    w.Align();
    for (uint16_t cp : g.fontCodePoints)
        w.U16(cp);
    w.End(body);

    // TMLN: each moment's offset points at an event record.
    body = w.Begin("TMLN");
    w.List(g.timelines, [&](const std::optional<Timeline>& t, size_t) {
        w.TextRef(t->name);
        w.I32(static_cast<int32_t>(t->moments.size()));
        size_t table = w.Pos();
        for (const Moment& m : t->moments)
        {
            w.I32(m.time);
            w.U32(0);
        }
        // Events follow the full table of moments, and the offset is the second word of its 8-byte
        // slot: moment 2 is patched at table + 20. WriteEvent emits whole words, so no alignment
        // is needed in between.
        for (size_t k = 0; k < t->moments.size(); ++k)
        {
            w.Patch32(table + 8 * k + 4, w.Offset());
            WriteEvent(w, t->moments[k].event);
        }
    });
    w.End(body);

    // OBJT
    body = w.Begin("OBJT");
    w.List(g.objects, [&](const std::optional<Object>& o, size_t) {
        w.TextRef(o->name);
        w.I32(o->sprite);
        w.U32(o->visible);
        w.U32(o->solid);
        w.I32(o->depth);
        w.U32(o->persistent);
        w.I32(o->parent);
        w.I32(o->mask);
        if (v >= 6)
        {
            w.U32(o->usesPhysics);
            w.U32(o->sensor);
            w.I32(o->shape);
            w.F32(o->density);
            w.F32(o->restitution);
            w.I32(o->group);
            w.F32(o->linearDamping);
            w.F32(o->angularDamping);
            // The count goes before the version 9 fields but the points after them, matching the
            // order in which the reader picks them up.
            w.I32(static_cast<int32_t>(o->points.size()));
            if (v >= 9)
            {
                w.F32(o->friction);
                w.U32(o->awake);
                w.U32(o->kinematic);
            }
            for (const PhysicsPoint& p : o->points)
            {
                w.F32(p.x);
                w.F32(p.y);
            }
        }
        // An event type without events still gets an inner list with count 0, so its slot in the
        // outer table holds a real offset.
        w.List(o->events, [&](const std::vector<Event>& list, size_t) {
            w.List(list, [&](const Event& e, size_t) { WriteEvent(w, e); });
        });
    });
    w.End(body);

    // ROOM: each room's four lists follow its record.
    body = w.Begin("ROOM");
    w.List(g.rooms, [&](const std::optional<Room>& r, size_t) {
        // The start is kept because the four list offsets at +40 to +52 are patched once the fixed
        // part, up to +88, is complete.
        size_t rec = w.Pos();
        w.TextRef(r->name);
        w.TextRef(r->caption);
        for (int32_t x : {r->width, r->height, r->speed, r->persistent})
            w.I32(x);
        w.U32(r->colour);
        w.I32(r->showColour);
        w.I32(r->creationCode);
        w.I32(r->viewsEnabled);
        for (int i = 0; i < 4; ++i)
            w.U32(0);  // list offsets, patched below
        w.I32(r->physicsWorld);
        for (int32_t b : r->physicsBounds)
            w.I32(b);
        w.F32(r->gravityX);
        w.F32(r->gravityY);
        w.F32(r->pixelsToMetres);
        w.Patch32(rec + 40, w.Offset());
        w.List(r->backgrounds, [&](const RoomBackground& b, size_t) {
                   for (int32_t x : b.words)
                       w.I32(x);
               });
        w.Patch32(rec + 44, w.Offset());
        w.List(r->views, [&](const RoomView& vw, size_t) {
            for (int32_t x : vw.words)
                w.I32(x);
        });
        w.Patch32(rec + 48, w.Offset());
        w.List(r->instances, [&](const RoomInstance& in, size_t) {
            for (int32_t x : {in.x, in.y, in.object, in.id, in.creationCode})
                w.I32(x);
            w.F32(in.xScale);
            w.F32(in.yScale);
            w.U32(in.colour);
            w.F32(in.rotation);
        });
        w.Patch32(rec + 52, w.Offset());
        w.List(r->tiles, [&](const Tile& t, size_t) {
            for (int32_t x : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id})
                w.I32(x);
            w.F32(t.xScale);
            w.F32(t.yScale);
            w.U32(t.colour);
        });
    });
    w.End(body);

    // DAFL: no data files.
    body = w.Begin("DAFL");
    w.End(body);

    // TPAG
    std::vector<uint32_t> entryOffsets(g.pageEntries.size(), 0);
    body = w.Begin("TPAG");
    w.List(g.pageEntries, [&](const std::optional<PageEntry>& e, size_t i) {
        // Empty slots are not visited and keep 0, which ResolveEntries treats as a missing entry.
        entryOffsets[i] = w.Offset();
        for (int16_t x : {e->srcX, e->srcY, e->srcW, e->srcH, e->tgtX, e->tgtY, e->tgtW, e->tgtH, e->imgW, e->imgH,
                          e->page})
            w.I16(x);
    });
    w.End(body);
    // Sprites, backgrounds and fonts have registered their entry references by now. A chunk that
    // calls EntryRef must therefore be written before this point.
    w.ResolveEntries(entryOffsets);

    // CODE: empty (size 0) when the game has no bytecode.
    std::vector<uint32_t> codeStart(g.code.size(), 0);
    body = w.Begin("CODE");
    // List would write a count word even for no entries, giving the chunk a size of 4. The reader
    // would then assume bytecode and stop recognising source texts.
    if (!g.code.empty())
        w.List(g.code, [&](const Code& c, size_t i) {
            w.TextRef(c.name);
            w.U32(static_cast<uint32_t>(c.bytecode.size()));
            // Taken after the name and the length, so it is the offset of the first bytecode byte,
            // the base to which reference offsets are added.
            codeStart[i] = w.Offset();
            w.Bytes(c.bytecode);
        });
    w.End(body);

    // VARI and FUNC: chains through the operand words of the code.
    auto chains = [&](const char* tag, const std::vector<NameRefs>& records, bool variables) {
        size_t b = w.Begin(tag);
        for (const NameRefs& r : records)
        {
            w.TextRef(Text(r.name));
            w.U32(static_cast<uint32_t>(r.references.size()));
            std::vector<uint32_t> at;
            for (const Reference& ref : r.references)
            {
                // Eight bytes must fit, because the word at +4 is overwritten below. The sum is
                // taken in 64 bits so that a large offset cannot wrap.
                if (ref.code >= g.code.size() || static_cast<uint64_t>(ref.offset) + 8 > g.code[ref.code].bytecode.size())
                    throw std::invalid_argument(std::string(tag) + " \"" + r.name +
                                                "\": a reference lies outside the code");
                at.push_back(codeStart[ref.code] + ref.offset);
            }
            w.U32(at.empty() ? 0 : at[0]);
            for (size_t k = 0; k < at.size(); ++k)
            {
                // Each operand stores the distance to the next reference and the last one stores
                // 0. For references at 5000 and 4992 the first distance is -8, kept as 0x1FFFFFF8
                // in the low 29 bits; the range test ensures that the sign survives.
                int64_t distance = k + 1 < at.size() ? static_cast<int64_t>(at[k + 1]) - at[k] : 0;
                if (variables && (distance < -0x10000000 || distance >= 0x10000000))
                    throw std::invalid_argument(std::string(tag) + " \"" + r.name +
                                                "\": references too far apart for 29 bits");
                size_t operand = at[k] + 4;
                // The operand is read back because its top three bits must be preserved for
                // variables. For functions the whole word is replaced.
                uint32_t old = static_cast<uint32_t>(w.out[operand]) | static_cast<uint32_t>(w.out[operand + 1]) << 8 |
                               static_cast<uint32_t>(w.out[operand + 2]) << 16 |
                               static_cast<uint32_t>(w.out[operand + 3]) << 24;
                uint32_t word = variables ? (old & 0xE0000000u) | (static_cast<uint32_t>(distance) & 0x1FFFFFFFu)
                                          : static_cast<uint32_t>(distance);
                w.Patch32(operand, word);
            }
        }
        w.End(b);
    };
    chains("VARI", g.variables, true);
    chains("FUNC", g.functions, false);

    // STRG: the explicit strings keep their indices, every other text follows once.
    std::vector<std::string> pool = g.strings;
    std::map<std::string, size_t> index;
    // emplace keeps the first index of a repeated string. With the strings a, b, a there are still
    // three records, and references to a use record 0.
    for (size_t i = 0; i < pool.size(); ++i)
        index.emplace(pool[i], i);
    // A text joins the pool when the insertion succeeds, that is, when it is not there yet. Texts
    // referenced after this loop would be missed, so later chunks must not call TextRef.
    for (const auto& [at, text] : w.TextFixups())
        if (index.emplace(text, pool.size()).second)
            pool.push_back(text);
    std::map<std::string, uint32_t> textOffsets;
    body = w.Begin("STRG");
    w.List(pool, [&](const std::string& s, size_t) {
        w.U32(static_cast<uint32_t>(s.size()));
        // The offset is taken after the length word because references point at the characters
        // themselves. For repeated strings emplace keeps the first copy.
        textOffsets.emplace(s, w.Offset());
        w.out.insert(w.out.end(), s.begin(), s.end());
        w.U8(0);
    });
    w.End(body);
    w.ResolveTexts(textOffsets);

    // TXTR: page records, then the image data.
    body = w.Begin("TXTR");
    w.List(g.texturePages, [&](const std::optional<TexturePage>& p, size_t) {
        w.U32(p->flags);
        size_t dataAt = w.Pos();
        w.U32(0);
        // A page without data keeps offset 0, which the reader takes as no image. Otherwise the
        // image follows its own record directly, before the next page's record.
        if (!p->data.empty())
        {
            w.Align();
            w.Patch32(dataAt, w.Offset());
            w.Bytes(p->data);
        }
    });
    w.End(body);

    // AUDO
    body = w.Begin("AUDO");
    w.List(g.audio, [&](const std::optional<std::vector<uint8_t>>& a, size_t) {
        w.U32(static_cast<uint32_t>(a->size()));
        w.Bytes(*a);
    });
    w.End(body);

    for (const RawChunk& c : g.extraChunks)
    {
        // Begin copies exactly four bytes from the tag, so a shorter one would run past its end
        // and a longer one would be cut.
        if (c.tag.size() != 4)
            throw std::invalid_argument("a chunk tag must have 4 characters: \"" + c.tag + "\"");
        body = w.Begin(c.tag.c_str());
        w.Bytes(c.body);
        // No padding is added, so the stored size equals the body and the bytes read back are
        // unchanged.
        w.End(body, false);
    }
    // The total leaves out the FORM tag and this size word, 8 bytes together.
    w.Patch32(4, static_cast<uint32_t>(w.Pos() - 8));
    // Offset() tests the size where a record begins, so data appended after the last such test is
    // covered here.
    if (w.Pos() > 0xFFFFFFFFull)
        throw std::invalid_argument("the container would be larger than 4 GB");
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // buffer would be copied.
    return std::move(w.out);
}
}  // namespace gamedata
