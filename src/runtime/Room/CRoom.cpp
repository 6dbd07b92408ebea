/*
 * Holds a room's settings, backgrounds, views and tiles, and fills them from a parsed storage
 * record or from another room. LoadFromStorage makes a definition that keeps the shared record and
 * counts its tiles without an array; Assign with build turns such a record into live instances and
 * an STile array. m_TileCount therefore has two meanings, and tile searches go through HeldTiles,
 * which is 0 while m_Tiles is null. m_LastTile caches the last tile found or added. Loading,
 * assigning and destruction go through Clear.
 */
#include "graphics/Background/Background.h"
#include "runtime/Room/CRoom.h"

#include <cmath>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "runtime/Room/Room_Services.h"
#include "runtime/Run/Run_State.h"

namespace
{
void DefaultBackground(SRoomBackground& b)
{
    b.visible = false;
    b.foreground = false;
    b.index = -1;
    b.x = 0.0f;
    b.y = 0.0f;
    b.htiled = true;
    b.vtiled = true;
    b.hspeed = 0.0f;
    b.vspeed = 0.0f;
    b.xscale = 1.0f;
    b.yscale = 1.0f;
    b.blend = 0xFFFFFFu;
    b.alpha = 1.0f;
}

// surfaceId is not set here, so a view keeps its surface through Clear; the constructor gives it
// its first value.
void DefaultView(SView& v)
{
    v.visible = false;
    v.xview = 0;
    v.yview = 0;
    v.wview = 640;
    v.hview = 480;
    v.xport = 0;
    v.yport = 0;
    v.wport = 640;
    v.hport = 480;
    v.angle = 0.0f;
    v.hborder = 32;
    v.vborder = 32;
    v.hspeed = -1;
    v.vspeed = -1;
    v.object = -1;
}

// The copy is made before the old text is freed, so text may point into the slot's own string.
// Null empties the slot.
void ReplaceText(char*& slot, const char* text)
{
    char* copy = text ? MEM_STRDUP(text) : nullptr;
    MEM_FREE(slot);
    slot = copy;
}

// Half-open box, so tiles laid side by side do not both claim a point on their shared edge. A tile
// at x 0 with width 16 and xscale 2 covers 0 up to, but not including, 32.
bool TileCovers(const STile& t, float x, float y)
{
    return x >= t.x && x < t.x + static_cast<float>(t.width) * t.xscale && y >= t.y &&
           y < t.y + static_cast<float>(t.height) * t.yscale;
}

// Here the far edges count too: the same tile at x 0 also covers 32.
bool TileCoversClosed(const STile& t, float x, float y)
{
    return x >= t.x && x <= t.x + static_cast<float>(t.width) * t.xscale && y >= t.y &&
           y <= t.y + static_cast<float>(t.height) * t.yscale;
}
}  // namespace

CRoom::CRoom()
{
    for (int i = 0; i < ROOM_BACKGROUNDS; ++i)
        m_Backgrounds[i] = new SRoomBackground();
    for (int i = 0; i < ROOM_VIEWS; ++i)
    {
        m_Views[i] = new SView();
        m_Views[i]->surfaceId = -1;
    }
    Clear();
}

// Clear frees the texts again and writes to the backgrounds and views, so the text pointers are
// nulled before it and the arrays deleted after it. Clear leaves the name, which is freed last.
CRoom::~CRoom()
{
    Room_DeletePhysicsWorld(m_pPhysicsWorld);
    m_pPhysicsWorld = nullptr;
    MEM_FREE(m_pCaption);
    m_pCaption = nullptr;
    MEM_FREE(m_pCodeText);
    m_pCodeText = nullptr;
    Clear();
    for (int i = 0; i < ROOM_BACKGROUNDS; ++i)
        delete m_Backgrounds[i];
    for (int i = 0; i < ROOM_VIEWS; ++i)
        delete m_Views[i];
    MEM_FREE(m_pName);
}

void CRoom::Clear()
{
    m_pStorage.reset();
    MEM_FREE(m_pCaption);
    m_pCaption = nullptr;
    m_Width = 640;
    m_Height = 480;
    m_Speed = 30;
    m_Persistent = false;
    m_Colour = 0xC0C0C0u;
    m_ShowColour = true;
    MEM_FREE(m_pCodeText);
    m_pCodeText = nullptr;
    m_pCode = nullptr;
    m_PhysicsWorld = false;
    for (int i = 0; i < ROOM_BACKGROUNDS; ++i)
        DefaultBackground(*m_Backgrounds[i]);
    m_ViewsEnabled = false;
    for (int i = 0; i < ROOM_VIEWS; ++i)
        DefaultView(*m_Views[i]);
    DeleteListInstances(m_Active);
    DeleteListInstances(m_Deactive);
    m_CreationIds.clear();
    m_CreationIds.shrink_to_fit();
    ClearTiles();
    m_LastTile = -1;
}

void CRoom::SetName(const char* name)
{
    ReplaceText(m_pName, name);
}

void CRoom::SetCaption(const char* caption)
{
    ReplaceText(m_pCaption, caption);
}

void CRoom::SetCode(const char* text)
{
    ReplaceText(m_pCodeText, text);
}

// Null storage returns false, but the room has been cleared by then. Negative code indexes mean no
// creation code.
bool CRoom::LoadFromStorage(std::shared_ptr<SRoomStorage> storage, int formatVersion)
{
    Clear();
    if (!storage)
        return false;
    m_pStorage = std::move(storage);
    const SRoomStorage& s = *m_pStorage;
    SetName(s.name.c_str());
    ReplaceText(m_pCaption, s.caption.c_str());
    m_Width = s.width;
    m_Height = s.height;
    m_Speed = s.speed;
    m_Persistent = s.persistent != 0;
    m_Colour = s.colour;
    m_ShowColour = s.showColour != 0;
    m_pCodeText = MEM_STRDUP("");
    m_pCode = s.creationCode >= 0 ? Room_CodeForIndex(s.creationCode) : nullptr;
    m_ViewsEnabled = s.viewsEnabled != 0;
    m_TileCount = static_cast<int32_t>(s.tiles.size());
    // Older records leave the gravity and scale fields at their previous values, with
    // m_PhysicsWorld false from Clear.
    if (formatVersion >= 6)
    {
        m_PhysicsWorld = s.physicsWorld != 0;
        // Read from the file: NaN or a huge value must not be an undefined cast.
        m_GravityX = Real_ToInt32(s.gravityX);
        m_GravityY = Real_ToInt32(s.gravityY);
        m_PixelsToMetres = s.pixelsToMetres;
        if (m_PhysicsWorld)
            m_pPhysicsWorld = Room_CreatePhysicsWorld(m_PixelsToMetres, m_Speed, m_GravityX, m_GravityY);
    }
    // Records past ROOM_BACKGROUNDS are ignored, and slots without a record keep the defaults from
    // Clear.
    for (size_t i = 0; i < s.backgrounds.size() && i < ROOM_BACKGROUNDS; ++i)
    {
        const SRoomStorageBackground& r = s.backgrounds[i];
        SRoomBackground& b = *m_Backgrounds[i];
        b.visible = r.visible != 0;
        b.foreground = r.foreground != 0;
        b.index = r.index;
        b.x = static_cast<float>(r.x);
        b.y = static_cast<float>(r.y);
        b.htiled = r.htiled != 0;
        b.vtiled = r.vtiled != 0;
        b.hspeed = static_cast<float>(r.hspeed);
        b.vspeed = static_cast<float>(r.vspeed);
        b.blend = 0xFFFFFFu;
        b.alpha = 1.0f;
        b.xscale = 1.0f;
        b.yscale = 1.0f;
        int32_t bw = 0, bh = 0;
        // Stretch fits the image to the room, so m_Width and m_Height must be set by now: a 320
        // wide image in a 640 wide room gets xscale 2. A failed lookup or a zero side keeps scale
        // 1.
        if (r.stretch != 0 && Background_GetSize(r.index, &bw, &bh))
        {
            if (bw > 0)
                b.xscale = static_cast<float>(m_Width) / static_cast<float>(bw);
            if (bh > 0)
                b.yscale = static_cast<float>(m_Height) / static_cast<float>(bh);
        }
    }
    for (size_t i = 0; i < s.views.size() && i < ROOM_VIEWS; ++i)
    {
        const SRoomStorageView& r = s.views[i];
        SView& v = *m_Views[i];
        v.visible = r.visible != 0;
        v.xview = r.xview;
        v.yview = r.yview;
        v.wview = r.wview;
        v.hview = r.hview;
        v.xport = r.xport;
        v.yport = r.yport;
        v.wport = r.wport;
        v.hport = r.hport;
        v.angle = 0.0f;
        v.hborder = r.hborder;
        v.vborder = r.vborder;
        v.hspeed = r.hspeed;
        v.vspeed = r.vspeed;
        v.object = r.object;
    }
    // The pointer goes into the shared record, where BuildInstancesFromStorage reads it when a
    // room is built.
    for (SRoomInstance& inst : m_pStorage->instances)
        inst.creationCode = inst.codeIndex >= 0 ? Room_CodeForIndex(inst.codeIndex) : nullptr;
    return true;
}

// Clear runs before the source is read, so source must be a different room. The name is not
// copied. With build the tiles come from the record; without it they come from the source's own
// array.
void CRoom::Assign(const CRoom* source, bool build)
{
    Clear();
    if (source == nullptr)
        return;
    ReplaceText(m_pCaption, source->m_pCaption);
    m_Width = source->m_Width;
    m_Height = source->m_Height;
    m_Speed = source->m_Speed;
    m_Persistent = source->m_Persistent;
    m_Colour = source->m_Colour;
    m_ShowColour = source->m_ShowColour;
    ReplaceText(m_pCodeText, source->m_pCodeText);
    m_pCode = source->m_pCode;
    m_PhysicsWorld = source->m_PhysicsWorld;
    m_GravityX = source->m_GravityX;
    m_GravityY = source->m_GravityY;
    m_PixelsToMetres = source->m_PixelsToMetres;
    for (int i = 0; i < ROOM_BACKGROUNDS; ++i)
        *m_Backgrounds[i] = *source->m_Backgrounds[i];
    m_ViewsEnabled = source->m_ViewsEnabled;
    for (int i = 0; i < ROOM_VIEWS; ++i)
    {
        // The surface belongs to this room's view, so it is kept across the struct copy that would
        // overwrite it.
        int32_t surface = m_Views[i]->surfaceId;
        *m_Views[i] = *source->m_Views[i];
        m_Views[i]->surfaceId = surface;
    }
    if (source->m_pPhysicsWorld)
        m_pPhysicsWorld = Room_CopyPhysicsWorld(source->m_pPhysicsWorld);
    // Shared, not copied: a storage edit made through one room shows in the other.
    m_pStorage = source->m_pStorage;
    m_TileCount = m_pStorage ? static_cast<int32_t>(m_pStorage->tiles.size()) : 0;

    if (build && m_pStorage)
    {
        BuildInstancesFromStorage();
        // Make the tile array from the records.
        m_TileCount = 0;
        if (m_pStorage->hasTileList && !m_pStorage->tiles.empty())
        {
            int32_t n = static_cast<int32_t>(m_pStorage->tiles.size());
            m_Tiles = static_cast<STile*>(MEM_ALLOC(sizeof(STile) * static_cast<size_t>(n)));
            m_TileCapacity = n;
            for (const SRoomTile& r : m_pStorage->tiles)
            {
                STile& t = m_Tiles[m_TileCount++];
                t.x = static_cast<float>(r.x);
                t.y = static_cast<float>(r.y);
                t.depth = static_cast<float>(r.depth);
                t.background = r.background;
                t.left = r.left;
                t.top = r.top;
                t.width = r.width;
                t.height = r.height;
                t.id = r.id;
                t.xscale = r.xscale;
                t.yscale = r.yscale;
                // Alpha sits in the top byte of the packed colour: 0x80FFFFFF gives blend 0xFFFFFF
                // and alpha 128 / 255, about 0.5.
                t.blend = r.colour & 0xFFFFFFu;
                t.alpha = static_cast<float>(r.colour >> 24) / 255.0f;
                t.visible = true;
            }
        }
    }
    else if (!build)
    {
        // A definition holds no tile array; copy whatever the source holds.
        ClearTiles();
        if (source->m_Tiles && source->m_TileCount > 0)
        {
            m_Tiles = static_cast<STile*>(MEM_ALLOC(sizeof(STile) * static_cast<size_t>(source->m_TileCapacity)));
            std::memcpy(m_Tiles, source->m_Tiles, sizeof(STile) * static_cast<size_t>(source->m_TileCount));
            m_TileCapacity = source->m_TileCapacity;
        }
        m_TileCount = source->m_TileCount;
    }
    // Runs in both modes: with build, the source's live instances join those just built from the
    // record.
    CopyInstancesFrom(source);
}

void CRoom::CreateStorage()
{
    auto s = std::make_shared<SRoomStorage>();
    s->name = "NewRoom";
    s->caption = "";
    s->speed = 30;
    s->backgrounds.resize(ROOM_BACKGROUNDS);
    m_pStorage = std::move(s);
}

int32_t CRoom::AddStorageInstance(int32_t x, int32_t y, int32_t objectIndex)
{
    if (!m_pStorage)
        CreateStorage();
    SRoomInstance r;
    r.id = Run_NextInstanceId();
    r.objectIndex = objectIndex;
    r.x = x;
    r.y = y;
    r.codeIndex = -1;
    r.creationCode = nullptr;
    r.xscale = 1.0f;
    r.yscale = 1.0f;
    r.colour = 0xFFFFFFFFu;
    r.rotation = 0.0f;
    m_pStorage->instances.push_back(r);
    // Without this flag BuildInstancesFromStorage skips the list, however many records it holds.
    m_pStorage->hasInstanceList = true;
    return r.id;
}

int32_t CRoom::AddStorageTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, int32_t x,
                              int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour)
{
    if (!m_pStorage)
        CreateStorage();
    SRoomTile r;
    r.id = Run_NextTileId();
    r.background = background;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    r.x = x;
    r.y = y;
    r.depth = depth;
    r.xscale = xscale;
    r.yscale = yscale;
    r.colour = colour;
    m_pStorage->tiles.push_back(r);
    m_pStorage->hasTileList = true;
    // Once an array is held, m_TileCount belongs to it and must not follow the records.
    if (m_Tiles == nullptr)
        m_TileCount = static_cast<int32_t>(m_pStorage->tiles.size());
    return r.id;
}

void CRoom::ClearStorageInstances()
{
    if (!m_pStorage)
        return;
    m_pStorage->instances.clear();
    m_pStorage->hasInstanceList = false;
}

void CRoom::ClearStorageTiles()
{
    if (!m_pStorage)
        return;
    m_pStorage->tiles.clear();
    if (m_Tiles == nullptr)
        m_TileCount = 0;
}

// ---- tiles ----

int32_t CRoom::AddTile(const STile& tile)
{
    if (m_Tiles == nullptr)
        m_TileCount = 0;  // a definition counts its records but holds no array
    // Grows ten slots at a time: the first tile makes room for 10, the eleventh for 20. The array
    // may move, so earlier STile pointers no longer hold.
    if (m_TileCount >= m_TileCapacity)
    {
        m_TileCapacity += 10;
        m_Tiles = static_cast<STile*>(MEM_REALLOC(m_Tiles, sizeof(STile) * static_cast<size_t>(m_TileCapacity)));
    }
    STile& t = m_Tiles[m_TileCount];
    t = tile;
    t.id = Run_NextTileId();
    m_LastTile = m_TileCount;
    return m_TileCount++;
}

// Tries the cached tile, then searches from the start. A delete or a sort can leave the cached
// index stale, so its range and id are checked first.
int32_t CRoom::FindTile(int32_t id)
{
    if (m_LastTile >= 0 && m_LastTile < HeldTiles() && m_Tiles[m_LastTile].id == id)
        return m_LastTile;
    for (int32_t i = 0; i < HeldTiles(); ++i)
        if (m_Tiles[i].id == id)
        {
            m_LastTile = i;
            return i;
        }
    return -1;
}

// Takes the first match in array order, which after SortTiles is the one with the greatest depth.
// Depth 0 counts as background.
int32_t CRoom::FindTileAt(float x, float y, bool foreground)
{
    for (int32_t i = 0; i < HeldTiles(); ++i)
    {
        const STile& t = m_Tiles[i];
        if (!TileCovers(t, x, y))
            continue;
        if (foreground ? t.depth < 0.0f : t.depth >= 0.0f)
        {
            m_LastTile = i;
            return i;
        }
    }
    return -1;
}

// Moves the later tiles down, which keeps their order: deleting index 1 of 5 moves 3 tiles. The
// index is not checked here and must be valid.
void CRoom::DeleteTileAt(int32_t index)
{
    std::memmove(&m_Tiles[index], &m_Tiles[index + 1], sizeof(STile) * static_cast<size_t>(m_TileCount - index - 1));
    --m_TileCount;
    if (m_LastTile >= m_TileCount)
        m_LastTile = -1;
    // Freeing the array makes HeldTiles 0, which ends the delete loops that call this.
    if (m_TileCount == 0)
        ClearTiles();
}

void CRoom::DeleteTile(int32_t index)
{
    if (index < 0 || index >= m_TileCount || m_Tiles == nullptr)
        return;
    DeleteTileAt(index);
}

// Depth 0 matches either layer here and the far edges count, so this can delete a tile that
// FindTileAt passes over. After a delete i stays, because the next tile has moved into that place.
void CRoom::DeleteTilesAt(float x, float y, bool foreground)
{
    for (int32_t i = 0; i < HeldTiles();)
    {
        const STile& t = m_Tiles[i];
        bool layer = foreground ? t.depth <= 0.0f : t.depth >= 0.0f;
        if (layer && TileCoversClosed(t, x, y))
            DeleteTileAt(i);
        else
            ++i;
    }
}

int32_t CRoom::FindTileInLayer(float depth, float x, float y)
{
    for (int32_t i = 0; i < HeldTiles(); ++i)
        if (m_Tiles[i].depth == depth && TileCovers(m_Tiles[i], x, y))
        {
            m_LastTile = i;
            return i;
        }
    return -1;
}

// Tiles keep their places in the array, so the depth order may be broken until SortTiles runs.
void CRoom::SetTileLayerDepth(float depth, float newDepth)
{
    for (int32_t i = 0; i < HeldTiles(); ++i)
        if (m_Tiles[i].depth == depth)
            m_Tiles[i].depth = newDepth;
}

void CRoom::DeleteTileLayer(float depth)
{
    for (int32_t i = 0; i < HeldTiles();)
        if (m_Tiles[i].depth == depth)
            DeleteTileAt(i);
        else
            ++i;
}

void CRoom::DeleteTileLayerAt(float depth, float x, float y)
{
    for (int32_t i = 0; i < HeldTiles();)
        if (m_Tiles[i].depth == depth && TileCovers(m_Tiles[i], x, y))
            DeleteTileAt(i);
        else
            ++i;
}

void CRoom::ClearTiles()
{
    MEM_FREE(m_Tiles);
    m_Tiles = nullptr;
    m_TileCount = 0;
    m_TileCapacity = 0;
    m_LastTile = -1;
}

// Stable insertion sort, greatest depth first. Depths 5, 10, 10 become 10, 10, 5 with the tens in
// their old order, since the strict comparison does not move a tile past an equal one. Tiles
// already in order cost a single scan.
void CRoom::SortTiles()
{
    int32_t n = HeldTiles();
    bool ordered = true;
    for (int32_t i = 1; i < n && ordered; ++i)
        if (m_Tiles[i].depth > m_Tiles[i - 1].depth)
            ordered = false;
    if (ordered)
        return;
    for (int32_t i = 1; i < n; ++i)
    {
        STile t = m_Tiles[i];
        int32_t j = i;
        while (j > 0 && t.depth > m_Tiles[j - 1].depth)
        {
            m_Tiles[j] = m_Tiles[j - 1];
            --j;
        }
        m_Tiles[j] = t;
    }
}

// The loop condition also covers a null room and a definition whose count has no array behind it.
void Tile_LayerHide(CRoom* room, float depth)
{
    for (int32_t i = 0; room && room->m_Tiles && i < room->m_TileCount; ++i)
        if (room->m_Tiles[i].depth == depth)
            room->m_Tiles[i].visible = false;
}

void Tile_LayerShow(CRoom* room, float depth)
{
    for (int32_t i = 0; room && room->m_Tiles && i < room->m_TileCount; ++i)
        if (room->m_Tiles[i].depth == depth)
            room->m_Tiles[i].visible = true;
}

void Tile_LayerShift(CRoom* room, float depth, float dx, float dy)
{
    for (int32_t i = 0; room && room->m_Tiles && i < room->m_TileCount; ++i)
        if (room->m_Tiles[i].depth == depth)
        {
            room->m_Tiles[i].x += dx;
            room->m_Tiles[i].y += dy;
        }
}

// Moves one step per call, invisible backgrounds included. Positions are not wrapped: hspeed 2
// takes x from 0 to 60 in 30 calls.
void CRoom::ScrollBackgrounds()
{
    for (int i = 0; i < ROOM_BACKGROUNDS; ++i)
    {
        m_Backgrounds[i]->x += m_Backgrounds[i]->hspeed;
        m_Backgrounds[i]->y += m_Backgrounds[i]->vspeed;
    }
}
