// container_seeds DIR: writes seed containers for fuzz_container, made with
// the game-data writer so that every chunk reader has well-formed input to
// start from: CODE with VARI and FUNC chains, extension packages of every
// file kind, RAW and PNG texture pages (some shared), rooms, objects, older
// header versions, source texts, and a debug-information file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameDataWriter.h"

using namespace gamedata;

namespace
{
// Appends w low byte first whatever the host's byte order: 0x5f726373 goes in as 73 63 72 5f, the
// characters "scr_".
void Put(std::vector<uint8_t>& b, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// Packs op into bits 24 to 31, type into 16 to 23 and imm into the low 16, so Word(192, 5, 0xFFFF)
// is 0xC005FFFF. The casts come before the shifts because 192 << 24 does not fit in a signed int.
uint32_t Word(uint8_t op, uint8_t type, uint16_t imm = 0)
{
    return static_cast<uint32_t>(op) << 24 | static_cast<uint32_t>(type) << 16 | imm;
}

// push.v self.x, push.s string 0, call with one argument, push.v, popz.v,
// push.d 1.5: variable, function and string operands, and an 8-byte one.
std::vector<uint8_t> Bytecode()
{
    // The instructions start at bytes 0, 8, 16, 24, 32 and 36, and the whole is 48 bytes long.
    // WithCode names the variable and call instructions by these offsets, so adding or moving one
    // here means changing its lists too.
    std::vector<uint8_t> b;
    Put(b, Word(192, 5, 0xFFFF));
    Put(b, 0xA0000000u);
    Put(b, Word(192, 6));
    Put(b, 0);
    Put(b, Word(218, 2, 1));
    Put(b, 0);
    Put(b, Word(192, 5, 0xFFFF));
    Put(b, 0x80000000u);
    Put(b, Word(159, 5));
    Put(b, Word(192, 0));
    double d = 1.5;
    uint8_t raw[8];
    // The double is copied in the host's byte order, while Put fixes the order of the words around
    // it; the two agree on a little-endian host.
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
    return b;
}

// A file that cannot be opened gives an empty vector, not an error; Full takes that as "no PNG
// page".
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses up eight consecutive ids from firstId, two for each of four files. The callers therefore
// start their packages at 1, 9 and 17, which keeps the ids distinct within one game.
Extension Package(const char* first, const char* name, int32_t firstId)
{
    Extension e{first, name, {}};
    int32_t id = firstId;
    for (int32_t kind : {1, 2, 4, 3})
    {
        // Only the file of kind 4 names an init function; the others carry an empty text there.
        ExtFile f{std::string("file") + std::to_string(kind) + ".so", "fin_" + std::to_string(kind),
                  kind == 4 ? Text("init_4") : Text(""), kind, {}};
        // id is declared outside both loops, so it runs on from one file to the next and does not
        // start again.
        for (int i = 0; i < 2; ++i, ++id)
            f.functions.push_back(ExtFunction{std::string(name) + "_f" + std::to_string(id), "ext" + std::to_string(id),
                                              id, i == 0 ? 12 : 0, 1 + i, {1, 2, 2}});
        e.files.push_back(f);
    }
    return e;
}

Game WithCode()
{
    Game g;
    g.general.gameName = "seed_code";
    // The third entry has no bytecode at all, which gives the readers a zero-length code body
    // beside the two 48-byte ones.
    g.code = {Code{"gml_Script_a", Bytecode()}, Code{"gml_Script_b", Bytecode()}, Code{"gml_Object_o_Create_0", {}}};
    // Each pair is a code entry's index and the byte offset of an instruction in it: {0, 24} is
    // the second push.v of the first entry. "unused" has no references, so its chain is empty.
    g.variables = {NameRefs{"x", {{0, 0}, {0, 24}, {1, 0}}}, NameRefs{"unused", {}}};
    g.functions = {NameRefs{"show_debug_message", {{0, 16}, {1, 16}}}};
    g.strings = {"hello", "world"};
    // The middle slot is absent, so script "b" has index 2 while its code index is 1.
    g.scripts = {Script{"a", 0, std::nullopt}, std::nullopt, Script{"b", 1, std::nullopt}};
    return g;
}

Game WithExtensions()
{
    Game g;
    g.general.gameName = "seed_extn";
    g.extensions = {Package("ZudoGames", "services", 1), std::nullopt, Package("first", "pkg", 9),
                    Package("second", "other", 17)};
    return g;
}

Game WithPages()
{
    Game g;
    g.general.gameName = "seed_pages";
    // The sizes are width times height times bytes per pixel: 4 * 4 * 4 = 64 bytes for the format
    // 0 page, 2 * 2 * 2 = 8 for the format 1 page.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0x5A), nibbles(2 * 2 * 2, 0xA5);
    g.texturePages = {TexturePage{0, MakeRawPage(4, 4, 0, rgba)}, TexturePage{1, MakeRawPage(2, 2, 1, nibbles)},
                      std::nullopt, TexturePage{0, MakeRawPage(1, 1, 0, {1, 2, 3, 4})}};
    g.pageEntries = {PageEntry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}, PageEntry{0, 0, 2, 2, 1, 1, 2, 2, 4, 4, 1},
                     std::nullopt, PageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 7}};
    return g;
}

// Starts from WithCode because the scripts, events and timeline moments below refer to its code
// entries 0 to 2. An empty png leaves out the PNG page and nothing else.
Game Full(const std::vector<uint8_t>& png)
{
    Game g = WithCode();
    g.general.title = "Full";
    g.general.configName = "Default";
    g.general.gameName = "seed_full";
    g.general.displayName = "Full Game";
    // These index g.rooms, which is filled at the end with exactly two rooms; room_b comes first
    // in the order.
    g.general.roomOrder = {1, 0};
    g.options.constants = {{"VersionMajor", "3"}, {"Speed", "1.5"}, {std::nullopt, "orphan"}};
    g.options.text104 = "text";
    g.extensions = WithExtensions().extensions;
    g.sounds = {Sound{"snd", ".wav", "snd.wav", 0, 0, 0.5f, -0.25f, 1, 0}, std::nullopt};
    g.audio = {std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3}, std::nullopt};
    g.texturePages = WithPages().texturePages;
    // The PNG goes after the raw pages, so the indices of those pages stay as they are in
    // WithPages.
    if (!png.empty())
        g.texturePages.push_back(TexturePage{0, png});
    g.pageEntries = WithPages().pageEntries;
    Sprite s;
    s.name = "spr";
    s.width = 9;
    s.height = 2;
    s.frames = {0, 1};
    // A mask row takes whole bytes: 9 pixels need 2, and 2 rows make 4 bytes. The first row has
    // nine bits set, the second none.
    s.masks = {{0xFF, 0x80, 0x00, 0x00}};
    g.sprites = {std::nullopt, s};
    g.backgrounds = {Background{"bg", 1, 0, 1, 1}};
    g.paths = {Path{"path", 1, 0, 8, {{0, 0, 100}, {10.5f, -3, 50}}}};
    Shader sh;
    sh.name = "sh";
    sh.sources[4] = "vs";
    sh.sources[5] = "ps";
    sh.attributes = {"in_Position", std::nullopt};
    g.shaders = {sh};
    Font f;
    f.name = "fnt";
    f.displayName = "Sans";
    f.entry = 1;
    f.glyphs = {Glyph{65, 1, 2, 3, 4, 5, 6, {{66, -1}}}, Glyph{66, 0, 0, 1, 1, 1, 0, {}}};
    g.fonts = {f};
    g.timelines = {Timeline{"tl", {{0, {0, 0, std::nullopt}}, {30, {30, 1, std::nullopt}}}}};
    Object o;
    o.name = "obj";
    // Index 1 is "spr", as sprite slot 0 is absent; the parent index 1 is obj_parent in the object
    // list below.
    o.sprite = 1;
    o.parent = 1;
    o.points = {{1, 2}, {3, 4}};
    o.events[0] = {{0, 0, std::nullopt}};
    o.events[3] = {{0, 1, std::nullopt}, {2, 2, std::nullopt}};
    Object parent;
    parent.name = "obj_parent";
    g.objects = {o, parent, std::nullopt};
    Room r;
    r.name = "room_a";
    r.caption = "A";
    r.viewsEnabled = 1;
    r.views[0].words[0] = 1;
    r.backgrounds[1].words = {1, 0, 0, 5, 6, 1, 0, 2, 3, 0};
    // The third number is the object's index, 0 for "obj" and 1 for its parent; the fourth is the
    // instance id, different for each.
    r.instances = {RoomInstance{10, 20, 0, 100001, -1, 2, 1, 0x80FF0000u, 45},
                   RoomInstance{30, 40, 1, 100002, 0, 1, 1, 0xFFFFFFFFu, 0}};
    r.tiles = {Tile{1, 2, 0, 0, 0, 16, 16, 1000, 10000001, 1, 1, 0xFFFFFFFFu}};
    g.rooms = {r, Room{}};
    // The list holds optional rooms, so the second is put in with its defaults first and then
    // named through the pointer syntax.
    g.rooms[1]->name = "room_b";
    return g;
}

// An older header and object records without the later physics words.
Game OldHeader(uint8_t version)
{
    // Passing no PNG keeps these seeds to raw pages; apart from the version and the game name, the
    // content is that of Full.
    Game g = Full({});
    g.general.version = version;
    g.general.gameName = "seed_v" + std::to_string(version);
    return g;
}

// Scripts and events as source texts, without a CODE chunk.
Game Sources()
{
    Game g;
    g.general.gameName = "seed_source";
    // A code index of -1 goes with a source text, the reverse of WithCode, where the index is set
    // and the text is absent. The event below follows the same pattern.
    g.scripts = {Script{"scr_text", -1, "return argument0 + 1;"}};
    Object o;
    o.name = "obj_text";
    o.events[0] = {{0, -1, "x = 1;"}};
    g.objects = {o};
    g.rooms = {Room{}};
    g.rooms[0]->name = "room";
    g.rooms[0]->instances = {RoomInstance{}};
    g.general.roomOrder = {0};
    return g;
}

// The debug-information file: STRG, DBGI (one record of three words) and
// SCPT (one script name), offsets counted from the file's first byte.
std::vector<uint8_t> DebugFile()
{
    // The four zero bytes hold the place of the total size, which is known only after the chunks
    // are added.
    std::vector<uint8_t> b = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    // The size written after the tag counts the body only, without the 8 bytes of tag and size.
    // The offsets inside the bodies are fixed numbers, so a change in one chunk's length shifts
    // those of the chunks after it.
    auto chunk = [&](const char* tag, const std::vector<uint32_t>& words) {
        b.insert(b.end(), tag, tag + 4);
        Put(b, static_cast<uint32_t>(words.size() * 4));
        for (uint32_t w : words)
            Put(b, w);
    };
    // STRG at 8: body at 16: count 1, offset 24; text "scr_a" at 24 (length word), bytes at 28.
    chunk("STRG", {1, 24, 5, 0x5f726373u, 0x00000061u});
    // DBGI at 36: body at 44: count 1, offset 52; record: 3 words.
    chunk("DBGI", {1, 52, 3, 0, 4, 8});
    // SCPT at 68: body at 76: count 1, offset 84; record: name offset 28.
    chunk("SCPT", {1, 84, 28});
    // The size leaves out the FORM tag and the size word itself: the file has 88 bytes, so 80 is
    // stored.
    uint32_t size = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &size, 4);
    return b;
}

// Replaces an existing file. If the path cannot be opened, the stream is already in a failed
// state, the write does nothing and the result is false.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}  // namespace

// Returns 2 for a wrong argument count and 1 when a seed cannot be written. DIR has to exist,
// since opening a file for writing creates no folders.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_container_seeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::vector<uint8_t> png = ReadFile(TQ_FIXTURES_DIR "/minimal/page0.png");
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"full.win", WriteContainer(Full(png))},
        {"code.win", WriteContainer(WithCode())},
        {"extn.win", WriteContainer(WithExtensions())},
        {"pages.win", WriteContainer(WithPages())},
        {"v8.win", WriteContainer(OldHeader(8))},
        {"v10.win", WriteContainer(OldHeader(10))},
        {"v11.win", WriteContainer(OldHeader(11))},
        {"source.win", WriteContainer(Sources())},
        {"empty.win", WriteContainer(Game())},
        {"debug.zddebug", DebugFile()},
    };
    // Every seed is built in memory before the first is written; a failed write ends the run and
    // leaves the earlier files in place.
    for (const auto& s : seeds)
        if (!Write(dir + "/" + s.name, s.bytes))
        {
            std::fprintf(stderr, "fuzz_container_seeds: cannot write %s/%s\n", dir.c_str(), s.name);
            return 1;
        }
    return 0;
}
