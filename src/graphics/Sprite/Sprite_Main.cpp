// The sprite table: indices are never reused or compacted.
#include <cstring>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/State/State.h"
#include "graphics/Image/Image_Download.h"
#include "graphics/Sprite/Sprite.h"

namespace
{
// Keeps the sprites by index in two parallel lists, one of objects and one of names, and offers
// the calls that fill, search, change and empty them. Sprite_Load sets up the game's own sprites;
// run-time sprites are appended by NewSlot, and Sprite_Delete leaves a null slot so that other
// indices stay valid. SetSlot ties a sprite to its index and name and is repeated after each
// change of contents. For an address, Sprite_Add and Sprite_Replace only start a download; its
// callback finds the sprite again by index and lets Sprite_LoadDownloaded fill it.
struct SSpriteTable
{
    std::vector<CSprite*> sprites;
    // Strings are held by pointer because sprites keep the c_str() of their name in m_Name.
    // Growing the list moves the pointers but not the strings, so those names stay valid.
    std::vector<std::string*> names;
    // The sprites and their textures go, as at the run's end.
    void Reset() { Sprite_FreeAll(); }
};
TLayerState<SSpriteTable> g_SpriteTable(EStateLayer::Graphics, "sprites");

// The entry in names must be in place before this call. It is null for a slot that was deleted and
// filled again, and the sprite then has no name.
void SetSlot(int32_t index, CSprite* s)
{
    s->m_Index = index;
    s->m_Name = g_SpriteTable.names[static_cast<size_t>(index)]
                    ? g_SpriteTable.names[static_cast<size_t>(index)]->c_str()
                    : nullptr;
}
}  // namespace

// Empties the sprite list but not the names, so the two no longer match until the caller clears
// the names as well, as Sprite_Free and Sprite_End do.
void Sprite_DeleteAll()
{
    for (CSprite*& s : g_SpriteTable.sprites)
    {
        delete s;
        s = nullptr;
    }
    g_SpriteTable.sprites.clear();
}

void Sprite_Free()
{
    Sprite_DeleteAll();
    for (std::string* n : g_SpriteTable.names)
        delete n;
    g_SpriteTable.names.clear();
}

// Replaces the whole table, so sprite pointers obtained earlier are dead afterwards. A negative
// count is taken as 0.
bool Sprite_Load(const SSpriteChunkRecord* const* records, int32_t count)
{
    Sprite_Free();
    if (count < 0)
        count = 0;
    g_SpriteTable.sprites.assign(static_cast<size_t>(count), nullptr);
    g_SpriteTable.names.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i)
    {
        const SSpriteChunkRecord* r = records[i];
        if (!r)
            continue;
        auto* s = new CSprite();
        s->LoadFromChunk(*r);
        g_SpriteTable.names[static_cast<size_t>(i)] = new std::string(r->name ? r->name : "");
        g_SpriteTable.sprites[static_cast<size_t>(i)] = s;
        // Comes last because it reads the name stored just above and writes fields of the sprite
        // that has already been loaded.
        SetSlot(i, s);
    }
    return true;
}

int32_t Sprite_Count()
{
    return static_cast<int32_t>(g_SpriteTable.sprites.size());
}

bool Sprite_Exists(int32_t index)
{
    return index >= 0 && index < Sprite_Count() && g_SpriteTable.sprites[static_cast<size_t>(index)] != nullptr;
}

const char* Sprite_Name(int32_t index)
{
    // A live sprite can lack a name, since Sprite_Replace and Sprite_Assign may fill a deleted
    // slot. The name is therefore tested apart from the sprite.
    if (!Sprite_Exists(index) || !g_SpriteTable.names[static_cast<size_t>(index)])
        return "<undefined>";
    return g_SpriteTable.names[static_cast<size_t>(index)]->c_str();
}

int32_t Sprite_Find(const char* name)
{
    if (!name)
        return -1;
    // Linear search by exact, case-sensitive comparison; with duplicate names the lowest index
    // wins.
    for (int32_t i = 0; i < Sprite_Count(); ++i)
        if (Sprite_Exists(i) && g_SpriteTable.names[static_cast<size_t>(i)] &&
            *g_SpriteTable.names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

CSprite* Sprite_Data(int32_t index)
{
    if (index < 0 || index >= Sprite_Count())
        return nullptr;
    return g_SpriteTable.sprites[static_cast<size_t>(index)];
}

void Sprite_InitTextures()
{
    for (CSprite* s : g_SpriteTable.sprites)
        if (s)
        {
            s->InitTexture();
            s->InitLocalTPE();
        }
}

// Leaves both lists empty, so a second call finds nothing to free. Reset and Sprite_FreeAll both
// end up here.
void Sprite_End()
{
    for (std::string*& n : g_SpriteTable.names)
    {
        delete n;
        n = nullptr;
    }
    for (CSprite* s : g_SpriteTable.sprites)
        if (s)
            s->FreeTextures();
    Sprite_DeleteAll();
    g_SpriteTable.names.clear();
}

void Sprite_ClassShutdown() {}

void Sprite_FreeAll()
{
    Sprite_End();
}

// ---- slots made at run time ----

namespace
{
int32_t NewSlot()
{
    // The new index is the count before the push: with 12 slots in the table, the sprite gets
    // index 12 and the name "__newsprite12". Deleted slots are not looked for.
    int32_t index = Sprite_Count();
    g_SpriteTable.sprites.push_back(new CSprite());
    g_SpriteTable.names.push_back(new std::string("__newsprite" + std::to_string(index)));
    SetSlot(index, g_SpriteTable.sprites.back());
    return index;
}

// Undoes NewSlot and is right only straight after it, while the failed sprite is still last. Both
// lists shrink together to keep index and name paired.
void GiveUpLastSlot()
{
    delete g_SpriteTable.sprites.back();
    g_SpriteTable.sprites.pop_back();
    delete g_SpriteTable.names.back();
    g_SpriteTable.names.pop_back();
}

// What a download into a sprite slot keeps until it completes: only the
// index, so the sprite may be deleted or replaced meanwhile.
struct SSpriteDownload
{
    int32_t index;
    SSpriteLoadOptions options;
};

void StartDownload(int32_t index, const char* url, const SSpriteLoadOptions& options)
{
    // The record holds its own copy of the options, so the caller's may go out of scope.
    // Sprite_AsyncAddCleanup deletes it.
    Http_Get(url, Sprite_AsyncAddCallback, Sprite_AsyncAddCleanup, new SSpriteDownload{index, options});
}
}  // namespace

int32_t Sprite_AsyncAddCallback(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad)
{
    const auto* d = static_cast<const SSpriteDownload*>(user);
    *asyncLoad = Image_DownloadMap(request, d->index);
    // The sprite is checked again because it may have been deleted during the download. The event
    // is returned in either case, so a failed download is reported too.
    if (request->status == 200 && Http_DataArrived(request) && Sprite_Exists(d->index))
        Sprite_LoadDownloaded(d->index, request->url, request->data, static_cast<size_t>(request->received),
                              d->options);
    return IMAGE_LOADED_EVENT;
}

void Sprite_AsyncAddCleanup(HTTP_REQ_CONTEXT* request)
{
    delete static_cast<SSpriteDownload*>(request->user);
    // Cleared so that a repeated cleanup would delete null, which does nothing.
    request->user = nullptr;
}

// The real path of a script file: the save area first, then the program
// folder; empty when it is in neither.
std::string Sprite_LookUpFile(const char* path);

int32_t Sprite_AddEmpty()
{
    return NewSlot();
}

int32_t Sprite_Add(const char* path, const SSpriteLoadOptions& options)
{
    if (!path)
        return -1;
    if (Http_IsUrl(path))
    {
        // The slot is there at once; it stays empty until the download completes.
        int32_t index = NewSlot();
        StartDownload(index, path, options);
        return index;
    }
    // Looked up before a slot is made, so a missing file uses up no index. LoadFromFile takes the
    // script's path, not this one, and does its own search.
    std::string real = Sprite_LookUpFile(path);
    if (real.empty())
        return -1;
    int32_t index = NewSlot();
    CSprite* s = g_SpriteTable.sprites.back();
    if (!s->LoadFromFile(path, options))
    {
        GiveUpLastSlot();
        return -1;
    }
    SetSlot(index, s);
    return index;
}

bool Sprite_Replace(int32_t index, const char* path, const SSpriteLoadOptions& options)
{
    if (!path || index < 0 || index >= Sprite_Count())
        return false;
    if (!Http_IsUrl(path) && Sprite_LookUpFile(path).empty())
        return false;
    // A reference to the slot itself, so a sprite created for a deleted index lands in the table.
    CSprite*& s = g_SpriteTable.sprites[static_cast<size_t>(index)];
    if (!s)
        s = new CSprite();
    if (Http_IsUrl(path))
    {
        // The result arrives with event 60.
        SetSlot(index, s);
        StartDownload(index, path, options);
        // False here means that nothing has been loaded yet, although the download is under way.
        return false;
    }
    bool ok = s->LoadFromFile(path, options);
    SetSlot(index, s);
    return ok;
}

int32_t Sprite_AddAlpha(const char* path, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin)
{
    if (!path || Http_IsUrl(path) || Sprite_LookUpFile(path).empty())
        return -1;
    // The fixed values are transparent true, smooth false and keepAlpha true. Convert then ignores
    // the transparent flag and keeps the alpha, while m_Transparent still lets box and masks
    // follow the pixels.
    SSpriteLoadOptions o{frames, precise, true, false, preload, xOrigin, yOrigin, true};
    int32_t index = NewSlot();
    CSprite* s = g_SpriteTable.sprites.back();
    if (!s->LoadFromFile(path, o))
    {
        GiveUpLastSlot();
        return -1;
    }
    SetSlot(index, s);
    return index;
}

bool Sprite_ReplaceAlpha(int32_t index, const char* path, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin)
{
    if (!path || Http_IsUrl(path) || index < 0 || index >= Sprite_Count() || Sprite_LookUpFile(path).empty())
        return false;
    SSpriteLoadOptions o{frames, precise, true, false, preload, xOrigin, yOrigin, true};
    CSprite*& s = g_SpriteTable.sprites[static_cast<size_t>(index)];
    if (!s)
        s = new CSprite();
    bool ok = s->LoadFromFile(path, o);
    SetSlot(index, s);
    return ok;
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_Exists(index))
        return false;
    delete g_SpriteTable.sprites[static_cast<size_t>(index)];
    // The slot stays as null, so Sprite_Count and the indices of later sprites do not change.
    g_SpriteTable.sprites[static_cast<size_t>(index)] = nullptr;
    delete g_SpriteTable.names[static_cast<size_t>(index)];
    g_SpriteTable.names[static_cast<size_t>(index)] = nullptr;
    return true;
}

int32_t Sprite_Duplicate(int32_t index)
{
    if (!Sprite_Exists(index))
        return -1;
    int32_t n = NewSlot();
    CSprite* copy = g_SpriteTable.sprites.back();
    // The source is fetched by index after NewSlot, because the push may have moved the list.
    copy->Assign(g_SpriteTable.sprites[static_cast<size_t>(index)]);
    // A source drawn from game pages has no bitmaps to copy, so its pixels are read back. The
    // shared entries must go before InitLocalTPE makes the copy's own.
    if (copy->m_Bitmaps.empty() && copy->CopyFromTexturePages())
    {
        copy->FreeEntries();  // the source's entries, shared
        copy->InitTexture();
        copy->InitLocalTPE();
    }
    SetSlot(n, copy);
    return n;
}

bool Sprite_Assign(int32_t target, int32_t source)
{
    if (!Sprite_Exists(source) || target < 0 || target >= Sprite_Count())
        return false;
    CSprite*& t = g_SpriteTable.sprites[static_cast<size_t>(target)];
    if (!t)
        t = new CSprite();
    // Unlike Sprite_Duplicate, this leaves a game sprite's page entries shared and reads no pixels
    // back.
    if (t != g_SpriteTable.sprites[static_cast<size_t>(source)])
        t->Assign(g_SpriteTable.sprites[static_cast<size_t>(source)]);
    SetSlot(target, t);
    return true;
}

bool Sprite_LoadDownloaded(int32_t index, const char* url, const void* data, size_t size,
                           const SSpriteLoadOptions& options)
{
    CSprite* s = Sprite_Data(index);
    if (!s || !data)
        return false;
    const auto* b = static_cast<const uint8_t*>(data);
    SSpriteLoadOptions o = options;
    // Convert ignores transparent and smooth when keepAlpha is set, so a download that asks for
    // transparency has to switch it off.
    o.keepAlpha = !options.transparent;
    // The size tests come first so that short data is not read past its end. "GIF8" covers both
    // GIF87a and GIF89a.
    bool ok = (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && s->LoadJPEG(data, size, o)) ||
              (size >= 4 && std::memcmp(b, "GIF8", 4) == 0 && s->LoadGIF(data, size, o)) ||
              (size >= 4 && std::memcmp(b, "\x89PNG", 4) == 0 && s->LoadPNG(data, size, o));
    SetSlot(index, s);
    if (!ok)
        DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url ? url : "");
    return ok;
}
