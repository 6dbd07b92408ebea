// The game-data writer: a description of a game in plain structures, turned
// into a FORM container (WriteContainer) and read back (ReadContainer).
// Layout choices are written down in README.md beside this file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamedata
{
using Text = std::optional<std::string>;  // nullopt is written as offset 0

struct General  // GEN8
{
    uint8_t debuggerByte = 1;  // bit 0 set: no debugger
    uint8_t version = 13;      // 8 to 13
    Text title, configName, gameName, displayName;
    int32_t lastInstanceId = 100000;
    int32_t lastTileId = 10000000;
    int32_t gameId = 0;
    std::array<uint32_t, 4> identifiers{};
    int32_t width = 640, height = 480;
    uint32_t flags = 0;
    uint64_t word104 = 0;
    uint64_t featureBits = ~0ull;
    int32_t steamAppId = 0;
    std::vector<int32_t> roomOrder;
    bool operator==(const General&) const = default;
};

struct Constant
{
    Text name, value;
    bool operator==(const Constant&) const = default;
};

struct Options  // OPTN: words at body offsets 0..136 (index = offset / 4)
{
    std::array<uint32_t, 35> words{};
    Text text104;  // the word at 104 is this text's offset
    std::vector<Constant> constants;
    Options();     // the runner's defaults
    bool operator==(const Options&) const = default;
};

struct ExtFunction
{
    Text name, externalName;
    int32_t id = 0, callConvention = 12, resultKind = 2;
    std::vector<int32_t> argKinds;
    bool operator==(const ExtFunction&) const = default;
};
struct ExtFile
{
    Text fileName, finalName, initName;
    int32_t kind = 4;
    std::vector<ExtFunction> functions;
    bool operator==(const ExtFile&) const = default;
};
struct Extension
{
    Text firstString, name;
    std::vector<ExtFile> files;
    bool operator==(const Extension&) const = default;
};

struct Sound
{
    Text name, extension, fileName;
    int32_t kind = 0, effects = 0;
    float volume = 1.0f, pan = 0.0f;
    uint32_t preload = 0;
    int32_t audioIndex = -1;
    bool operator==(const Sound&) const = default;
};

struct PageEntry  // TPAG
{
    int16_t srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int16_t tgtX = 0, tgtY = 0, tgtW = 0, tgtH = 0;
    int16_t imgW = 0, imgH = 0;
    int16_t page = 0;  // index into the texture pages
    bool operator==(const PageEntry&) const = default;
};

struct Sprite
{
    Text name;
    int32_t width = 0, height = 0;
    int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
    uint32_t transparent = 1, smooth = 0, preload = 1;
    int32_t bboxMode = 0;
    uint32_t precise = 0;
    int32_t xOrigin = 0, yOrigin = 0;
    std::vector<int32_t> frames;               // page-entry indices (-1: offset 0)
    std::vector<std::vector<uint8_t>> masks;   // each height rows of (width + 7) / 8 bytes
    bool operator==(const Sprite&) const = default;
};

struct Background
{
    Text name;
    uint32_t transparent = 0, smooth = 0, preload = 0;
    int32_t entry = -1;  // page-entry index, -1 none
    bool operator==(const Background&) const = default;
};

struct PathPoint
{
    float x = 0, y = 0, speed = 100;
    bool operator==(const PathPoint&) const = default;
};
struct Path
{
    Text name;
    int32_t kind = 0;
    uint32_t closed = 1;
    int32_t precision = 4;
    std::vector<PathPoint> points;
    bool operator==(const Path&) const = default;
};

struct Script
{
    Text name;
    int32_t codeIndex = -1;  // written unless source is given
    Text source;             // the second word is this text's offset instead
    bool operator==(const Script&) const = default;
};

struct Shader
{
    Text name;
    uint32_t kind = 1;
    std::array<Text, 8> sources;  // four vertex/fragment pairs
    std::vector<Text> attributes;
    bool operator==(const Shader&) const = default;
};

struct Kerning
{
    uint16_t other = 0;
    int16_t amount = 0;
    bool operator==(const Kerning&) const = default;
};
struct Glyph
{
    uint16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0, shift = 0, offset = 0;
    std::vector<Kerning> kerning;
    bool operator==(const Glyph&) const = default;
};
struct Font
{
    Text name, displayName;
    int32_t size = 12, bold = 0, italic = 0;
    uint32_t rangeWord = 32;  // first character | charset << 16 | (antialias + 1) << 24
    int32_t lastChar = 127;
    int32_t entry = -1;
    float xScale = 1, yScale = 1;
    std::vector<Glyph> glyphs;  // ascending character order
    bool operator==(const Font&) const = default;
};

// An event record: number, then one action holding the code index (or, for
// data without compiled code, the offset of the source text at +60).
struct Event
{
    int32_t number = 0;
    int32_t codeIndex = -1;
    Text source;
    bool operator==(const Event&) const = default;
};

struct Moment
{
    int32_t time = 0;
    Event event;
    bool operator==(const Moment&) const = default;
};
struct Timeline
{
    Text name;
    std::vector<Moment> moments;  // ascending time
    bool operator==(const Timeline&) const = default;
};

struct PhysicsPoint
{
    float x = 0, y = 0;
    bool operator==(const PhysicsPoint&) const = default;
};
struct Object
{
    Text name;
    int32_t sprite = -1;
    uint32_t visible = 1, solid = 0;
    int32_t depth = 0;
    uint32_t persistent = 0;
    int32_t parent = -100, mask = -1;
    // From format version 6 on; the last three from version 9 on.
    uint32_t usesPhysics = 0, sensor = 0;
    int32_t shape = 1;
    float density = 0.5f, restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f;
    float friction = 0.2f;
    uint32_t awake = 1, kinematic = 0;
    std::vector<PhysicsPoint> points;
    std::array<std::vector<Event>, 12> events;
    bool operator==(const Object&) const = default;
};

struct RoomBackground
{
    std::array<int32_t, 10> words{0, 0, -1, 0, 0, 1, 1, 0, 0, 0};  // visible .. stretch
    bool operator==(const RoomBackground&) const = default;
};
struct RoomView
{
    std::array<int32_t, 14> words{0, 0, 0, 640, 480, 0, 0, 640, 480, 32, 32, -1, -1, -1};
    bool operator==(const RoomView&) const = default;
};
struct RoomInstance
{
    int32_t x = 0, y = 0, object = 0, id = 100001, creationCode = -1;
    float xScale = 1, yScale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float rotation = 0;
    bool operator==(const RoomInstance&) const = default;
};
struct Tile
{
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 10000001;
    float xScale = 1, yScale = 1;
    uint32_t colour = 0xFFFFFFFF;
    bool operator==(const Tile&) const = default;
};
struct Room
{
    Text name, caption;
    int32_t width = 640, height = 480, speed = 30, persistent = 0;
    uint32_t colour = 0xC0C0C0;
    int32_t showColour = 1, creationCode = -1, viewsEnabled = 0;
    std::array<RoomBackground, 8> backgrounds;
    std::array<RoomView, 8> views;
    std::vector<RoomInstance> instances;
    std::vector<Tile> tiles;
    int32_t physicsWorld = 0;
    std::array<int32_t, 4> physicsBounds{};
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    bool operator==(const Room&) const = default;
};

struct TexturePage
{
    uint32_t flags = 0;
    std::vector<uint8_t> data;  // an image file (PNG) or a "RAW " block
    bool operator==(const TexturePage&) const = default;
};
// A "RAW " block of width x height pixels (kind 0: R, G, B, A bytes; kind 1: 16-bit).
std::vector<uint8_t> MakeRawPage(uint32_t width, uint32_t height, uint32_t kind, const std::vector<uint8_t>& pixels);

struct Code
{
    Text name;
    std::vector<uint8_t> bytecode;
    bool operator==(const Code&) const = default;
};

// A place in the code: the instruction at byte `offset` of code entry `code`;
// its operand word follows it.
struct Reference
{
    uint32_t code = 0, offset = 0;
    bool operator==(const Reference&) const = default;
};
struct NameRefs  // VARI and FUNC records
{
    std::string name;
    std::vector<Reference> references;
    bool operator==(const NameRefs&) const = default;
};

struct RawChunk  // written as it stands after the others
{
    std::string tag;
    std::vector<uint8_t> body;
    bool operator==(const RawChunk&) const = default;
};

struct Game
{
    General general;
    Options options;
    std::vector<std::optional<Extension>> extensions;
    std::vector<std::optional<Sound>> sounds;
    std::vector<std::optional<Sprite>> sprites;
    std::vector<std::optional<Background>> backgrounds;
    std::vector<std::optional<Path>> paths;
    std::vector<std::optional<Script>> scripts;
    std::vector<std::optional<Shader>> shaders;
    std::vector<std::optional<Font>> fonts;
    std::array<uint16_t, 256> fontCodePoints;  // the character of each byte value
    std::vector<std::optional<Timeline>> timelines;
    std::vector<std::optional<Object>> objects;
    std::vector<std::optional<Room>> rooms;
    std::vector<std::optional<PageEntry>> pageEntries;
    std::vector<Code> code;
    std::vector<NameRefs> variables;
    std::vector<NameRefs> functions;
    std::vector<std::string> strings;  // STRG indices 0.. (bytecode text operands); other texts follow
    std::vector<std::optional<TexturePage>> texturePages;
    std::vector<std::optional<std::vector<uint8_t>>> audio;  // AUDO files
    std::vector<RawChunk> extraChunks;
    Game();
    bool operator==(const Game&) const = default;
};

// The container of a game. Throws std::invalid_argument when the description
// cannot be written (a reference to a missing entry, a tag not of 4 bytes).
std::vector<uint8_t> WriteContainer(const Game& game);

// Reads a container back into a description through the engine's
// bounds-checked view. Texts pooled by the writer come back in `strings`
// after the explicit ones. False with a message when the container is broken.
bool ReadContainer(const std::vector<uint8_t>& bytes, Game& game, std::string& error);

// A readable summary: chunk tags and sizes, counts of each resource, names.
std::string DumpContainer(const std::vector<uint8_t>& bytes);

// Loads a description folder (game.json and the files it names).
bool LoadDescription(const std::string& folder, Game& game, std::string& error);
}  // namespace gamedata
