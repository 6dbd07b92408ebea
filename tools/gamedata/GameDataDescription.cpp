// Reads a description folder: game.json and the files it names.
#include <fcntl.h>
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "GameDataWriter.h"

namespace gamedata
{
namespace
{
using J = json_object*;
using Wide = __int128;

// Folder of the description being loaded. LoadDescription sets it before ReadGame runs, and
// ReadBinary reads it, because the record readers passed to Slots receive only their JSON item.
// Being shared state, it ties the reader to one load at a time.
std::string g_Folder;

// Ends the load by throwing. Slots catches the exception to put the list name and entry number in
// front, and LoadDescription adds the path and turns it into its error text, so messages here need
// only name the member. Being noreturn, it can close a function such as Whole that must return a
// value.
[[noreturn]] void Refuse(const std::string& why)
{
    throw std::invalid_argument(why);
}

// Gives the JSON text of a value for error messages. json-c represents JSON null as a null
// pointer, hence the separate case.
std::string Shown(J v)
{
    return v ? json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN) : "null";
}

// Returns null both for a missing member and for one written as null, so the setters built on it
// keep the field's default in either case. SetText needs the two told apart and does its own
// lookup.
J Get(J o, const char* key)
{
    J v = nullptr;
    return (o && json_object_object_get_ex(o, key, &v)) ? v : nullptr;
}

// A member that must hold an object when it is there.
J Member(J o, const char* key)
{
    J v = Get(o, key);
    if (v != nullptr && !json_object_is_type(v, json_type_object))
        Refuse(std::string("\"") + key + "\" is not an object: " + Shown(v));
    return v;
}

// A whole number from an integer, a real without a fraction, a boolean or
// a text ("0x..." for colours and flags).
Wide Whole(J v, const char* key)
{
    std::string name = std::string("\"") + key + "\"";
    // Lets flags be written as true or false while their fields stay integers.
    if (json_object_is_type(v, json_type_boolean))
        return json_object_get_boolean(v) ? 1 : 0;
    if (json_object_is_type(v, json_type_int))
    {
        int64_t n = json_object_get_int64(v);
        // json_object_get_int64 clamps larger unsigned values to INT64_MAX, so that result may
        // stand for a bigger number. Asking again for the unsigned value gives the exact one, and
        // returns the same number when it really was INT64_MAX.
        if (n == INT64_MAX)  // json-c keeps larger positive values unsigned
            return static_cast<Wide>(json_object_get_uint64(v));
        return n;
    }
    if (json_object_is_type(v, json_type_double))
    {
        double d = json_object_get_double(v);
        // Infinities, NaN and anything from 2^64 up are stopped before the cast, so the conversion
        // to 128 bits is exact. The field's own, narrower range is checked later in WholeIn.
        if (!std::isfinite(d) || std::fabs(d) >= 0x1p64)
            Refuse(name + " is out of range: " + Shown(v));
        if (d != std::trunc(d))
            Refuse(name + " is not a whole number: " + Shown(v));
        return static_cast<Wide>(d);
    }
    if (json_object_is_type(v, json_type_string))
    {
        const char* s = json_object_get_string(v);
        // The sign is taken off by hand because strtoull returns an unsigned value and would wrap
        // a negative one. "-5" is parsed as 5 and negated in 128 bits.
        bool negative = s[0] == '-';
        const char* digits = negative ? s + 1 : s;
        char* end = nullptr;
        // strtoull sets errno only on failure, so an old ERANGE must be cleared first for the
        // later test to mean anything.
        errno = 0;
        // Base 0 takes the base from the prefix: "0x1F" is 31, "31" is 31 and "010" is octal 8. A
        // second sign, as in "--5", skips the parse and leaves end null, which the next test
        // refuses.
        unsigned long long n = digits[0] == '-' || digits[0] == '+' ? 0 : std::strtoull(digits, &end, 0);
        // The three cases are a doubled sign, no digits at all, and characters left over after the
        // number, as in "12px".
        if (end == nullptr || end == digits || *end != '\0')
            Refuse(name + " is not a number: " + s);
        if (errno == ERANGE)
            Refuse(name + " is out of range: " + s);
        return negative ? -static_cast<Wide>(n) : static_cast<Wide>(n);
    }
    Refuse(name + " is not a number: " + Shown(v));
}

// The standard library has no to_string for __int128, so range messages build their digits here.
std::string Decimal(Wide n)
{
    if (n < 0)
        return "-" + Decimal(-n);
    std::string digits;
    // Takes digits from the low end and puts each in front: 255 grows as "5", "55", "255". The
    // test comes last so that zero still gives "0".
    do
    {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);
    return digits;
}

// A whole number within [lo, hi]; anything else is refused, never wrapped.
Wide WholeIn(J v, const char* key, Wide lo, Wide hi)
{
    // The comparison is made in 128 bits, where the limits of both int64_t and uint64_t fit, so a
    // value is judged before it is narrowed to the field's type.
    Wide n = Whole(v, key);
    if (n < lo || n > hi)
        Refuse(std::string("\"") + key + "\" is out of range (" + Decimal(lo) + " to " + Decimal(hi) +
               "): " + Shown(v));
    return n;
}

// Uses the limits of the field's own type as the range, so the cast cannot change the value. For a
// uint16_t, 65535 passes and 65536 is refused. Changing a field's type changes what the
// description accepts.
template <typename T>
T WholeOf(J v, const char* key)
{
    return static_cast<T>(WholeIn(v, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Leaves the field alone when the member is missing or null, so defaults come from the record's
// constructor or from whatever the caller stored before the call.
template <typename T>
void SetInt(J o, const char* key, T& field)
{
    if (J v = Get(o, key))
        field = WholeOf<T>(v, key);
}

// Like SetInt, with a range narrower than the type. The caller must pick lo and hi inside T, since
// the cast is checked against nothing else.
template <typename T>
void SetIntIn(J o, const char* key, T& field, Wide lo, Wide hi)
{
    if (J v = Get(o, key))
        field = static_cast<T>(WholeIn(v, key, lo, hi));
}

void SetReal(J o, const char* key, float& field)
{
    J v = Get(o, key);
    if (v == nullptr)
        return;
    // Stricter than Whole: booleans and texts are refused for real fields.
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
        Refuse(std::string("\"") + key + "\" is not a number: " + Shown(v));
    double d = json_object_get_double(v);
    // A double beyond the float range has no defined conversion to float, so it is refused before
    // the cast. Digits beyond float precision are rounded without complaint.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        Refuse(std::string("\"") + key + "\" is out of range: " + Shown(v));
    field = static_cast<float>(d);
}

// A text, or null for no text.
void SetText(J o, const char* key, Text& field)
{
    // Looked up directly rather than through Get: a missing member keeps the field's present
    // value, while an explicit null replaces it with no text.
    J v = nullptr;
    if (!o || !json_object_object_get_ex(o, key, &v))
        return;
    if (v != nullptr && !json_object_is_type(v, json_type_string))
        Refuse(std::string("\"") + key + "\" is not a text: " + Shown(v));
    field = v == nullptr ? Text() : Text(json_object_get_string(v));
}

// For texts that are required: unlike SetText, a missing or null value is refused.
std::string TextOf(J v, const char* key)
{
    if (v == nullptr || !json_object_is_type(v, json_type_string))
        Refuse(std::string("\"") + key + "\" is not a text: " + Shown(v));
    return json_object_get_string(v);
}

// A member that must hold a list when it is there; null when it is not.
J Array(J o, const char* key)
{
    J v = Get(o, key);
    if (v != nullptr && !json_object_is_type(v, json_type_array))
        Refuse(std::string("\"") + key + "\" is not a list: " + Shown(v));
    return v;
}

// A missing list counts as empty, so loops over optional lists need no null test of their own.
size_t Count(J array)
{
    return array ? json_object_array_length(array) : 0;
}

// Gives null for a null entry. Slots uses that as an empty slot, and ObjectAt and WholeOf refuse
// it.
J At(J array, size_t i)
{
    return json_object_array_get_idx(array, i);
}

// An entry of a list that must hold objects.
J ObjectAt(J array, size_t i, const char* key)
{
    J v = At(array, i);
    if (v == nullptr || !json_object_is_type(v, json_type_object))
        Refuse(std::string("\"") + key + "\" holds something that is not an object: " + Shown(v));
    return v;
}

// The whole numbers of a list.
template <typename T>
std::vector<T> Numbers(J o, const char* key)
{
    std::vector<T> out;
    J array = Array(o, key);
    // Each entry must fit T, and a null entry is refused as not a number. A missing list gives an
    // empty vector, so assigning the result replaces a default instead of keeping it.
    for (size_t i = 0; i < Count(array); ++i)
        out.push_back(WholeOf<T>(At(array, i), key));
    return out;
}

// A regular file, read whole: a FIFO or a device would block or never end.
std::vector<uint8_t> ReadRegularFile(const std::string& path, const std::string& shown)
{
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for a writer, so the
    // type check below is reached.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Refuse("cannot read " + shown);
    struct stat st;
    // The type is taken from the open descriptor, so it describes the very file that is read next.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        Refuse(shown + " is not a regular file");
    }
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;)
    {
        // Reads until read returns 0 instead of relying on the size from fstat. A call interrupted
        // by a signal is repeated, and other errors close the descriptor before refusing.
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close(fd);
            Refuse("cannot read " + shown);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), block, block + n);
    }
    ::close(fd);
    return bytes;
}

// The real path of an open descriptor.
std::string PathOf(int fd)
{
    // readlink does not terminate its result, so one byte of the buffer is held back for the zero.
    // On failure the result is empty, which cannot pass ReadBinary's prefix test.
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 0)
        return std::string();
    target[n] = '\0';
    return target;
}

// A file named by the description: a path inside its folder, followed links
// included, and a regular file.
std::vector<uint8_t> ReadBinary(J v, const char* key)
{
    std::string name = TextOf(v, key);
    std::string shown = "\"" + name + "\"";
    if (name.empty() || name[0] == '/')
        Refuse(std::string("\"") + key + "\" must name a file inside the description folder: " + shown);
    // Walks the name one component at a time and refuses any that is exactly "..". In "a/../b" the
    // second component is caught, while "a..b" passes because whole components are compared.
    for (size_t at = 0; at <= name.size();)
    {
        size_t slash = name.find('/', at);
        if (slash == std::string::npos)
            slash = name.size();
        if (name.compare(at, slash - at, "..") == 0 && slash - at == 2)
            Refuse(std::string("\"") + key + "\" must name a file inside the description folder: " + shown);
        at = slash + 1;
    }
    std::string path = g_Folder + "/" + name;
    char folder[PATH_MAX];
    // The folder must be resolved as well: PathOf returns a path with links followed, and an
    // unresolved folder path might not be a prefix of it.
    if (::realpath(g_Folder.c_str(), folder) == nullptr)
        Refuse("cannot find the description folder " + g_Folder);
    // This descriptor only serves to learn where the name really leads; the contents are read by
    // ReadRegularFile at the end.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Refuse("cannot read " + path);
    std::string real = PathOf(fd);
    ::close(fd);
    // The closing slash makes the prefix end at a component. Without it "/data/game2/a.png" would
    // count as inside "/data/game". The root folder already ends in one.
    std::string inside = std::string(folder) + (std::string(folder) == "/" ? "" : "/");
    if (real.compare(0, inside.size(), inside) != 0)
        Refuse(std::string("\"") + key + "\" must name a file inside the description folder: " + shown +
               " is " + real);
    // Opens the resolved path that was just checked, while messages keep showing the path as the
    // description gives it.
    return ReadRegularFile(real, path);
}

// A list of records, null entries leaving empty slots.
template <typename T, typename F>
void Slots(J root, const char* key, std::vector<std::optional<T>>& out, F read)
{
    J array = Array(root, key);
    for (size_t i = 0; i < Count(array); ++i)
    {
        J item = At(array, i);
        // A null entry still takes up an index. Records refer to each other by position, so
        // dropping it would shift all later ones.
        if (item == nullptr)
        {
            out.emplace_back();
            continue;
        }
        if (!json_object_is_type(item, json_type_object))
            Refuse(std::string("\"") + key + "\" entry " + std::to_string(i) + " is not an object: " + Shown(item));
        // Adds the place to the message, giving for instance "sprites entry 2: ..." in front of
        // the reason. Exceptions of other types pass through to LoadDescription unchanged.
        try
        {
            out.emplace_back(read(item));
        }
        catch (const std::invalid_argument& e)
        {
            Refuse(std::string(key) + " entry " + std::to_string(i) + ": " + e.what());
        }
    }
}

// Shared by object events and timeline moments; members that are absent keep the defaults of
// Event.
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
    // Each row starts on a new byte, so the width is rounded up: 10 pixels take 2 bytes. The
    // sprite reader has already limited both sizes to 0 to 32767, which keeps these sums in range.
    size_t stride = static_cast<size_t>((width + 7) / 8);
    std::vector<uint8_t> mask(stride * static_cast<size_t>(height), 0);
    if (rows == nullptr || !json_object_is_type(rows, json_type_array))
        Refuse("\"masks\" holds something that is not a list of rows: " + Shown(rows));
    // The number of rows must match exactly, unlike their length: a short row leaves its remaining
    // pixels clear, and characters past the width are ignored.
    if (Count(rows) != static_cast<size_t>(height))
        Refuse("a mask needs one row per pixel of height");
    for (int32_t y = 0; y < height; ++y)
    {
        std::string row = TextOf(At(rows, static_cast<size_t>(y)), "masks");
        // The leftmost pixel is the top bit of its byte. Pixel 10 lands in byte 1 as 0x80 >> 2,
        // which is 0x20.
        for (int32_t x = 0; x < width && x < static_cast<int32_t>(row.size()); ++x)
            if (row[static_cast<size_t>(x)] == '#' || row[static_cast<size_t>(x)] == 'x' || row[static_cast<size_t>(x)] == '1')
                mask[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return mask;
}

// Fills g section by section. It expects a freshly constructed Game, since Slots appends to the
// lists and sections that are missing leave the defaults standing.
void ReadGame(J root, Game& g)
{
    if (J h = Member(root, "general"))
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
        // Assigned as a whole, so a "general" object without this member leaves an empty order.
        x.roomOrder = Numbers<int32_t>(h, "roomOrder");
    }
    if (J o = Member(root, "options"))
    {
        // Gives names to some positions of the options words. A position without a name here
        // cannot be set from the description and keeps its default.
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
        J constants = Array(o, "constants");
        for (size_t i = 0; i < Count(constants); ++i)
        {
            Constant c;
            SetText(ObjectAt(constants, i, "constants"), "name", c.name);
            SetText(ObjectAt(constants, i, "constants"), "value", c.value);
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
    Slots(root, "audio", g.audio, [](J o) { return ReadBinary(Get(o, "file"), "file"); });
    Slots(root, "texturePages", g.texturePages, [](J o) {
        TexturePage p;
        SetInt(o, "flags", p.flags);
        J file = Get(o, "file");
        // ReadBinary would refuse a null as well; this test gives a clearer message. Slots catches
        // it in the same way as one from Refuse.
        if (file == nullptr)
            throw std::invalid_argument("a texture page needs \"file\"");
        p.data = ReadBinary(file, "file");
        return p;
    });
    Slots(root, "pageEntries", g.pageEntries, [](J o) {
        PageEntry e;
        // Reads a required rectangle. A missing list counts as 0 entries and is refused like one
        // of the wrong length, and each number must fit int16_t.
        auto four = [&](const char* key, int16_t& a, int16_t& b, int16_t& c, int16_t& d) {
            J v = Array(o, key);
            if (Count(v) != 4)
                Refuse(std::string("a page entry needs \"") + key + "\": [x, y, w, h]");
            a = WholeOf<int16_t>(At(v, 0), key);
            b = WholeOf<int16_t>(At(v, 1), key);
            c = WholeOf<int16_t>(At(v, 2), key);
            d = WholeOf<int16_t>(At(v, 3), key);
        };
        four("source", e.srcX, e.srcY, e.srcW, e.srcH);
        four("target", e.tgtX, e.tgtY, e.tgtW, e.tgtH);
        // The image size defaults to the target size and must be stored before the two optional
        // members are read. A target of [0, 0, 30, 40] gives 30 by 40 unless "imageWidth" or
        // "imageHeight" says otherwise.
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
        // Sprites are drawn from 16-bit page regions; the mask is width x height bits.
        SetIntIn(o, "width", s.width, 0, INT16_MAX);
        SetIntIn(o, "height", s.height, 0, INT16_MAX);
        // Default right and bottom edges are the last pixel, so width 32 gives 31. They depend on
        // the size just read and must come before the box members, which may replace them.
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
        s.frames = Numbers<int32_t>(o, "frames");
        J masks = Array(o, "masks");
        // Without "masks" the sprite gets one mask with every pixel solid. An empty list is
        // different: it leaves the sprite with no mask.
        if (masks == nullptr)
        {
            size_t stride = static_cast<size_t>((s.width + 7) / 8);
            std::vector<uint8_t> solid(stride * static_cast<size_t>(s.height), 0);
            // Sets only bits that belong to pixels, so the padding at the end of a row stays
            // clear: a row 10 wide becomes 0xFF, 0xC0.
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
        J points = Array(o, "points");
        for (size_t i = 0; i < Count(points); ++i)
        {
            J pt = ObjectAt(points, i, "points");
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
        // The three parts are read into locals with limits that match their share of rangeWord.
        // Antialias stops at 0xFE because it is stored one higher and must still fit a byte.
        SetIntIn(o, "firstChar", first, 0, 0xFFFF);
        SetIntIn(o, "charset", charset, 0, 0xFF);
        SetIntIn(o, "antialias", antialias, 0, 0xFE);
        // Packs the first character into the low 16 bits, the charset into the next 8 and
        // antialias plus one into the top 8, with 0 left as 0. First 32, charset 0 and antialias 3
        // give 0x04000020.
        f.rangeWord = (first & 0xFFFFu) | (charset & 0xFFu) << 16 | (antialias ? ((antialias + 1) & 0xFFu) << 24 : 0);
        SetInt(o, "lastChar", f.lastChar);
        SetInt(o, "entry", f.entry);
        SetReal(o, "xScale", f.xScale);
        SetReal(o, "yScale", f.yScale);
        J glyphs = Array(o, "glyphs");
        for (size_t i = 0; i < Count(glyphs); ++i)
        {
            J gl = ObjectAt(glyphs, i, "glyphs");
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
    // The character of each byte value of the fonts; identity when absent.
    if (Get(root, "fontCodePoints"))
    {
        std::vector<uint16_t> table = Numbers<uint16_t>(root, "fontCodePoints");
        // The table has a fixed size, so the length is checked before the copy; a shorter or
        // longer list is refused rather than partly applied.
        if (table.size() != g.fontCodePoints.size())
            Refuse("\"fontCodePoints\" needs 256 entries, not " + std::to_string(table.size()));
        std::copy(table.begin(), table.end(), g.fontCodePoints.begin());
    }
    Slots(root, "timelines", g.timelines, [](J o) {
        Timeline t;
        SetText(o, "name", t.name);
        J moments = Array(o, "moments");
        for (size_t i = 0; i < Count(moments); ++i)
        {
            Moment m;
            SetInt(ObjectAt(moments, i, "moments"), "time", m.time);
            m.event = ReadEvent(ObjectAt(moments, i, "moments"));
            // The moment's time is its event number. This comes after ReadEvent, so a "number"
            // written in the moment has no effect.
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
        // Events are grouped under the keys "0" to "11", one list for each event type, kept in the
        // order given. Other keys are not looked at.
        if (J events = Member(o, "events"))
            for (size_t t = 0; t < 12; ++t)
            {
                J list = Array(events, std::to_string(t).c_str());
                for (size_t i = 0; i < Count(list); ++i)
                    x.events[t].push_back(ReadEvent(ObjectAt(list, i, "events")));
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
        // The order of these keys is the order of the words in a view: "xview" fills words[1].
        // Moving a name changes which word it sets.
        static const char* const viewKeys[14] = {"visible", "xview", "yview", "wview", "hview", "xport", "yport",
                                                 "wport",   "hport", "hborder", "vborder", "hspeed", "vspeed", "object"};
        J views = Array(o, "views");
        // Checked before the loop, which uses the list position directly as an index into the
        // room's views. Views that are not listed keep their defaults.
        if (Count(views) > 8)
            Refuse("a room has at most 8 views");
        for (size_t i = 0; i < Count(views); ++i)
            for (size_t k = 0; k < 14; ++k)
                SetInt(ObjectAt(views, i, "views"), viewKeys[k], r.views[i].words[k]);
        // Works like viewKeys: the position of a key is the position of its word in the
        // background.
        static const char* const bgKeys[10] = {"visible", "foreground", "background", "x", "y",
                                               "htiled",  "vtiled",     "hspeed",     "vspeed", "stretch"};
        J bgs = Array(o, "backgrounds");
        if (Count(bgs) > 8)
            Refuse("a room has at most 8 backgrounds");
        for (size_t i = 0; i < Count(bgs); ++i)
            for (size_t k = 0; k < 10; ++k)
                SetInt(ObjectAt(bgs, i, "backgrounds"), bgKeys[k], r.backgrounds[i].words[k]);
        J instances = Array(o, "instances");
        for (size_t i = 0; i < Count(instances); ++i)
        {
            J in = ObjectAt(instances, i, "instances");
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

// Returns true when the whole description was read; otherwise error says why. Failing to read or
// parse game.json leaves game untouched, but a refusal inside the description comes after the
// reset and can leave it partly filled, so callers should use game only on success.
bool LoadDescription(const std::string& folder, Game& game, std::string& error)
{
    std::string path = folder + "/game.json";
    std::vector<uint8_t> text;
    try
    {
        text = ReadRegularFile(path, path);
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
    json_tokener* tokener = json_tokener_new();
    J root = json_tokener_parse_ex(tokener, reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()));
    json_tokener_error parsed = json_tokener_get_error(tokener);
    // The tokener reports "continue" when the text stops in the middle of a value. As no more text
    // will follow, that is turned into an end-of-file error with a fitting description.
    if (parsed == json_tokener_continue)
        parsed = json_tokener_error_parse_eof;
    json_tokener_free(tokener);
    if (text.size() > INT_MAX || root == nullptr || parsed != json_tokener_success)
    {
        json_object_put(root);
        error = "cannot read " + path + ": " + json_tokener_error_desc(parsed);
        return false;
    }
    g_Folder = folder;
    // Starts from the defaults, so nothing from an earlier load mixes with the new lists and their
    // indexes begin at 0.
    game = Game();
    bool ok = true;
    try
    {
        // Checked inside the try block, so a valid JSON text with another root, such as a list, is
        // reported like any other refusal.
        if (!json_object_is_type(root, json_type_object))
            Refuse("the description is not an object");
        ReadGame(root, game);
    }
    catch (const std::exception& e)
    {
        error = path + ": " + e.what();
        ok = false;
    }
    // Reached after success and refusal alike, because the catch above only records the error. The
    // whole JSON tree goes with the root, so no J may be kept past this point.
    json_object_put(root);
    return ok;
}
}  // namespace gamedata
