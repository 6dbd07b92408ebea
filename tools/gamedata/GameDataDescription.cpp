// Reads a description folder: game.json and the files it names.
#include <json-c/json.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "GameDataWriter.h"

namespace gamedata
{
namespace
{
using J = json_object*;

std::string g_Folder;

J Get(J o, const char* key)
{
    J v = nullptr;
    return (o && json_object_object_get_ex(o, key, &v)) ? v : nullptr;
}

int64_t Int(J o, const char* key, int64_t fallback)
{
    J v = Get(o, key);
    if (v == nullptr)
        return fallback;
    if (json_object_is_type(v, json_type_boolean))
        return json_object_get_boolean(v) ? 1 : 0;
    if (json_object_is_type(v, json_type_string))
    {
        // "0x..." for colours and flags
        const char* s = json_object_get_string(v);
        char* end = nullptr;
        long long n = s[0] == '-' ? std::strtoll(s, &end, 0) : static_cast<long long>(std::strtoull(s, &end, 0));
        if (end == s || *end != '\0')
            throw std::invalid_argument(std::string("\"") + key + "\" is not a number: " + s);
        return n;
    }
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
        throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
    return json_object_get_int64(v);
}

template <typename T>
void SetInt(J o, const char* key, T& field)
{
    field = static_cast<T>(Int(o, key, static_cast<int64_t>(field)));
}

void SetReal(J o, const char* key, float& field)
{
    if (J v = Get(o, key))
        field = static_cast<float>(json_object_get_double(v));
}

void SetText(J o, const char* key, Text& field)
{
    J v = nullptr;
    if (!o || !json_object_object_get_ex(o, key, &v))
        return;
    field = v == nullptr ? Text() : Text(json_object_get_string(v));
}

size_t Count(J array)
{
    return array && json_object_is_type(array, json_type_array) ? json_object_array_length(array) : 0;
}

J At(J array, size_t i)
{
    return json_object_array_get_idx(array, i);
}

std::vector<uint8_t> ReadBinary(const std::string& name)
{
    std::string path = g_Folder + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::invalid_argument("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A list of records, null entries leaving empty slots.
template <typename T, typename F>
void Slots(J root, const char* key, std::vector<std::optional<T>>& out, F read)
{
    J array = Get(root, key);
    for (size_t i = 0; i < Count(array); ++i)
    {
        J item = At(array, i);
        if (item == nullptr)
            out.emplace_back();
        else
            out.emplace_back(read(item));
    }
}

Event ReadEvent(J o)
{
    Event e;
    SetInt(o, "number", e.number);
    SetInt(o, "code", e.codeIndex);
    SetText(o, "source", e.source);
    return e;
}

// Mask rows as texts: '#' (or 'x', '1') solid, anything else clear.
std::vector<uint8_t> ReadMask(J rows, int32_t width, int32_t height)
{
    size_t stride = static_cast<size_t>((width + 7) / 8);
    std::vector<uint8_t> mask(stride * static_cast<size_t>(height), 0);
    if (Count(rows) != static_cast<size_t>(height))
        throw std::invalid_argument("a mask needs one row per pixel of height");
    for (int32_t y = 0; y < height; ++y)
    {
        std::string row = json_object_get_string(At(rows, static_cast<size_t>(y)));
        for (int32_t x = 0; x < width && x < static_cast<int32_t>(row.size()); ++x)
            if (row[static_cast<size_t>(x)] == '#' || row[static_cast<size_t>(x)] == 'x' || row[static_cast<size_t>(x)] == '1')
                mask[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return mask;
}

void ReadGame(J root, Game& g)
{
    if (J h = Get(root, "general"))
    {
        General& x = g.general;
        SetInt(h, "debuggerByte", x.debuggerByte);
        SetInt(h, "version", x.version);
        SetText(h, "title", x.title);
        SetText(h, "configName", x.configName);
        SetText(h, "gameName", x.gameName);
        SetText(h, "displayName", x.displayName);
        SetInt(h, "lastInstanceId", x.lastInstanceId);
        SetInt(h, "lastTileId", x.lastTileId);
        SetInt(h, "gameId", x.gameId);
        SetInt(h, "width", x.width);
        SetInt(h, "height", x.height);
        SetInt(h, "flags", x.flags);
        SetInt(h, "featureBits", x.featureBits);
        SetInt(h, "steamAppId", x.steamAppId);
        J order = Get(h, "roomOrder");
        for (size_t i = 0; i < Count(order); ++i)
            x.roomOrder.push_back(json_object_get_int(At(order, i)));
    }
    if (J o = Get(root, "options"))
    {
        static const struct
        {
            const char* key;
            size_t word;
        } named[] = {{"fullScreen", 0},       {"newAudio", 2},         {"showCursor", 4},
                     {"windowColour", 8},     {"setDisplayMode", 9},   {"colourDepth", 10},
                     {"resolution", 11},      {"frequency", 12},       {"altEnterSwitches", 15},
                     {"freezeWhenInactive", 22}, {"abortOnAllErrors", 32}, {"uninitialisedVariables", 33}};
        for (const auto& n : named)
            SetInt(o, n.key, g.options.words[n.word]);
        SetText(o, "text104", g.options.text104);
        J constants = Get(o, "constants");
        for (size_t i = 0; i < Count(constants); ++i)
        {
            Constant c;
            SetText(At(constants, i), "name", c.name);
            SetText(At(constants, i), "value", c.value);
            g.options.constants.push_back(c);
        }
    }
    Slots(root, "sounds", g.sounds, [](J o) {
        Sound s;
        SetText(o, "name", s.name);
        SetText(o, "extension", s.extension);
        SetText(o, "fileName", s.fileName);
        SetInt(o, "kind", s.kind);
        SetInt(o, "effects", s.effects);
        SetReal(o, "volume", s.volume);
        SetReal(o, "pan", s.pan);
        SetInt(o, "preload", s.preload);
        SetInt(o, "audio", s.audioIndex);
        return s;
    });
    Slots(root, "audio", g.audio, [](J o) { return ReadBinary(json_object_get_string(Get(o, "file"))); });
    Slots(root, "texturePages", g.texturePages, [](J o) {
        TexturePage p;
        SetInt(o, "flags", p.flags);
        J file = Get(o, "file");
        if (file == nullptr)
            throw std::invalid_argument("a texture page needs \"file\"");
        p.data = ReadBinary(json_object_get_string(file));
        return p;
    });
    Slots(root, "pageEntries", g.pageEntries, [](J o) {
        PageEntry e;
        auto four = [&](const char* key, int16_t& a, int16_t& b, int16_t& c, int16_t& d) {
            J v = Get(o, key);
            if (Count(v) != 4)
                throw std::invalid_argument(std::string("a page entry needs \"") + key + "\": [x, y, w, h]");
            a = static_cast<int16_t>(json_object_get_int(At(v, 0)));
            b = static_cast<int16_t>(json_object_get_int(At(v, 1)));
            c = static_cast<int16_t>(json_object_get_int(At(v, 2)));
            d = static_cast<int16_t>(json_object_get_int(At(v, 3)));
        };
        four("source", e.srcX, e.srcY, e.srcW, e.srcH);
        four("target", e.tgtX, e.tgtY, e.tgtW, e.tgtH);
        e.imgW = e.tgtW;
        e.imgH = e.tgtH;
        SetInt(o, "imageWidth", e.imgW);
        SetInt(o, "imageHeight", e.imgH);
        SetInt(o, "page", e.page);
        return e;
    });
    Slots(root, "sprites", g.sprites, [](J o) {
        Sprite s;
        SetText(o, "name", s.name);
        SetInt(o, "width", s.width);
        SetInt(o, "height", s.height);
        s.bboxRight = s.width - 1;
        s.bboxBottom = s.height - 1;
        SetInt(o, "bboxLeft", s.bboxLeft);
        SetInt(o, "bboxRight", s.bboxRight);
        SetInt(o, "bboxBottom", s.bboxBottom);
        SetInt(o, "bboxTop", s.bboxTop);
        SetInt(o, "transparent", s.transparent);
        SetInt(o, "smooth", s.smooth);
        SetInt(o, "preload", s.preload);
        SetInt(o, "bboxMode", s.bboxMode);
        SetInt(o, "precise", s.precise);
        SetInt(o, "xOrigin", s.xOrigin);
        SetInt(o, "yOrigin", s.yOrigin);
        J frames = Get(o, "frames");
        for (size_t i = 0; i < Count(frames); ++i)
            s.frames.push_back(json_object_get_int(At(frames, i)));
        J masks = Get(o, "masks");
        if (masks == nullptr)
        {
            size_t stride = static_cast<size_t>((s.width + 7) / 8);
            std::vector<uint8_t> solid(stride * static_cast<size_t>(s.height), 0);
            for (int32_t y = 0; y < s.height; ++y)
                for (int32_t x = 0; x < s.width; ++x)
                    solid[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            s.masks.push_back(solid);
        }
        for (size_t i = 0; i < Count(masks); ++i)
            s.masks.push_back(ReadMask(At(masks, i), s.width, s.height));
        return s;
    });
    Slots(root, "backgrounds", g.backgrounds, [](J o) {
        Background b;
        SetText(o, "name", b.name);
        SetInt(o, "transparent", b.transparent);
        SetInt(o, "smooth", b.smooth);
        SetInt(o, "preload", b.preload);
        SetInt(o, "entry", b.entry);
        return b;
    });
    Slots(root, "paths", g.paths, [](J o) {
        Path p;
        SetText(o, "name", p.name);
        SetInt(o, "kind", p.kind);
        SetInt(o, "closed", p.closed);
        SetInt(o, "precision", p.precision);
        J points = Get(o, "points");
        for (size_t i = 0; i < Count(points); ++i)
        {
            J pt = At(points, i);
            PathPoint x;
            SetReal(pt, "x", x.x);
            SetReal(pt, "y", x.y);
            SetReal(pt, "speed", x.speed);
            p.points.push_back(x);
        }
        return p;
    });
    Slots(root, "scripts", g.scripts, [](J o) {
        Script s;
        SetText(o, "name", s.name);
        SetInt(o, "code", s.codeIndex);
        SetText(o, "source", s.source);
        return s;
    });
    Slots(root, "fonts", g.fonts, [](J o) {
        Font f;
        SetText(o, "name", f.name);
        SetText(o, "displayName", f.displayName);
        SetInt(o, "size", f.size);
        SetInt(o, "bold", f.bold);
        SetInt(o, "italic", f.italic);
        uint32_t first = 32, charset = 0, antialias = 0;
        SetInt(o, "firstChar", first);
        SetInt(o, "charset", charset);
        SetInt(o, "antialias", antialias);
        f.rangeWord = (first & 0xFFFFu) | (charset & 0xFFu) << 16 | (antialias ? ((antialias + 1) & 0xFFu) << 24 : 0);
        SetInt(o, "lastChar", f.lastChar);
        SetInt(o, "entry", f.entry);
        SetReal(o, "xScale", f.xScale);
        SetReal(o, "yScale", f.yScale);
        J glyphs = Get(o, "glyphs");
        for (size_t i = 0; i < Count(glyphs); ++i)
        {
            J gl = At(glyphs, i);
            Glyph x;
            SetInt(gl, "char", x.character);
            SetInt(gl, "x", x.x);
            SetInt(gl, "y", x.y);
            SetInt(gl, "width", x.width);
            SetInt(gl, "height", x.height);
            SetInt(gl, "shift", x.shift);
            SetInt(gl, "offset", x.offset);
            f.glyphs.push_back(x);
        }
        return f;
    });
    Slots(root, "timelines", g.timelines, [](J o) {
        Timeline t;
        SetText(o, "name", t.name);
        J moments = Get(o, "moments");
        for (size_t i = 0; i < Count(moments); ++i)
        {
            Moment m;
            SetInt(At(moments, i), "time", m.time);
            m.event = ReadEvent(At(moments, i));
            m.event.number = m.time;
            t.moments.push_back(m);
        }
        return t;
    });
    Slots(root, "objects", g.objects, [](J o) {
        Object x;
        SetText(o, "name", x.name);
        SetInt(o, "sprite", x.sprite);
        SetInt(o, "visible", x.visible);
        SetInt(o, "solid", x.solid);
        SetInt(o, "depth", x.depth);
        SetInt(o, "persistent", x.persistent);
        SetInt(o, "parent", x.parent);
        SetInt(o, "mask", x.mask);
        if (J events = Get(o, "events"))
            for (size_t t = 0; t < 12; ++t)
            {
                J list = Get(events, std::to_string(t).c_str());
                for (size_t i = 0; i < Count(list); ++i)
                    x.events[t].push_back(ReadEvent(At(list, i)));
            }
        return x;
    });
    Slots(root, "rooms", g.rooms, [](J o) {
        Room r;
        SetText(o, "name", r.name);
        SetText(o, "caption", r.caption);
        SetInt(o, "width", r.width);
        SetInt(o, "height", r.height);
        SetInt(o, "speed", r.speed);
        SetInt(o, "persistent", r.persistent);
        SetInt(o, "colour", r.colour);
        SetInt(o, "showColour", r.showColour);
        SetInt(o, "creationCode", r.creationCode);
        SetInt(o, "viewsEnabled", r.viewsEnabled);
        static const char* const viewKeys[14] = {"visible", "xview", "yview", "wview", "hview", "xport", "yport",
                                                 "wport",   "hport", "hborder", "vborder", "hspeed", "vspeed", "object"};
        J views = Get(o, "views");
        for (size_t i = 0; i < Count(views) && i < 8; ++i)
            for (size_t k = 0; k < 14; ++k)
                SetInt(At(views, i), viewKeys[k], r.views[i].words[k]);
        static const char* const bgKeys[10] = {"visible", "foreground", "background", "x", "y",
                                               "htiled",  "vtiled",     "hspeed",     "vspeed", "stretch"};
        J bgs = Get(o, "backgrounds");
        for (size_t i = 0; i < Count(bgs) && i < 8; ++i)
            for (size_t k = 0; k < 10; ++k)
                SetInt(At(bgs, i), bgKeys[k], r.backgrounds[i].words[k]);
        J instances = Get(o, "instances");
        for (size_t i = 0; i < Count(instances); ++i)
        {
            J in = At(instances, i);
            RoomInstance x;
            SetInt(in, "x", x.x);
            SetInt(in, "y", x.y);
            SetInt(in, "object", x.object);
            SetInt(in, "id", x.id);
            SetInt(in, "creationCode", x.creationCode);
            SetReal(in, "xScale", x.xScale);
            SetReal(in, "yScale", x.yScale);
            SetInt(in, "colour", x.colour);
            SetReal(in, "rotation", x.rotation);
            r.instances.push_back(x);
        }
        return r;
    });
}
}  // namespace

bool LoadDescription(const std::string& folder, Game& game, std::string& error)
{
    std::string path = folder + "/game.json";
    J root = json_object_from_file(path.c_str());
    if (root == nullptr)
    {
        const char* why = json_util_get_last_err();
        error = "cannot read " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    g_Folder = folder;
    game = Game();
    bool ok = true;
    try
    {
        ReadGame(root, game);
    }
    catch (const std::exception& e)
    {
        error = path + ": " + e.what();
        ok = false;
    }
    json_object_put(root);
    return ok;
}
}  // namespace gamedata
