// A room: as a definition in the room table and as the running copy that
// owns the room's instances and tiles while it runs.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Instance/CInstance.h"
#include "runtime/Room/Room_Storage.h"

class CCode;
class CPhysicsWorld;
class IBuffer;

constexpr int ROOM_BACKGROUNDS = 8;
constexpr int ROOM_VIEWS = 8;

struct SRoomBackground
{
    bool visible;
    bool foreground;
    int32_t index;
    float x, y;
    bool htiled, vtiled;
    float hspeed, vspeed;
    float xscale, yscale;
    uint32_t blend;
    float alpha;
};

struct SView
{
    bool visible;
    int32_t xview, yview, wview, hview;
    int32_t xport, yport, wport, hport;
    float angle;
    int32_t hborder, vborder, hspeed, vspeed;
    int32_t object;     // follow target: -1 none, an object index or an instance id
    int32_t surfaceId;  // -1 draws to the screen
};

struct STile
{
    float x, y;
    int32_t background;
    int32_t left, top, width, height;
    float depth;
    int32_t id;
    float xscale, yscale;
    uint32_t blend;
    float alpha;
    bool visible;
};

class CRoom
{
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Clear();
    // Fills the definition from its parsed record.
    bool LoadFromStorage(std::shared_ptr<SRoomStorage> storage, int formatVersion);
    // Makes this room a copy of source; build makes the instances and tiles of
    // the storage record (running rooms, room_assign).
    void Assign(const CRoom* source, bool build);
    void SetName(const char* name);
    const char* Name() const { return m_pName; }
    // Private copies of the texts; null clears them.
    void SetCaption(const char* caption);
    void SetCode(const char* text);

    // Storage edits (room editing built-ins).
    void CreateStorage();
    int32_t AddStorageInstance(int32_t x, int32_t y, int32_t objectIndex);
    int32_t AddStorageTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, int32_t x,
                           int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour);
    void ClearStorageInstances();
    // Empties the stored tile list (the definition's tile count follows).
    void ClearStorageTiles();

    // Instances of a running room.
    CInstance* AddInstance(float x, float y, int32_t objectIndex);
    void DeleteInstance(CInstance* instance);
    void RemoveMarked();
    void UpdateActive();
    void DeleteActiveInstances();
    void DeleteDeactivatedInstances();
    // Makes this room's lists the ones the instance module works on.
    void MakeListsRunning();

    // Tiles of a running room.
    int32_t AddTile(const STile& tile);
    int32_t FindTile(int32_t id);
    int32_t FindTileAt(float x, float y, bool foreground);
    void DeleteTile(int32_t index);
    void DeleteTilesAt(float x, float y, bool foreground);
    int32_t FindTileInLayer(float depth, float x, float y);
    void SetTileLayerDepth(float depth, float newDepth);
    void DeleteTileLayer(float depth);
    void DeleteTileLayerAt(float depth, float x, float y);
    void ClearTiles();
    void SortTiles();

    void ScrollBackgrounds();

    // The room record of a game save. Serialise is false when an instance
    // holds a value that cannot be saved; Deserialise fills a new room and
    // is false when the record is cut or holds a count the bytes cannot.
    bool Serialise(IBuffer* b);
    bool Deserialise(IBuffer* b);

    int32_t m_LastTile = -1;
    char* m_pCaption = nullptr;
    int32_t m_Speed = 30;
    int32_t m_Width = 640;
    int32_t m_Height = 480;
    bool m_Persistent = false;
    uint32_t m_Colour = 0xC0C0C0u;
    bool m_ShowColour = true;
    SRoomBackground* m_Backgrounds[ROOM_BACKGROUNDS] = {};
    bool m_ViewsEnabled = false;
    SView* m_Views[ROOM_VIEWS] = {};
    char* m_pCodeText = nullptr;
    CCode* m_pCode = nullptr;  // shared by copies
    bool m_PhysicsWorld = false;
    int32_t m_GravityX = 0;
    int32_t m_GravityY = 0;
    float m_PixelsToMetres = 0.1f;
    InstanceList m_Active;
    InstanceList m_Deactive;
    std::vector<int32_t> m_CreationIds;
    std::shared_ptr<SRoomStorage> m_pStorage;
    CPhysicsWorld* m_pPhysicsWorld = nullptr;
    int32_t m_TileCount = 0;
    int32_t m_TileCapacity = 0;
    STile* m_Tiles = nullptr;
    char* m_pName = nullptr;

private:
    void DeleteTileAt(int32_t index);
    void DeleteListInstances(InstanceList& list);
    void BuildInstancesFromStorage();
    void CopyInstancesFrom(const CRoom* source);
    int32_t HeldTiles() const { return m_Tiles ? m_TileCount : 0; }
};

void Tile_LayerHide(CRoom* room, float depth);
void Tile_LayerShow(CRoom* room, float depth);
void Tile_LayerShift(CRoom* room, float depth, float dx, float dy);
