// The container walk, the header pass and the main pass with its dispatch.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "runtime/Run/Run_Flags.h"
#include "script/Function/Function_Find.h"
#include "core/Variable/Code_Variable.h"
#include "core/Process/Process_Exit.h"
#include "core/State/State.h"
#include "graphics/Background/Background.h"
#include "graphics/Font/Font.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Path/Path_Main.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Timeline/Timeline.h"
#include "script/Compiled/Compiled.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"

// Readers of the graphics resources (GameData_Resources.cpp).
bool SPRT_Load(CGameDataView& view, uint32_t body, uint32_t size);
bool BGND_Load(CGameDataView& view, uint32_t body, uint32_t size);
bool FONT_Load(CGameDataView& view, uint32_t body, uint32_t size);
// Reader of the shaders (GameData_Shaders.cpp).
bool SHDR_Load(CGameDataView& view, uint32_t body, uint32_t size);

namespace
{
// Builds the same word that Walk copies from the file on a little-endian host, so tags compare as
// plain integers. "GEN8" is the bytes 47 45 4E 38 and gives 0x384E4547. The casts through uint8_t
// keep a byte of 0x80 or more from being sign-extended over the other three.
constexpr uint32_t Tag(const char (&t)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}

// The header values as the last successful ReadHeader left them, or these defaults before one. The
// text pointers lead into the kept container bytes, so the struct has to be reset whenever those
// bytes are replaced; BytesReplaced does that.
struct SHeader
{
    bool loaded = false;
    uint8_t debuggerByte = 1;
    uint8_t version = 0;
    const char* title = nullptr;
    const char* configName = nullptr;
    const char* gameName = nullptr;
    const char* displayName = nullptr;
    // The one text held by value; GameHeader_GameName hands out this copy, while gameName itself
    // only tells whether the game has a name.
    std::string gameNameCopy;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    int32_t gameId = 0;
    uint32_t identifiers[4] = {};
    int32_t width = 640;
    int32_t height = 480;
    uint32_t flags = 0;
    uint64_t word104 = 0;
    // All bits set is also what a header before version 12 gives, as it has no such field.
    uint64_t featureBits = ~0ull;
    int32_t steamAppId = 0;
    // Counted from the start of the container, not of the chunk, so GameHeader_RoomOrder can read
    // through the view without knowing the chunk.
    uint32_t roomOrderOffset = 0;  // of the first room index
    uint32_t roomOrderCount = 0;
};

// Turns the found flag and output parameter of the lookup into the resolver form, in which a
// negative id means that the name is unknown.
int32_t FunctionIdOf(const char* name)
{
    int32_t id = -1;
    return Code_Function_Find(name, &id) ? id : -1;
}

// The kept container and everything read from it; a new run starts with
// none, and with the default name resolvers.
struct SGameDataState
{
    std::vector<uint8_t> bytes;
    CGameDataView view;
    std::vector<SGameDataChunk> chunks;
    // By tag word, filled by Chunk_KeepList and read by GameData_ChunkList.
    std::map<uint32_t, SGameDataList> lists;
    SHeader header;
    // Becomes 700 in GEN7_Load, thus in the main pass; a header pass sets 800 for all three header
    // tags.
    int32_t generation = 800;
    SGameDataList strings;
    // The STRG texts by index, pointing into bytes ("" for an empty slot):
    // the table bytecode text operands index. Code objects made from the
    // bytes hold it, so reading the same STRG again keeps it where it is.
    std::vector<const char*> textTable;
    SGameDataList code;
    SGameDataList pageEntries;
    // One entry per TXTR page, -1 where no texture was made. The index is the page number of the
    // file, the value an id of the texture table.
    std::vector<int32_t> textureIds;
    // Tells the main pass that the strings are already read. It stays false when the header pass
    // stopped at an error.
    bool headerPassDone = false;  // the header pass ran over the kept bytes
    bool failed = false;
    std::string lastError;
    GameDataNameToId variableId = Code_Variable_GetId;
    GameDataNameToId functionId = FunctionIdOf;
    // The debug file is kept apart from the container with a view of its own. Offsets in debugInfo
    // and debugScripts count from the start of these bytes and mean nothing in the container's
    // view.
    std::vector<uint8_t> debugBytes;
    CGameDataView debugView;
    SGameDataList debugInfo;
    SGameDataList debugScripts;
};
TLayerState<SGameDataState> g_GameData(EStateLayer::World, "game data");

// Installed once at start-up by the layers above; no run forgets them.
struct SGameDataHooks
{
    // The built-in library sits above the game data: the runner installs
    // its registration. Without it (tests, tools) no built-in is registered.
    GameDataFunctionRegistration functionRegistration = nullptr;
};
// Constant initialisation gives the hook its null before any dynamic initialiser runs, so a
// registration installed during static start-up is not overwritten.
constinit SGameDataHooks g_GameDataHooks;

// The first error wins: later ones are often consequences of it, and they are neither kept nor
// printed. Both passes clear the flag at their start, so an error belongs to the latest pass.
void RecordError(const std::string& text)
{
    if (g_GameData.failed)
        return;
    g_GameData.failed = true;
    g_GameData.lastError = text;
    DebugConsole->Output("Game data error: %s\n", text.c_str());
}

void ForgetReadState();

// Must follow each change of the kept bytes. The view is rebuilt first, then everything holding
// offsets or pointers into the old bytes is dropped. The text table is released here and not in
// ForgetReadState, because that one also runs when the same bytes are read again and code objects
// may still hold the table.
void BytesReplaced()
{
    g_GameData.view = CGameDataView(g_GameData.bytes.data(), g_GameData.bytes.size());
    // Everything read from the old bytes points into them.
    ForgetReadState();
    std::vector<const char*>().swap(g_GameData.textTable);
    g_GameData.header = SHeader{};
}

// Makes the given bytes the kept container (copying them unless they are it).
void Keep(const uint8_t* data, size_t length)
{
    // The main pass is normally handed the kept bytes themselves. Returning here preserves the
    // header pass's work: the header, the text table and the variable ids already written into the
    // bytecode.
    if (data != nullptr && data == g_GameData.bytes.data() && length == g_GameData.bytes.size())
        return;
    // The copy is finished before the swap, so the source may even lie inside the old container.
    // The old bytes stay alive in this local until BytesReplaced has dropped what pointed into
    // them.
    std::vector<uint8_t> copy;
    if (data != nullptr)
        copy.assign(data, data + length);
    g_GameData.bytes.swap(copy);
    BytesReplaced();
}

// Drops the results of reading but leaves the bytes, the header, the text table and the recorded
// error; callers that want those gone clear them themselves.
void ForgetReadState()
{
    g_GameData.headerPassDone = false;
    g_GameData.chunks.clear();
    g_GameData.lists.clear();
    g_GameData.strings = {};
    g_GameData.code = {};
    g_GameData.pageEntries = {};
    g_GameData.textureIds.clear();
}

// Checks the frame without looking into the bodies and lists the chunks in file order. On failure
// the vector may hold the chunks met before the broken one, so callers clear or discard it.
bool Walk(const uint8_t* data, size_t length, std::vector<SGameDataChunk>& chunks, std::string& error)
{
    chunks.clear();
    char text[160];
    if (data == nullptr || length < 8)
    {
        std::snprintf(text, sizeof text, "the data holds %zu bytes, too few for a container", data ? length : 0);
        error = text;
        return false;
    }
    if (std::memcmp(data, "FORM", 4) != 0)
    {
        error = "the data does not start with \"FORM\"";
        return false;
    }
    // The size counts what follows these first 8 bytes. A file with one chunk of a 4-byte body has
    // 8 + 8 + 4 = 20 bytes, and its size field must say 12. Trailing bytes are refused as well as
    // missing ones.
    uint32_t size = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                    static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
    if (static_cast<uint64_t>(size) != static_cast<uint64_t>(length) - 8)
    {
        std::snprintf(text, sizeof text, "the size field says %u bytes follow it, but %zu do", size, length - 8);
        error = text;
        return false;
    }
    size_t pos = 8;
    while (pos < length)
    {
        if (length - pos < 8)
        {
            std::snprintf(text, sizeof text, "the chunk header at offset %zu is cut short (%zu bytes left)", pos,
                          length - pos);
            error = text;
            return false;
        }
        SGameDataChunk c;
        std::memcpy(&c.tag, data + pos, 4);  // little-endian host
        for (int i = 0; i < 4; ++i)
        {
            char ch = static_cast<char>(data[pos + i]);
            c.name[i] = (ch >= 32 && ch < 127) ? ch : '?';
        }
        c.offset = static_cast<uint32_t>(pos);
        c.body = static_cast<uint32_t>(pos + 8);
        std::memcpy(&c.size, data + pos + 4, 4);
        // Compares with what is left instead of adding to pos, so a huge size cannot wrap around
        // and pass. The subtraction cannot go below zero, since the header check above found at
        // least 8 bytes.
        if (c.size > length - pos - 8)
        {
            std::snprintf(text, sizeof text, "chunk %s at offset %zu claims %u bytes, but only %zu follow", c.name, pos,
                          c.size, length - pos - 8);
            error = text;
            return false;
        }
        // Readers run once per load: a second chunk of a tag would read its
        // table over the first one's.
        for (const SGameDataChunk& seen : chunks)
            if (seen.tag == c.tag)
            {
                std::snprintf(text, sizeof text, "chunk %s appears twice (at offsets %u and %zu)", c.name, seen.offset,
                              pos);
                error = text;
                return false;
            }
        chunks.push_back(c);
        // Chunks follow each other without padding, and an empty body still moves on by 8, so the
        // loop ends.
        pos += 8 + static_cast<size_t>(c.size);
    }
    return true;
}

// Body offset of the room order by format version.
uint32_t RoomOrderAt(uint8_t v)
{
    // Each step is a field that the version put in front of the room order: 4 bytes at 100 in
    // version 10, 8 at 104 in 11, 8 at 112 in 12 and 4 at 120 in 13. The default stands for 13
    // alone, as ReadHeader refuses other versions first.
    switch (v)
    {
        case 8:
        case 9: return 100;
        case 10: return 104;
        case 11: return 112;
        case 12: return 120;
        default: return 124;
    }
}

// Recorded like any other load error, so GameData_LastError returns this text after a quit.
const char kLoadStopped[] = "the load was stopped by a quit request";

// The largest width or height a game screen can have here.
constexpr int32_t kMaxScreenSide = 16384;

// Reads GEN7, GEN8 and GENL bodies (both passes).
bool ReadHeader(CGameDataView& view, uint32_t body, uint32_t size, bool headerPass)
{
    // The context names the chunk for failures reported through the view while it is in scope.
    CGameDataContext context(view, "header chunk");
    if (size < 2)
        return view.Fail("the body holds %u bytes, too few for the header", size);
    uint8_t v = view.U8(body + 1);
    if (v < 8 || v > 13)
        return view.Fail("format version %u is not read by this runner (8 to 13 are)", v);
    uint32_t orderAt = RoomOrderAt(v);
    // The four extra bytes are the room count. From here on the fixed fields in front of the room
    // order are known to lie inside the body, and size - orderAt - 4 below cannot wrap.
    if (size < orderAt + 4)
        return view.Fail("the body holds %u bytes, too few for a version %u header (%u)", size, v, orderAt + 4);
    uint32_t orderCount = view.U32(body + orderAt, "room order count");
    // Dividing the room left avoids multiplying a count taken from the file. A version 8 body of
    // 112 bytes leaves 112 - 104 = 8 bytes after the count, so at most 2 rooms are accepted.
    if (orderCount > (size - orderAt - 4) / 4)
        return view.Fail("room order count %u does not fit in the chunk", orderCount);

    // Works on a copy of the current header and stores it at the end. A failed read thus leaves
    // the old header whole, and the main pass keeps the texts and ids which only the header pass
    // reads.
    SHeader h = g_GameData.header;
    h.version = v;
    h.gameId = view.I32(body + 20);
    h.lastInstanceId = view.I32(body + 12);
    h.lastTileId = view.I32(body + 16);
    h.width = view.I32(body + 60);
    h.height = view.I32(body + 64);
    // The window and the device are made with this size: a bad file must
    // stop here, not look like a driver failure later.
    if (!view.Failed() && (h.width < 1 || h.height < 1 || h.width > kMaxScreenSide || h.height > kMaxScreenSide))
        return view.Fail("the game screen size %dx%d is not usable (1 to %d each)", h.width, h.height, kMaxScreenSide);
    h.flags = view.U32(body + 68);
    // Only the position and count are kept; the room indices stay in the container.
    h.roomOrderOffset = body + orderAt + 4;
    h.roomOrderCount = orderCount;
    if (headerPass)
    {
        h.debuggerByte = view.U8(body);
        h.title = view.Text(view.U32(body + 4), "game title");
        h.configName = view.Text(view.U32(body + 8), "configuration name");
        h.gameName = view.Text(view.U32(body + 40), "game name");
        for (int i = 0; i < 4; ++i)
            h.identifiers[i] = view.U32(body + 24 + 4 * i);
        // The version decides what these bytes are. In versions 8 and 9 the word at 100 is the
        // room order count, and taking it as a text offset would give a wrong name or a failure.
        // The three fields below follow the same rule.
        h.displayName = v >= 10 ? view.Text(view.U32(body + 100), "display name") : nullptr;
        h.word104 = v >= 11 ? view.U64(body + 104) : 0;
        h.featureBits = v >= 12 ? view.U64(body + 112) : ~0ull;
        h.steamAppId = v >= 13 ? view.I32(body + 120) : 0;
    }
    // The reads above are not tested one by one: a failure stays set in the view, and this single
    // check catches it before anything is stored.
    if (view.Failed())
        return false;
    // A game without a name (offset 0) has no save area and writes nothing;
    // a name it has must make one folder below the data home.
    std::string why;
    if (headerPass && h.gameName != nullptr && !GameData_CheckGameName(h.gameName, &why))
        return view.Fail("%s", why.c_str());
    // A missing name becomes an empty copy, while gameName stays null, so GameHeader_GameName can
    // still tell the two apart.
    h.gameNameCopy = h.gameName ? h.gameName : "";
    h.loaded = true;
    g_GameData.header = h;
    // Has to be set before LoadGameHeader calls RegisterBuiltinFunctions, which passes it on. The
    // flag is switched on here and not off, so a value set elsewhere stands when the header bit is
    // clear.
    if (headerPass && (h.flags & 0x1000u) != 0)
        g_Runner.steam = true;
    return true;
}

// Runs in the header pass, which puts the built-in functions in place before the main pass looks
// up FUNC names. With no hook installed it just logs.
void RegisterBuiltinFunctions()
{
    DebugConsole->Output("InitTQLFunctions\n");
    if (g_GameDataHooks.functionRegistration)
        g_GameDataHooks.functionRegistration(g_Runner.steam);
}

// An entry is a name offset, a length and then the bytecode, starting 8 bytes in. The loop only
// checks that all of it lies inside the data; GameData_CodeName and GameData_CodeBytes later read
// the same words. The list is kept after every entry passed.
bool Code_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk CODE");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "code list");
    for (uint32_t i = 0; i < list.count && !view.Failed(); ++i)
    {
        // Zero marks an empty slot. It keeps its place, so the indices of later codes do not
        // shift.
        uint32_t e = list.At(i);
        if (e == 0)
            continue;
        view.Text(view.U32(e, "code name offset"), "code name");
        // The offset is widened before adding, so an entry near the top of the 32-bit range is
        // refused by the view instead of wrapping to a low address.
        uint32_t length = view.U32(static_cast<uint64_t>(e) + 4, "code length");
        view.Bytes(static_cast<uint64_t>(e) + 8, length, "bytecode");
    }
    if (view.Failed())
        return false;
    g_GameData.code = list;
    return true;
}

// Checks the whole list, then builds the table for text operands. An entry is a length word
// followed by the text and a zero byte, which lets the table point straight into the container
// instead of copying each string.
bool Strings_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk STRG");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "string list");
    for (uint32_t i = 0; i < list.count && !view.Failed(); ++i)
    {
        uint32_t e = list.At(i);
        if (e == 0)
            continue;
        uint32_t length = view.U32(e, "string length");
        // One byte more than the length covers the closing zero. For "hello" the length is 5, so 6
        // bytes must be there and text[5] must be 0. The 64-bit sum keeps a length of 0xFFFFFFFF
        // from turning into 0.
        const uint8_t* text = view.Bytes(static_cast<uint64_t>(e) + 4, static_cast<uint64_t>(length) + 1, "string");
        if (text != nullptr && text[length] != 0)
            view.Fail("string %u at offset %u is not followed by a zero byte", i, e);
    }
    if (view.Failed())
        return false;
    g_GameData.strings = list;
    std::vector<const char*> table(list.count, "");
    for (uint32_t i = 0; i < list.count; ++i)
        if (uint32_t e = list.At(i); e != 0)
            table[i] = reinterpret_cast<const char*>(view.Data() + e + 4);
    // Compares the pointers, not the texts. A second read of the same bytes gives equal pointers,
    // and the new vector is dropped so the table does not move under code objects that hold it.
    if (table != g_GameData.textTable)
        g_GameData.textTable.swap(table);
    return true;
}

// Follows the reference chains of VARI (variable ids in the low 29 bits,
// three flag bits kept) or FUNC (the whole word is the id).
bool ReferenceChains(CGameDataView& view, uint32_t body, uint32_t size, bool variables)
{
    // A record is three words: name offset, reference count and offset of the first reference. A
    // reference is an instruction word with an operand word after it, and the operand holds the
    // distance to the next reference until the id overwrites it. Following a chain with a resolver
    // therefore uses it up: a second run over the same bytes would take ids for distances. VARI is
    // walked in the header pass and FUNC in the main pass for this reason.
    const char* kind = variables ? "variable" : "function";
    const SGameDataChunk* code = GameData_FindChunk("CODE");
    // Without a CODE chunk both bounds are 0, and the count check below refuses any record that
    // claims references.
    uint64_t codeStart = code ? code->body : 0, codeEnd = code ? static_cast<uint64_t>(code->body) + code->size : 0;
    GameDataNameToId resolve = variables ? g_GameData.variableId : g_GameData.functionId;
    // Shared by all records of the chunk, so it also catches two names that claim the same
    // instruction, not just a chain that loops.
    std::unordered_set<uint64_t> visited;
    for (uint32_t r = 0; r + 12 <= size; r += 12)
    {
        uint64_t rec = static_cast<uint64_t>(body) + r;
        const char* name = view.Text(view.U32(rec, "name offset"), "name");
        uint32_t count = view.U32(rec + 4);
        uint32_t first = view.U32(rec + 8);
        if (view.Failed())
            return false;
        if (name == nullptr)
            return view.Fail("%s record %u has no name", kind, r / 12);
        // Every variable name takes its id in record order, referenced or
        // not, so the ids after it are those the compiler counted on.
        if (count == 0 && !variables)
            continue;
        // A reference takes 8 bytes, so a CODE body of 64 bytes holds 8 at most. This also bounds
        // the loop below before it starts.
        if (count > (codeEnd - codeStart) / 8)
            return view.Fail("%s \"%s\" has %u references, more than the code can hold", kind, name, count);
        int32_t id = -1;
        // With a null resolver the chain is still followed and checked, but no name is looked up
        // and no word is changed.
        if (resolve != nullptr)
        {
            id = resolve(name);
            if (id < 0)
            {
                char message[600];
                std::snprintf(message, sizeof message, "Error on load\nUnable to find %s %s\n", kind, name);
                std::fputs(message, stderr);
                Code_Error_Show(message, true);
                Process_Exit(1);
            }
        }
        if (count == 0)
            continue;
        // Signed and 64 bits wide, so a backward distance may take it below the code, even below
        // zero, and the range check still sees it.
        int64_t pos = first;
        for (uint32_t k = 0; k < count; ++k)
        {
            if (pos < static_cast<int64_t>(codeStart) || pos + 8 > static_cast<int64_t>(codeEnd))
                return view.Fail("reference %u of %s \"%s\" at offset %lld lies outside the code", k, kind, name,
                                 static_cast<long long>(pos));
            if (!visited.insert(static_cast<uint64_t>(pos)).second)
                return view.Fail("the reference chain of %s \"%s\" comes back to offset %lld", kind, name,
                                 static_cast<long long>(pos));
            uint32_t word = view.U32(static_cast<uint64_t>(pos) + 4);
            int64_t distance;
            uint32_t patched;
            if (variables)
            {
                // Bit 28 is the sign of the 29-bit distance. A low part of 0x10 means 16 bytes
                // ahead; 0x1FFFFFF8 has the bit set and gives 0x1FFFFFF8 - 0x20000000 = -8. With
                // id 5 the word 0xA0000010 becomes 0xA0000005: the top three bits stay.
                uint32_t low = word & 0x1FFFFFFFu;
                distance = (low & 0x10000000u) ? static_cast<int64_t>(low) - 0x20000000 : low;
                patched = (word & 0xE0000000u) | (static_cast<uint32_t>(id) & 0x1FFFFFFFu);
            }
            else
            {
                distance = static_cast<int32_t>(word);
                patched = static_cast<uint32_t>(id);
            }
            if (resolve != nullptr)
                view.SetU32(static_cast<uint64_t>(pos) + 4, patched);
            // The distance was taken before the word was overwritten. After the last reference it
            // is added too but not used, because the count ends the chain and not a special value.
            pos += distance;
        }
    }
    return !view.Failed();
}

bool VARI_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk VARI");
    return ReferenceChains(view, body, size, true);
}

bool FUNC_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk FUNC");
    return ReferenceChains(view, body, size, false);
}

// The main pass's header: ids for the run state and the room order.
bool GEN8_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    // Stores the header first, as the calls below and GameHeader_RoomOrder read it from there. The
    // texts and the other header-pass fields are left as they were.
    if (!ReadHeader(view, body, size, false))
        return false;
    Run_SetLastInstanceId(g_GameData.header.lastInstanceId);
    Run_SetLastTileId(g_GameData.header.lastTileId);
    // The indices are copied out of the container one by one, since Room_LoadOrder takes a plain
    // array. A game with no rooms passes a count of 0.
    std::vector<int32_t> order(g_GameData.header.roomOrderCount);
    for (uint32_t i = 0; i < g_GameData.header.roomOrderCount; ++i)
        order[i] = GameHeader_RoomOrder(i);
    if (!Room_LoadOrder(order.data(), static_cast<int32_t>(order.size())))
        return view.Fail("the room order could not be kept");
    return true;
}

bool GEN7_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    g_GameData.generation = 700;
    return GEN8_Load(view, body, size);
}

bool OPTN_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    return Option_Load(view, body, size);
}

// The list of a chunk whose own reader is not built yet: checked and kept,
// so that reader can take its records through the view.
bool Chunk_KeepList(CGameDataView& view, const SGameDataChunk& chunk)
{
    // Declared before the context, so the text is still alive when the context ends.
    std::string context = std::string("chunk ") + chunk.name;
    CGameDataContext scope(view, context.c_str());
    SGameDataList list = view.List(chunk.body, static_cast<uint64_t>(chunk.body) + chunk.size, "list");
    if (view.Failed())
        return false;
    // Stored before the chunk's own reader runs, so that reader can already fetch it with
    // GameData_ChunkList.
    g_GameData.lists[chunk.tag] = list;
    return true;
}

// An entry takes 22 bytes, and its last two are the page number. TXTR_Load rewrites that number in
// the entries kept here, so TPAG has to come before TXTR in the container for the rewrite to
// happen.
bool TPAG_Load(CGameDataView& view, const SGameDataChunk& chunk)
{
    if (!Chunk_KeepList(view, chunk))
        return false;
    CGameDataContext context(view, "chunk TPAG");
    SGameDataList list = g_GameData.lists[chunk.tag];
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.At(i) != 0 && view.Bytes(list.At(i), 22, "texture-page entry") == nullptr)
            return false;
    g_GameData.pageEntries = list;
    return true;
}

// Works in three steps: check every page record, let the texture table make the textures, then
// replace page numbers in the TPAG entries by texture ids. The checks come first because the
// texture table is given the bare bytes and not the view.
bool TXTR_Load(CGameDataView& view, const SGameDataChunk& chunk)
{
    if (!Chunk_KeepList(view, chunk))
        return false;
    CGameDataContext context(view, "chunk TXTR");
    SGameDataList list = g_GameData.lists[chunk.tag];
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t e = list.At(i);
        if (e == 0)
            continue;
        // The value is not used; reading it checks that the word is there.
        view.U32(e, "page flags");
        uint32_t data = view.U32(static_cast<uint64_t>(e) + 4, "page data offset");
        // A page without data is accepted. Only images that start with "RAW " are checked further
        // here; others just need their first 4 bytes.
        if (data != 0 && view.Bytes(data, 4, "page image") != nullptr &&
            std::memcmp(view.Data() + data, "RAW ", 4) == 0)
        {
            uint64_t w = view.U32(static_cast<uint64_t>(data) + 4, "RAW width");
            uint64_t h = view.U32(static_cast<uint64_t>(data) + 8, "RAW height");
            uint32_t kind = view.U32(static_cast<uint64_t>(data) + 12, "RAW kind");
            if (!view.Failed() && kind > 1)
                return view.Fail("page %u: RAW kind %u is neither 0 nor 1", i, kind);
            // The pixels start after the 16-byte head, with 4 bytes each for kind 0 and 2 for kind
            // 1. A page of 256 by 128 of kind 1 must have 256 * 128 * 2 = 65536 bytes there.
            view.Bytes(static_cast<uint64_t>(data) + 16, w * h * (kind == 0 ? 4 : 2), "RAW pixels");
        }
        if (view.Failed())
            return false;
    }
    // The texture table makes one texture per page.
    std::string why;
    if (!Texture_LoadTXTR(view.Data(), view.Length(), chunk.body, chunk.size, &why))
        return view.Fail("the texture pages could not be made: %s", why.c_str());
    // Filled with -1 and then page by page, giving one entry per list slot even where the slot is
    // empty.
    g_GameData.textureIds.assign(list.count, -1);
    for (uint32_t i = 0; i < list.count; ++i)
        g_GameData.textureIds[i] = Texture_PageId(static_cast<int32_t>(i));
    for (uint32_t i = 0; i < g_GameData.pageEntries.count; ++i)
    {
        uint32_t e = g_GameData.pageEntries.At(i);
        if (e == 0)
            continue;
        // If an entry names page 2 and textureIds[2] is 7, the word in the kept container becomes
        // 7. From then on it is a texture id, so running this loop again over the same bytes would
        // look up the wrong page.
        int16_t page = view.I16(static_cast<uint64_t>(e) + 20);
        // A page number outside the list is logged and left alone; it does not fail the load. An
        // entry whose page got no texture keeps its number as well.
        if (page < 0 || static_cast<uint32_t>(page) >= list.count)
            DebugConsole->Output("what!!!!\n");
        else if (g_GameData.textureIds[static_cast<size_t>(page)] >= 0)
            view.SetU16(static_cast<uint64_t>(e) + 20, static_cast<uint16_t>(g_GameData.textureIds[static_cast<size_t>(page)]));
    }
    return !view.Failed();
}

// Bytecode text operands stay STRG indices; this checks that every
// instruction and operand fits its code and that every index names a string.
bool Code_PatchStrings(CGameDataView& view, uint32_t body, uint32_t size)
{
    // Runs the entry checks again in this pass, which also fills the code list when no header pass
    // came before. The scan below relies on them for the length of each bytecode.
    if (!Code_Load(view, body, size))
        return false;
    CGameDataContext context(view, "chunk CODE");
    for (uint32_t i = 0; i < g_GameData.code.count; ++i)
    {
        uint32_t e = g_GameData.code.At(i);
        if (e == 0)
            continue;
        uint32_t length = view.U32(static_cast<uint64_t>(e) + 4);
        uint64_t start = static_cast<uint64_t>(e) + 8;
        uint64_t pos = 0;
        while (pos < length)
        {
            // Tested by subtraction, since pos is below length here. The same form guards the
            // operand, so neither can reach into the next entry.
            if (length - pos < 4)
                return view.Fail("code %u: the instruction at %llu is cut short", i, static_cast<unsigned long long>(pos));
            uint32_t word = view.U32(start + pos);
            pos += 4;
            // Bit 0x40 of the top byte tells that an operand follows. Without it the instruction
            // is these 4 bytes alone.
            if (((word >> 24) & 0x40u) == 0)
                continue;
            uint32_t type = (word >> 16) & 0xFu;
            // The operand's size follows from bits 16 to 19. The word 0xC0060000 has the operand
            // bit and type 6, so 4 bytes follow and the next instruction is 8 bytes after this
            // one. A wrong size here would make the scan read operands as instructions.
            uint32_t operand = (type == 0 || type == 3) ? 8 : (type >= 1 && type <= 6) ? 4 : 0;
            if (length - pos < operand)
                return view.Fail("code %u: the operand at %llu is cut short", i, static_cast<unsigned long long>(pos));
            if (type == 6)
            {
                uint32_t index = view.U32(start + pos);
                // An empty slot is refused like an index past the end. The string list must be
                // loaded by now; LoadGameChunks sees to that when the header pass did not.
                if (index >= g_GameData.strings.count || g_GameData.strings.At(index) == 0)
                    return view.Fail("code %u: text operand at %llu names string %u, which does not exist", i,
                                     static_cast<unsigned long long>(pos), index);
            }
            pos += operand;
        }
    }
    return !view.Failed();
}

// How the main pass treats a known tag. TPAG and TXTR have actions of their own because their
// readers take the whole chunk record and keep the list themselves.
enum class EChunkAction
{
    Reader,     // a reader of (view, body, size)
    ListReader, // the list is checked and kept, then the reader runs
    KeepList,   // list only, for a reader that is not built yet
    PageEntries,
    Pages,
    // Known, but without work in the main pass. A tag needs such an entry to be accepted, because
    // one missing from the table fails the load.
    Nothing,
};

// The reader is called for Reader and ListReader only; the other actions leave it null.
struct SChunkDispatch
{
    uint32_t tag;
    EChunkAction action;
    GameDataChunkReader reader;
};

// SOND and AUDO go to the audio engine or the legacy sound table by the
// new-audio option (OPTN comes first).
bool SOND_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    return GameOptions.newAudio ? Audio_Load(view, body, size) : Sound_Init(view, body, size);
}

bool AUDO_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    // Tests the same option as SOND_Load, so sounds and their wave data go to the same side.
    return GameOptions.newAudio ? Audio_WAVs(view, body, size) : Wave_Init(view, body, size);
}

// The main pass's readers by tag.
const SChunkDispatch g_Dispatch[] = {
    {Tag("GEN8"), EChunkAction::Reader, GEN8_Load},
    {Tag("GEN7"), EChunkAction::Reader, GEN7_Load},
    {Tag("GENL"), EChunkAction::Reader, GEN7_Load},
    {Tag("OPTN"), EChunkAction::Reader, OPTN_Load},
    {Tag("EXTN"), EChunkAction::ListReader, Extension_Load},
    {Tag("SOND"), EChunkAction::ListReader, SOND_Load},
    {Tag("AUDO"), EChunkAction::ListReader, AUDO_Load},
    {Tag("SPRT"), EChunkAction::ListReader, SPRT_Load},
    {Tag("BGND"), EChunkAction::ListReader, BGND_Load},
    {Tag("PATH"), EChunkAction::ListReader, Path_Load},
    {Tag("SCPT"), EChunkAction::ListReader, Script_Load},
    {Tag("SHDR"), EChunkAction::ListReader, SHDR_Load},
    {Tag("FONT"), EChunkAction::ListReader, FONT_Load},
    {Tag("TMLN"), EChunkAction::ListReader, TimeLine_Load},
    {Tag("OBJT"), EChunkAction::ListReader, Object_Load},
    {Tag("ROOM"), EChunkAction::ListReader, Room_Load},
    {Tag("DAFL"), EChunkAction::KeepList, nullptr},
    {Tag("TPAG"), EChunkAction::PageEntries, nullptr},
    {Tag("TXTR"), EChunkAction::Pages, nullptr},
    {Tag("CODE"), EChunkAction::Reader, Code_PatchStrings},
    {Tag("FUNC"), EChunkAction::Reader, FUNC_Load},
    {Tag("STRG"), EChunkAction::Nothing, nullptr},
    {Tag("VARI"), EChunkAction::Nothing, nullptr},
    {Tag("HELP"), EChunkAction::Nothing, nullptr},
};

// Null means an unknown tag, which LoadGameChunks reports as an error.
const SChunkDispatch* FindDispatch(uint32_t tag)
{
    for (const SChunkDispatch& d : g_Dispatch)
        if (d.tag == tag)
            return &d;
    return nullptr;
}
}  // namespace

const uint8_t* GameData_Container(size_t* length)
{
    if (length)
        *length = g_GameData.bytes.size();
    // Tests for empty because an empty vector may still return a pointer that is not null.
    return g_GameData.bytes.empty() ? nullptr : g_GameData.bytes.data();
}

CGameDataView& GameData_View()
{
    // The reference stays good for the whole run, but the view behind it is assigned anew when the
    // container changes. Offsets taken earlier do not belong to the new bytes.
    return g_GameData.view;
}

void GameData_TakeContainer(std::vector<uint8_t>& bytes)
{
    // Moves the block by swapping, without a copy. The local then holds the previous container and
    // frees it on return, after BytesReplaced has dropped the pointers into it. Unlike Keep, this
    // resets what was read in every case.
    std::vector<uint8_t> taken;
    taken.swap(bytes);
    g_GameData.bytes.swap(taken);
    BytesReplaced();
}

void GameData_Reset()
{
    // A null pointer does not take the early return in Keep, so the old bytes are dropped even if
    // none were kept. The name resolvers and the registration hook survive a reset; a test that
    // changed the resolvers has to call GameData_UseDefaultIdResolvers.
    Keep(nullptr, 0);
    ForgetReadState();
    g_GameData.header = SHeader{};
    g_GameData.generation = 800;
    g_GameData.failed = false;
    g_GameData.lastError.clear();
    g_GameData.debugBytes.clear();
    g_GameData.debugView = CGameDataView();
    g_GameData.debugInfo = {};
    g_GameData.debugScripts = {};
}

int GameData_WalkChunks(const uint8_t* data, size_t length, SGameDataChunk* chunks, int maxChunks, std::string* error)
{
    // Walks into a local list, leaving the chunks of the kept container untouched.
    std::vector<SGameDataChunk> found;
    std::string why;
    if (!Walk(data, length, found, why))
    {
        if (error)
            *error = why;
        return -1;
    }
    for (int i = 0; i < maxChunks && i < static_cast<int>(found.size()); ++i)
        chunks[i] = found[static_cast<size_t>(i)];
    // The full count, even when fewer were copied: a result above maxChunks means the array was
    // too small. With maxChunks 0 the array is not touched and may be null.
    return static_cast<int>(found.size());
}

// The result points into the chunk list and is good until the next walk or reset. Chunks with an
// empty body are found too, so callers that need content must look at the size.
const SGameDataChunk* GameData_FindChunk(const char* tag)
{
    if (tag == nullptr || std::strlen(tag) != 4)
        return nullptr;
    uint32_t t;
    std::memcpy(&t, tag, 4);
    for (const SGameDataChunk& c : g_GameData.chunks)
        if (c.tag == t)
            return &c;
    return nullptr;
}

SGameDataList GameData_ChunkList(const char* tag)
{
    if (tag == nullptr || std::strlen(tag) != 4)
        return {};
    uint32_t t;
    std::memcpy(&t, tag, 4);
    // Looks up without inserting, so asking for a list that was not read does not create an entry.
    // Tags handled by plain readers, such as CODE, keep no list here.
    auto it = g_GameData.lists.find(t);
    return it == g_GameData.lists.end() ? SGameDataList{} : it->second;
}

bool GameData_LoadFailed()
{
    return g_GameData.failed;
}

const std::string& GameData_LastError()
{
    return g_GameData.lastError;
}

int32_t GameData_FormatVersion()
{
    return g_GameData.header.version;
}

int32_t GameData_FormatGeneration()
{
    return g_GameData.generation;
}

uint32_t GameData_StringCount()
{
    return g_GameData.strings.count;
}

// A zero offset gives null, for an empty slot as well as an index out of range. GameData_TextTable
// differs in giving "" for an empty slot. The text begins after the 4-byte length.
const char* GameData_String(uint32_t index)
{
    uint32_t e = g_GameData.strings.At(index);
    return e == 0 ? nullptr : reinterpret_cast<const char*>(g_GameData.view.Data() + e + 4);
}

const char* const* GameData_TextTable(int32_t* count)
{
    if (count)
        *count = static_cast<int32_t>(g_GameData.textTable.size());
    // Also null when STRG was read but lists no strings.
    return g_GameData.textTable.empty() ? nullptr : g_GameData.textTable.data();
}

uint32_t GameData_CodeCount()
{
    return g_GameData.code.count;
}

const char* GameData_CodeName(uint32_t index)
{
    uint32_t e = g_GameData.code.At(index);
    return e == 0 ? nullptr : g_GameData.view.Text(g_GameData.view.U32(e));
}

// An empty slot gives null and length 0. The bytes are not checked again, because Code_Load tested
// the length against the data before it kept the list.
const uint8_t* GameData_CodeBytes(uint32_t index, uint32_t* length)
{
    uint32_t e = g_GameData.code.At(index);
    uint32_t n = e == 0 ? 0 : g_GameData.view.U32(static_cast<uint64_t>(e) + 4);
    if (length)
        *length = n;
    return e == 0 ? nullptr : g_GameData.view.Data() + e + 8;
}

SGameDataList GameData_TexturePageEntries()
{
    return g_GameData.pageEntries;
}

uint32_t GameData_TexturePageCount()
{
    return static_cast<uint32_t>(g_GameData.textureIds.size());
}

// Asking before TXTR was read gives -1 too, as the table is still empty.
int32_t GameData_TexturePageTexture(uint32_t page)
{
    return page < g_GameData.textureIds.size() ? g_GameData.textureIds[page] : -1;
}

// The offsets in this list go through its own view, not through GameData_View.
SGameDataList GameData_DebugInfoList()
{
    return g_GameData.debugInfo;
}

uint32_t GameData_DebugScriptCount()
{
    return g_GameData.debugScripts.count;
}

const char* GameData_DebugScriptName(uint32_t index)
{
    uint32_t e = g_GameData.debugScripts.At(index);
    // Goes through the debug file's view, as the name offset counts from the start of that file.
    return e == 0 ? nullptr : g_GameData.debugView.Text(g_GameData.debugView.U32(e));
}

bool GameData_HasFunctionRegistration()
{
    return g_GameDataHooks.functionRegistration != nullptr;
}

void GameData_SetFunctionRegistration(GameDataFunctionRegistration registration)
{
    // Must come before LoadGameHeader, which calls the hook right after reading the header. A
    // reset does not clear it.
    g_GameDataHooks.functionRegistration = registration;
}

// Set these before LoadGameHeader: VARI names are resolved in the header pass and FUNC names
// later, in the main pass.
void GameData_SetIdResolvers(GameDataNameToId variableId, GameDataNameToId functionId)
{
    g_GameData.variableId = variableId;
    g_GameData.functionId = functionId;
}

void GameData_UseDefaultIdResolvers()
{
    g_GameData.variableId = Code_Variable_GetId;
    g_GameData.functionId = FunctionIdOf;
}

void LoadGameHeader(const uint8_t* container, size_t length)
{
    // Does nothing when the bytes are already the kept ones, which is why the read state and the
    // header are cleared again below.
    Keep(container, length);
    ForgetReadState();
    g_GameData.header = SHeader{};
    g_GameData.failed = false;
    g_GameData.lastError.clear();
    std::string why;
    // A container whose frame is broken is not read at all.
    if (!Walk(g_GameData.bytes.data(), g_GameData.bytes.size(), g_GameData.chunks, why))
    {
        g_GameData.chunks.clear();
        RecordError(why);
        return;
    }
    CGameDataView& view = g_GameData.view;
    view.ClearError();
    // Chunks are read in file order, and the first failure ends the pass. VARI does not depend on
    // that order for the bounds of CODE, as it takes them from the finished walk.
    for (const SGameDataChunk& c : g_GameData.chunks)
    {
        if (c.size == 0)
            continue;
        bool ok = true;
        if (c.tag == Tag("GEN7") || c.tag == Tag("GEN8") || c.tag == Tag("GENL"))
        {
            DebugConsole->Output("Get Header Information\n");
            // The header must be stored before the built-ins are registered, because the Steam
            // flag comes from it.
            ok = ReadHeader(view, c.body, c.size, true);
            if (ok)
            {
                g_GameData.generation = 800;
                RegisterBuiltinFunctions();
            }
        }
        else if (c.tag == Tag("CODE"))
        {
            DebugConsole->Output("Code_Load()\n");
            ok = Code_Load(view, c.body, c.size);
        }
        else if (c.tag == Tag("STRG"))
        {
            DebugConsole->Output("ID_STRG\n");
            ok = Strings_Load(view, c.body, c.size);
        }
        else if (c.tag == Tag("VARI"))
        {
            DebugConsole->Output("VARI_Load()\n");
            ok = VARI_Load(view, c.body, c.size);
        }
        if (!ok)
        {
            // The text is recorded before it is cleared from the view. An error left in the view
            // would make later reads look failed.
            RecordError(view.Error());
            view.ClearError();
            return;
        }
    }
    // Reached only when no chunk failed; otherwise a main pass would read the strings itself.
    g_GameData.headerPassDone = true;
}

bool LoadGameChunks(const uint8_t* container, size_t length)
{
    DebugConsole->Output("initialise everything!\n");
    // Tables whose modules are not built yet (timelines) join this list
    // with them.
    Sound_Free();
    // The resource tables are emptied before anything new is read, so a second load does not add
    // to the first one's resources.
    Sprite_Free();
    Background_Free();
    Font_Init();
    Script_Init();
    Path_Clear();
    Object_Init();
    Room_Init();
    Option_Init();
    Compiled_AllocGlobalSlots();  // once, when the compiled code declares globals
    Keep(container, length);
    g_GameData.failed = false;
    g_GameData.lastError.clear();
    std::string why;
    // Walks again even after a header pass, as this function can also be given new bytes.
    if (!Walk(g_GameData.bytes.data(), g_GameData.bytes.size(), g_GameData.chunks, why))
    {
        g_GameData.chunks.clear();
        RecordError(why);
        return false;
    }
    CGameDataView& view = g_GameData.view;
    view.ClearError();
    // Bytecode operands name strings: without a header pass over these
    // bytes, the string list is read here.
    const SGameDataChunk* strings = GameData_FindChunk("STRG");
    // The list is read ahead of the loop because STRG may stand after CODE in the container, while
    // the text operand check needs it. A missing or empty STRG is no error here.
    if (!g_GameData.headerPassDone && strings != nullptr && strings->size != 0 &&
        !Strings_Load(view, strings->body, strings->size))
    {
        RecordError(view.Error());
        view.ClearError();
        return false;
    }
    bool result = true;
    for (const SGameDataChunk& c : g_GameData.chunks)
    {
        // Asked between chunks, so a quit takes effect once the current reader has returned. What
        // was loaded up to then stays in its tables.
        if (Window_QuitPending())
        {
            RecordError(kLoadStopped);
            return false;
        }
        DebugConsole->Output("Process Chunk: %s   %d\n", c.name, static_cast<int32_t>(c.size));
        // Empty chunks are skipped before the tag is looked up, so an unknown tag with an empty
        // body is no error. An empty header chunk is skipped too and does not count as a header.
        if (c.size == 0)
            continue;
        const SChunkDispatch* d = FindDispatch(c.tag);
        if (d == nullptr)
        {
            DebugConsole->Output("unknown Chunk %s:%d\n", c.name, static_cast<int32_t>(c.tag));
            RecordError(std::string("unknown chunk \"") + c.name + "\"");
            // The pass goes on, so the remaining chunks are still read and logged, but the load as
            // a whole will fail.
            result = false;
            continue;
        }
        bool ok = true;
        switch (d->action)
        {
            case EChunkAction::Reader: ok = d->reader(view, c.body, c.size); break;
            // The reader runs only if the list passed, so it finds offsets already checked against
            // the chunk.
            case EChunkAction::ListReader: ok = Chunk_KeepList(view, c) && d->reader(view, c.body, c.size); break;
            case EChunkAction::KeepList: ok = Chunk_KeepList(view, c); break;
            case EChunkAction::PageEntries: ok = TPAG_Load(view, c); break;
            case EChunkAction::Pages: ok = TXTR_Load(view, c); break;
            case EChunkAction::Nothing: break;
        }
        if (!ok)
        {
            // One broken chunk ends the pass: later readers may rest on it.
            RecordError(view.Error().empty() ? std::string("chunk ") + c.name + " could not be read" : view.Error());
            view.ClearError();
            return false;
        }
    }
    // The header may also stem from the header pass over the same bytes. After an unknown chunk
    // this is left out, since that error is the one to show.
    if (!g_GameData.header.loaded && result)
    {
        RecordError("the container has no header chunk (GEN8)");
        result = false;
    }
    // Every name of the compiled code gets its id; a missing function has
    // been reported and stops the load.
    if (!Compiled_ResolveNames())
    {
        RecordError("the compiled code names a function the game does not have");
        result = false;
    }
    return result;
}

bool LoadGameData()
{
    DebugConsole->Output("LoadGameData()\n");
    bool ok = false;
    // Passing the kept bytes to the main pass makes Keep return early, so the results of the
    // header pass stay. If that pass failed, the main pass is not started and its error is the one
    // printed.
    if (g_GameData.bytes.empty())
        RecordError("no game data was read");
    else if (!g_GameData.failed)
        ok = LoadGameChunks(g_GameData.bytes.data(), g_GameData.bytes.size());
    if (!ok)
        std::fprintf(stderr, "The game data cannot be loaded: %s\n", g_GameData.lastError.c_str());
    return ok;
}

void LoadDebugChunks(const uint8_t* data, size_t length)
{
    // Null data gives an empty copy whatever the length, and the walk then refuses it. The earlier
    // debug lists are emptied first, so they cannot outlive the bytes they point into.
    g_GameData.debugBytes.assign(data, data + (data ? length : 0));
    g_GameData.debugView = CGameDataView(g_GameData.debugBytes.data(), g_GameData.debugBytes.size());
    g_GameData.debugInfo = {};
    g_GameData.debugScripts = {};
    std::vector<SGameDataChunk> chunks;
    std::string why;
    // A broken frame leaves the lists empty without a message. Nothing here touches the load
    // error, so the game starts all the same.
    if (!Walk(g_GameData.debugBytes.data(), g_GameData.debugBytes.size(), chunks, why))
        return;
    CGameDataView& view = g_GameData.debugView;
    CGameDataContext context(view, "debug-information file");
    // Collected in locals and stored after the last chunk passed: either both lists are taken from
    // the file or neither is.
    SGameDataList info, scripts;
    for (const SGameDataChunk& c : chunks)
    {
        DebugConsole->Output("Process Chunk: %s   %d\n", c.name, static_cast<int32_t>(c.size));
        if (c.size == 0)
            continue;
        uint64_t end = static_cast<uint64_t>(c.body) + c.size;
        if (c.tag == Tag("STRG"))
        {
            view.List(c.body, end, "STRG list");
        }
        else if (c.tag == Tag("DBGI"))
        {
            info = view.List(c.body, end, "DBGI list");
            for (uint32_t i = 0; i < info.count && !view.Failed(); ++i)
                if (info.At(i) != 0)
                {
                    // An entry is a count of words and then the words themselves. The count is
                    // widened before multiplying: 0x40000000 words are 4 GiB, which the view
                    // refuses, while in 32 bits the product would be 0. FindCode later reads these
                    // records without checking them again.
                    uint64_t words = view.U32(info.At(i), "debug record count");
                    view.Bytes(static_cast<uint64_t>(info.At(i)) + 4, words * 4, "debug records");
                }
        }
        else if (c.tag == Tag("SCPT"))
        {
            scripts = view.List(c.body, end, "SCPT list");
            for (uint32_t i = 0; i < scripts.count && !view.Failed(); ++i)
                if (scripts.At(i) != 0)
                    view.Text(view.U32(scripts.At(i), "script name offset"), "script name");
        }
        if (view.Failed())
        {
            // The debug information is optional: a broken file is dropped.
            DebugConsole->Output("Ignoring the debug information: %s\n", view.Error().c_str());
            view.ClearError();
            return;
        }
    }
    g_GameData.debugInfo = info;
    g_GameData.debugScripts = scripts;
}

bool GameData_CheckGameName(const char* name, std::string* why)
{
    // Returns false in every case, so a check can end with it. The message is built only if the
    // caller wants it; control bytes are shown as text, a tab as \x09, and a long name is cut near
    // 300 bytes.
    auto refuse = [&](const char* reason) {
        if (why == nullptr)
            return false;
        std::string shown;
        for (const char* p = name ? name : ""; *p && shown.size() < 300; ++p)
        {
            auto c = static_cast<unsigned char>(*p);
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += (c < 0x20 || c == 0x7F) ? std::string(hex) : std::string(1, *p);
        }
        *why = "the game name \"" + shown + "\" " + reason + ", so it cannot name the save folder";
        return false;
    };
    // ReadHeader does not ask about a header without a name, but a name that is present and empty
    // comes here and fails the load.
    if (name == nullptr || name[0] == '\0')
        return refuse("is empty");
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return refuse("is a folder reference");
    if (std::strlen(name) > 255)
        return refuse("is longer than 255 bytes");
    for (const char* p = name; *p; ++p)
    {
        // Unsigned, so bytes from 0x80 up do not count as negative and fall under the control
        // test. Names in UTF-8 pass.
        auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\')
            return refuse("holds a folder separator");
        if (c < 0x20 || c == 0x7F)
            return refuse("holds a control byte");
    }
    return true;
}

bool GameHeader_Loaded() { return g_GameData.header.loaded; }
const char* GameHeader_Title() { return g_GameData.header.title; }
const char* GameHeader_ConfigName() { return g_GameData.header.configName; }
// Null when the game has no name, though the copy is an empty text then. The pointer should not be
// held across a load, as each successful header read assigns the copy again.
const char* GameHeader_GameName() { return g_GameData.header.gameName ? g_GameData.header.gameNameCopy.c_str() : nullptr; }
const char* GameHeader_DisplayName() { return g_GameData.header.displayName; }
uint32_t GameHeader_Flags() { return g_GameData.header.flags; }
int32_t GameHeader_Width() { return g_GameData.header.width; }
int32_t GameHeader_Height() { return g_GameData.header.height; }
// Gives 1 until a header pass has read the byte.
uint8_t GameHeader_DebuggerDisabledByte() { return g_GameData.header.debuggerByte; }
int32_t GameHeader_GameId() { return g_GameData.header.gameId; }
int32_t GameHeader_LastInstanceId() { return g_GameData.header.lastInstanceId; }
int32_t GameHeader_LastTileId() { return g_GameData.header.lastTileId; }
// All ones before version 12, so each feature bit reads as set for older games.
uint64_t GameHeader_FeatureBits() { return g_GameData.header.featureBits; }
int32_t GameHeader_SteamAppId() { return g_GameData.header.steamAppId; }
uint32_t GameHeader_RoomOrderCount() { return g_GameData.header.roomOrderCount; }

int32_t GameHeader_RoomOrder(uint32_t index)
{
    if (index >= g_GameData.header.roomOrderCount)
        return -1;
    // Read from the container at each call. ReadHeader made sure that the whole order fits in the
    // chunk, so testing the index against the count is enough.
    return g_GameData.view.I32(static_cast<uint64_t>(g_GameData.header.roomOrderOffset) + 4ull * index);
}
