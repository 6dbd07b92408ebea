// A readable summary of a container.
#include <cstdio>
#include <sstream>

#include "GameDataWriter.h"
#include "runtime/GameData/GameData.h"

namespace gamedata
{
namespace
{
// Quotes the text so that an empty one, shown as "", can be told from no text at all.
std::string Show(const Text& t)
{
    return t ? "\"" + *t + "\"" : std::string("(none)");
}

template <typename T>
size_t Filled(const std::vector<std::optional<T>>& items)
{
    size_t n = 0;
    for (const auto& i : items)
        n += i.has_value();
    return n;
}

// The default detail for Names. Its empty result also suppresses the space that would follow the
// name.
template <typename T>
std::string NoDetail(const T&)
{
    return std::string();
}

// One line per filled slot: index, name, then what detail() says of it.
template <typename T, typename D = std::string (*)(const T&)>
void Names(std::ostringstream& out, const char* what, const std::vector<std::optional<T>>& items,
           D detail = &NoDetail<T>)
{
    // T must have a name member, and detail is called for filled slots only. Slots are numbered by
    // position, so with 0 and 2 filled the lines read 0 and 2, matching the indexes other records
    // use.
    out << what << ": " << items.size() << " slots, " << Filled(items) << " filled\n";
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i])
        {
            std::string more = detail(*items[i]);
            out << "  " << i << ": " << Show(items[i]->name) << (more.empty() ? "" : " ") << more << "\n";
        }
}

std::string SpriteDetail(const Sprite& s)
{
    std::ostringstream o;
    o << s.width << "x" << s.height << ", " << s.frames.size() << " frames, origin (" << s.xOrigin << ","
      << s.yOrigin << "), box " << s.bboxLeft << ".." << s.bboxRight << " x " << s.bboxTop << ".." << s.bboxBottom
      << (s.precise ? ", precise" : "");
    return o.str();
}

std::string FontDetail(const Font& f)
{
    std::ostringstream o;
    // The first character is the low 16 bits of rangeWord; the mask drops the charset and
    // antialias parts stored above them.
    o << Show(f.displayName) << " size " << f.size << (f.bold ? " bold" : "") << (f.italic ? " italic" : "")
      << ", characters " << (f.rangeWord & 0xFFFFu) << " to " << f.lastChar << ", " << f.glyphs.size() << " glyphs";
    return o.str();
}

std::string ObjectDetail(const Object& x)
{
    std::ostringstream o;
    o << "sprite " << x.sprite << ", depth " << x.depth << ", parent " << x.parent << (x.visible ? "" : ", invisible")
      << (x.solid ? ", solid" : "") << (x.persistent ? ", persistent" : "");
    // Adds up the events of all types; the lists are kept apart by type in the object.
    size_t events = 0;
    for (const auto& list : x.events)
        events += list.size();
    o << ", " << events << " events";
    return o.str();
}

std::string ScriptDetail(const Script& s)
{
    // Source text wins over the code index, so the index is shown only for a script that has no
    // source.
    return s.source ? std::string("source") : "code " + std::to_string(s.codeIndex);
}
}  // namespace

// Works in two passes: the chunk table first, then the decoded records. A failure in either adds a
// "broken" line and returns what was gathered so far, so a container whose records cannot be read
// still shows its chunks.
std::string DumpContainer(const std::vector<uint8_t>& bytes)
{
    std::ostringstream out;
    std::vector<SGameDataChunk> chunks(4096);
    std::string error;
    int n = GameData_WalkChunks(bytes.data(), bytes.size(), chunks.data(), 4096, &error);
    out << "container: " << bytes.size() << " bytes\n";
    if (n < 0)
    {
        out << "broken: " << error << "\n";
        return out.str();
    }
    out << "chunks: " << n << "\n";
    // The second condition keeps the index inside the 4096 entries of the array should n be
    // larger; the count printed above is n itself.
    for (int i = 0; i < n && i < 4096; ++i)
    {
        char line[96];
        std::snprintf(line, sizeof line, "  %s  offset %8u  size %8u\n", chunks[static_cast<size_t>(i)].name,
                      chunks[static_cast<size_t>(i)].offset, chunks[static_cast<size_t>(i)].size);
        out << line;
    }
    Game g;
    if (!ReadContainer(bytes, g, error))
    {
        out << "broken: " << error << "\n";
        return out.str();
    }
    const General& h = g.general;
    // The cast makes the version print as a number even if its type is character-sized. std::hex
    // stays in force on the stream, so std::dec must follow the flags or the later numbers would
    // come out in hexadecimal.
    out << "header: version " << int(h.version) << ", game " << Show(h.gameName) << ", display name "
        << Show(h.displayName) << ", title " << Show(h.title) << ", " << h.width << "x" << h.height << ", flags 0x"
        << std::hex << h.flags << std::dec << ", game id " << h.gameId << "\n";
    out << "room order:";
    for (int32_t r : h.roomOrder)
        out << " " << r;
    out << "\n";
    out << "options: " << g.options.constants.size() << " constants\n";
    for (const Constant& c : g.options.constants)
        out << "  " << Show(c.name) << " = " << Show(c.value) << "\n";
    Names(out, "extensions", g.extensions);
    Names(out, "sounds", g.sounds);
    Names(out, "sprites", g.sprites, &SpriteDetail);
    Names(out, "backgrounds", g.backgrounds, [&g](const Background& b) {
        // The picture's size comes from the page entry, so the index is tested for negative, past
        // the end and empty slot, in that order, before it is used.
        if (b.entry < 0 || static_cast<size_t>(b.entry) >= g.pageEntries.size() || !g.pageEntries[b.entry])
            return std::string("no picture");
        const PageEntry& e = *g.pageEntries[b.entry];
        return std::to_string(e.tgtW) + "x" + std::to_string(e.tgtH);
    });
    Names(out, "paths", g.paths);
    Names(out, "scripts", g.scripts, &ScriptDetail);
    Names(out, "shaders", g.shaders);
    Names(out, "fonts", g.fonts, &FontDetail);
    Names(out, "timelines", g.timelines);
    Names(out, "objects", g.objects, &ObjectDetail);
    Names(out, "rooms", g.rooms);
    // Adds the details of rooms as a second list after their names, under the same slot numbers.
    for (size_t i = 0; i < g.rooms.size(); ++i)
        if (g.rooms[i])
            out << "  room " << i << ": " << g.rooms[i]->width << "x" << g.rooms[i]->height << ", "
                << g.rooms[i]->instances.size() << " instances, " << g.rooms[i]->tiles.size() << " tiles, speed "
                << g.rooms[i]->speed << (g.rooms[i]->viewsEnabled ? ", views" : "") << "\n";
    // From here on the totals are list sizes, which for lists with slots include the empty ones.
    out << "texture-page entries: " << g.pageEntries.size() << "\n";
    out << "texture pages: " << g.texturePages.size() << "\n";
    for (size_t i = 0; i < g.texturePages.size(); ++i)
        if (g.texturePages[i])
            out << "  " << i << ": " << g.texturePages[i]->data.size() << " bytes of image data\n";
    out << "code entries: " << g.code.size() << "\n";
    out << "variables: " << g.variables.size() << ", functions: " << g.functions.size() << "\n";
    out << "strings: " << g.strings.size() << "\n";
    out << "audio files: " << g.audio.size() << "\n";
    for (const RawChunk& c : g.extraChunks)
        out << "other chunk " << c.tag << ": " << c.body.size() << " bytes\n";
    return out.str();
}
}  // namespace gamedata
