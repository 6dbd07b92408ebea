// The background table: indices are never reused or compacted.
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/State/State.h"
#include "graphics/Background/Background.h"
#include "graphics/Image/Image_Download.h"

namespace
{
// Two parallel lists that own what they point to: entry i of both belongs to background i. A null
// background marks a deleted slot or a null record, and keeps the indices after it unchanged.
struct SBackgroundTable
{
    std::vector<CBackground*> backgrounds;
    std::vector<std::string*> names;
    // The backgrounds and their textures go, as at the run's end.
    void Reset() { Background_FreeAll(); }
};
TLayerState<SBackgroundTable> g_BackgroundTable(EStateLayer::Graphics, "backgrounds");

// Appends an empty background with a made-up name. The index is the count before the append, so
// with 5 slots the new one is 5 and is called "__newbackground5".
int32_t NewSlot()
{
    int32_t index = Background_Count();
    g_BackgroundTable.backgrounds.push_back(new CBackground());
    g_BackgroundTable.names.push_back(new std::string("__newbackground" + std::to_string(index)));
    return index;
}

// Undoes NewSlot after a failed load. It removes the last slot, so nothing else may be added
// between the two calls. The count is then what it was before the attempt.
void GiveUpLastSlot()
{
    delete g_BackgroundTable.backgrounds.back();
    g_BackgroundTable.backgrounds.pop_back();
    delete g_BackgroundTable.names.back();
    g_BackgroundTable.names.pop_back();
}

// A download into a background slot keeps only the index (see sprites).
struct SBackgroundDownload
{
    // An index rather than a pointer, because the background may be deleted while the request is
    // still running; the callback checks the slot again.
    int32_t index;
    bool transparent, smooth, preload;
};

// Accepts a file in either the save area or the bundle; a null or empty path counts as not found.
bool Found(const char* path)
{
    return path && *path && (LoadSave_SaveFileExists(path) || LoadSave_BundleFileExists(path));
}
// The request carries the heap record until Background_AsyncAddCleanup deletes it.
void StartDownload(int32_t index, const char* url, bool transparent, bool smooth, bool preload)
{
    Http_Get(url, Background_AsyncAddCallback, Background_AsyncAddCleanup,
             new SBackgroundDownload{index, transparent, smooth, preload});
}
}  // namespace

int32_t Background_AsyncAddCallback(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad)
{
    const auto* d = static_cast<const SBackgroundDownload*>(user);
    *asyncLoad = Image_DownloadMap(request, d->index);
    // The image is decoded only for status 200 with data present and a slot that still exists. In
    // the other cases the slot is left as it is, but the map is still filled in and the event
    // still returned, so the program hears of failures too.
    if (request->status == 200 && Http_DataArrived(request) && Background_Exists(d->index))
        Background_LoadDownloaded(d->index, request->url, request->data, static_cast<size_t>(request->received),
                                  d->transparent, d->smooth, d->preload);
    return IMAGE_LOADED_EVENT;
}

// Clearing the pointer makes a second call harmless, since deleting null does nothing.
void Background_AsyncAddCleanup(HTTP_REQ_CONTEXT* request)
{
    delete static_cast<SBackgroundDownload*>(request->user);
    request->user = nullptr;
}

// Deletes only the backgrounds. Background_Free and Background_End clear the names as well, which
// keeps the two lists the same length.
void Background_DeleteAll()
{
    for (CBackground* b : g_BackgroundTable.backgrounds)
        delete b;
    g_BackgroundTable.backgrounds.clear();
}

void Background_Free()
{
    Background_DeleteAll();
    for (std::string* n : g_BackgroundTable.names)
        delete n;
    g_BackgroundTable.names.clear();
}

// Replaces the whole table. Textures are not made here; Background_InitTextures is a separate
// step.
bool Background_Load(const SBackgroundChunkRecord* const* records, int32_t count)
{
    Background_Free();
    if (count < 0)
        count = 0;
    g_BackgroundTable.backgrounds.assign(static_cast<size_t>(count), nullptr);
    g_BackgroundTable.names.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i)
    {
        // A null record keeps its null slot, so records A, null, C put C at index 2, the index the
        // game data uses for it.
        if (!records[i])
            continue;
        auto* b = new CBackground();
        b->LoadFromChunk(*records[i]);
        g_BackgroundTable.backgrounds[static_cast<size_t>(i)] = b;
        g_BackgroundTable.names[static_cast<size_t>(i)] = new std::string(records[i]->name ? records[i]->name : "");
    }
    return true;
}

void Background_InitTextures()
{
    for (CBackground* b : g_BackgroundTable.backgrounds)
        if (b)
            b->InitTexture();
}

// Counts slots, not living backgrounds: after deleting one of three the result is still 3.
int32_t Background_Count()
{
    return static_cast<int32_t>(g_BackgroundTable.backgrounds.size());
}

bool Background_Exists(int32_t index)
{
    return index >= 0 && index < Background_Count() && g_BackgroundTable.backgrounds[static_cast<size_t>(index)];
}

// The pointer belongs to the table and dies with the name, for example in Background_Delete. A
// slot that was deleted and then refilled by Background_Replace has no name and gives
// "<undefined>".
const char* Background_Name(int32_t index)
{
    if (!Background_Exists(index) || !g_BackgroundTable.names[static_cast<size_t>(index)])
        return "<undefined>";
    return g_BackgroundTable.names[static_cast<size_t>(index)]->c_str();
}

// Searches from index 0 with an exact, case-sensitive comparison, so the lowest index wins among
// equal names. Slots without a name are skipped.
int32_t Background_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < Background_Count(); ++i)
        if (Background_Exists(i) && g_BackgroundTable.names[static_cast<size_t>(i)] &&
            *g_BackgroundTable.names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

// Null for an index out of range and also for a deleted slot inside the range, so callers need
// just one test.
CBackground* Background_Data(int32_t index)
{
    if (index < 0 || index >= Background_Count())
        return nullptr;
    return g_BackgroundTable.backgrounds[static_cast<size_t>(index)];
}

// Leaves both outputs untouched when it returns false.
bool Background_GetSize(int32_t index, int32_t* width, int32_t* height)
{
    if (!Background_Exists(index))
        return false;
    *width = Background_Data(index)->GetWidth();
    *height = Background_Data(index)->GetHeight();
    return true;
}

int32_t Background_AddEmpty()
{
    return NewSlot();
}

// Returns the new index, or -1 on failure. A URL gets its slot at once and the index is returned
// before the image has arrived; until then the background is empty, with size 0 by 0.
int32_t Background_Add(const char* path, bool transparent, bool smooth, bool preload)
{
    if (!path)
        return -1;
    if (Http_IsUrl(path))
    {
        int32_t index = NewSlot();
        StartDownload(index, path, transparent, smooth, preload);
        return index;
    }
    // Checked before a slot is taken, so a missing file does not touch the table.
    if (!Found(path))
        return -1;
    int32_t index = NewSlot();
    // The last argument is keepAlpha: the file's own alpha is kept exactly when no transparency
    // was asked for.
    if (!g_BackgroundTable.backgrounds.back()->LoadFromFile(path, transparent, smooth, preload, !transparent))
    {
        GiveUpLastSlot();
        return -1;
    }
    return index;
}

bool Background_Replace(int32_t index, const char* path, bool transparent, bool smooth, bool preload)
{
    if (!path || index < 0 || index >= Background_Count() || (!Http_IsUrl(path) && !Found(path)))
        return false;
    // A reference to the table's pointer, so that a background created below is stored in the slot
    // itself.
    CBackground*& b = g_BackgroundTable.backgrounds[static_cast<size_t>(index)];
    // Refills a deleted slot. This must come before the download starts, because the callback
    // drops the data when Background_Exists is false.
    if (!b)
        b = new CBackground();
    if (Http_IsUrl(path))
    {
        // The result arrives with event 60.
        StartDownload(index, path, transparent, smooth, preload);
        return false;
    }
    return b->LoadFromFile(path, transparent, smooth, preload, !transparent);
}

// Like Background_Add, but for files only and with the file's alpha kept. Passing both transparent
// and keepAlpha as true marks the background transparent, while CreateFromBitmap leaves the
// conversion to the file's alpha alone.
int32_t Background_AddAlpha(const char* path, bool preload)
{
    if (!path || Http_IsUrl(path) || !Found(path))
        return -1;
    int32_t index = NewSlot();
    if (!g_BackgroundTable.backgrounds.back()->LoadFromFile(path, true, false, preload, true))
    {
        GiveUpLastSlot();
        return -1;
    }
    return index;
}

bool Background_ReplaceAlpha(int32_t index, const char* path, bool preload)
{
    if (!path || Http_IsUrl(path) || index < 0 || index >= Background_Count() || !Found(path))
        return false;
    CBackground*& b = g_BackgroundTable.backgrounds[static_cast<size_t>(index)];
    if (!b)
        b = new CBackground();
    return b->LoadFromFile(path, true, false, preload, true);
}

// Empties the slot but does not shrink the lists, so the other indices keep their meaning.
bool Background_Delete(int32_t index)
{
    if (!Background_Exists(index))
        return false;
    delete g_BackgroundTable.backgrounds[static_cast<size_t>(index)];
    g_BackgroundTable.backgrounds[static_cast<size_t>(index)] = nullptr;
    delete g_BackgroundTable.names[static_cast<size_t>(index)];
    g_BackgroundTable.names[static_cast<size_t>(index)] = nullptr;
    return true;
}

// Gives the copy pixels of its own where possible. Assign alone would still share the texture-page
// entry; CopyFromTexturePage then reads that area into a bitmap. If the read fails, the copy goes
// on drawing from the shared entry.
int32_t Background_Duplicate(int32_t index)
{
    if (!Background_Exists(index))
        return -1;
    int32_t n = NewSlot();
    CBackground* copy = g_BackgroundTable.backgrounds.back();
    copy->Assign(g_BackgroundTable.backgrounds[static_cast<size_t>(index)]);
    copy->CopyFromTexturePage();
    return n;
}

// Copies the content but not the name, and leaves a page entry shared. With target equal to source
// nothing changes, since CBackground::Assign returns early.
bool Background_Assign(int32_t target, int32_t source)
{
    if (!Background_Exists(source) || target < 0 || target >= Background_Count())
        return false;
    CBackground*& t = g_BackgroundTable.backgrounds[static_cast<size_t>(target)];
    if (!t)
        t = new CBackground();
    t->Assign(g_BackgroundTable.backgrounds[static_cast<size_t>(source)]);
    return true;
}

// Picks the decoder from the first bytes of the data, not from the URL's ending. The size is
// tested before the bytes are read, so short data fails cleanly as an unknown format.
bool Background_LoadDownloaded(int32_t index, const char* url, const void* data, size_t size, bool transparent,
                               bool smooth, bool preload)
{
    CBackground* b = Background_Data(index);
    if (!b || !data)
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    bool keep = !transparent;
    // The three signatures exclude each other, so data that matches one but fails to decode is not
    // tried with another decoder.
    bool ok = (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF &&
               b->LoadJPEG(data, size, transparent, smooth, preload, keep)) ||
              (size >= 4 && std::memcmp(p, "GIF8", 4) == 0 && b->LoadGIF(data, size, transparent, smooth, preload, keep)) ||
              (size >= 4 && std::memcmp(p, "\x89PNG", 4) == 0 &&
               b->LoadPNG(data, size, transparent, smooth, preload, keep));
    if (!ok)
        DebugConsole->Output("Failed to decode data in Background_Add %s\n", url ? url : "");
    return ok;
}

// Deletes names and textures first, then the backgrounds. The destructor frees the texture again,
// which does nothing because FreeTexture has already set the id to -1.
void Background_End()
{
    for (std::string*& n : g_BackgroundTable.names)
    {
        delete n;
        n = nullptr;
    }
    for (CBackground* b : g_BackgroundTable.backgrounds)
        if (b)
            b->FreeTexture();
    Background_DeleteAll();
    g_BackgroundTable.names.clear();
}

void Background_FreeAll()
{
    Background_End();
}
