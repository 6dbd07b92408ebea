/*
 * Keeps a ranked score table in memory and converts it to and from a small binary file. Score_Add
 * inserts by rank and marks the table changed, and Score_Save writes only while that mark is set.
 * Reading parses straight into the live table, entry by entry, so Score_Init should have filled it
 * first. The file holds a tag, its total size, then for each entry a name length, the name bytes
 * and the score.
 */
#include "runtime/Highscore/Highscore.h"
#include "core/State/State.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Stream/ByteOrder.h"

namespace
{
constexpr char kNobody[] = "<nobody>";
constexpr char kFileName[] = "hiscore.dat";

struct SScoreEntry
{
    // No value reads as null, unlike an empty string. The file stores both as length 0, so an
    // empty name comes back as no value.
    std::optional<std::string> name;
    int32_t score = 0;
};

struct SScoreTable
{
    SScoreEntry entries[SCORE_ENTRIES];
    bool changed = false;
    int32_t lastAdded = 0;
    std::unique_ptr<CScoreForm> form;
};
TLayerState<SScoreTable> g_Scores(EStateLayer::World, "high scores");

SScoreEntry* Entry(int32_t n)
{
    return n >= 1 && n <= SCORE_ENTRIES ? &g_Scores.entries[n - 1] : nullptr;
}

void FillNobody()
{
    for (SScoreEntry& e : g_Scores.entries)
    {
        e.name = kNobody;
        e.score = 0;
    }
}

}  // namespace

void Score_Init()
{
    FillNobody();
    g_Scores.changed = false;
    g_Scores.lastAdded = 0;
}

// Leaves the changed mark and the last added place as they stand.
void Score_Clear()
{
    FillNobody();
}

// Overwrites in place, without sorting and without setting the changed mark, so it causes no write
// by itself.
void Score_SetEntry(int32_t n, const char* name, int32_t score)
{
    if (SScoreEntry* e = Entry(n))
    {
        e->name = name ? name : "";
        e->score = score;
    }
}

int32_t Score_GetValue(int32_t n)
{
    const SScoreEntry* e = Entry(n);
    return e ? e->score : 0;
}

// The pointer belongs to the entry and may go stale once the table changes.
const char* Score_GetName(int32_t n)
{
    const SScoreEntry* e = Entry(n);
    return e && e->name ? e->name->c_str() : nullptr;
}

void Score_Add(const char* name, int32_t score)
{
    int32_t at = 0;
    // Equal scores are passed over, so the earlier one keeps its rank: adding 70 to 90, 70, 50
    // stops at index 2, place 3.
    while (at < SCORE_ENTRIES && g_Scores.entries[at].score >= score)
        ++at;
    if (at == SCORE_ENTRIES)
        return;
    g_Scores.lastAdded = at + 1;
    // Runs from the bottom up so each entry is moved before it is overwritten; the last one drops
    // out.
    for (int32_t i = SCORE_ENTRIES - 1; i > at; --i)
        g_Scores.entries[i] = std::move(g_Scores.entries[i - 1]);
    SScoreEntry& e = g_Scores.entries[at];
    e.name = name ? std::optional<std::string>(name) : std::nullopt;
    e.score = score;
    g_Scores.changed = true;
}

int32_t Score_LastAdded()
{
    return g_Scores.lastAdded;
}

bool Score_Changed()
{
    return g_Scores.changed;
}

void Score_Show(int32_t) {}

void Score_ReadBytes(const uint8_t* bytes, int32_t length)
{
    // Cleared before the checks, so even a rejected file cancels a pending write.
    g_Scores.changed = false;
    if (bytes == nullptr || length < 8 || std::memcmp(bytes, "HISC", 4) != 0)
        return;
    // A file shorter than its own size field was cut off and is refused whole.
    if (static_cast<uint32_t>(length) < ByteOrder_GetU32(bytes + 4))
        return;
    // The bytes read bound every step, whatever the size field says.
    const uint8_t* end = bytes + length;
    const uint8_t* p = bytes + 8;
    for (SScoreEntry& e : g_Scores.entries)
    {
        if (end - p < 4)
            return;
        uint32_t n = ByteOrder_GetU32(p);
        p += 4;
        // The name and the 4 score bytes behind it must both fit: a 256-byte name needs 260 bytes
        // left. On failure this entry and those after it keep their old contents.
        if (n > SCORE_NAME_MAX || static_cast<uint64_t>(end - p) < static_cast<uint64_t>(n) + 4)
            return;
        if (n == 0)
            e.name.reset();
        else
            e.name = std::string(reinterpret_cast<const char*>(p), n);
        p += n;
        e.score = static_cast<int32_t>(ByteOrder_GetU32(p));
        p += 4;
    }
}

void Score_ReadFile(const char* path)
{
    int32_t length = 0;
    void* block = LoadSave_ReadWholeFile(path, &length);
    Score_ReadBytes(static_cast<const uint8_t*>(block), block ? length : 0);
    MEM_FREE(block);
}

bool Score_WriteFile(const char* path)
{
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
    // Holds the place of the size, filled in below once the length is known.
    ByteOrder_PutU32(out, 0);
    for (const SScoreEntry& e : g_Scores.entries)
    {
        // A longer name would stop the reader at this entry and lose the rest,
        // so it is cut to the limit, never inside a UTF-8 character.
        uint32_t n = e.name ? static_cast<uint32_t>(std::min<size_t>(e.name->size(), SCORE_NAME_MAX)) : 0;
        // Byte n is the first one dropped. If a three-byte character fills bytes 255 to 257, n
        // steps back from 256 to 255 and the whole character goes.
        if (e.name && n < e.name->size())
            while (n > 0 && (static_cast<uint8_t>((*e.name)[n]) & 0xC0) == 0x80)
                --n;
        ByteOrder_PutU32(out, n);
        if (n > 0)
            out.insert(out.end(), e.name->begin(), e.name->begin() + n);
        ByteOrder_PutU32(out, static_cast<uint32_t>(e.score));
    }
    uint32_t size = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    // On failure the changed mark stays set, so a later Score_Save tries again.
    if (!LoadSave_WriteSaveFile(path, out.data(), out.size()))
        return false;
    g_Scores.changed = false;
    return true;
}

void Score_Load()
{
    std::string path = LoadSave_MapWritePath(kFileName);
    if (!path.empty())
        Score_ReadFile(path.c_str());
}

void Score_Save()
{
    if (!g_Scores.changed)
        return;
    std::string path = LoadSave_MapWritePath(kFileName);
    if (path.empty() || !Score_WriteFile(path.c_str()))
        DebugConsole->Output("WARNING: %s could not be written\n", kFileName);
}

void Score_CreateForm()
{
    g_Scores.form = std::make_unique<CScoreForm>();
}

void Score_FreeForm()
{
    g_Scores.form.reset();
}
