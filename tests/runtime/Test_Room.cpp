// The room table and order, tiles, storage edits, views and the ROOM reader.
#include "Test_RunGame.h"

#include <cstring>
#include <limits>
#include <memory>

#include "runtime/Room/Room_Storage.h"
#include "runtime/Room/Room_View.h"

using rungame::RunGame;

namespace
{
// Loads three otherwise empty rooms, so room_detect, room_PC and room_Mobile sit at indices 0, 1
// and 2 and stand in the room order the same way. Nothing is started, so the tests work on
// definitions only and no room is running.
class RoomTable : public RunGame
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it resets the run state that Load and the tests then
        // build on.
        RunGame::SetUp();
        AddRoom("room_detect");
        AddRoom("room_PC");
        AddRoom("room_Mobile");
        Load();
    }
};
}  // namespace

TEST_F(RoomTable, NamesAndFind)
{
    // Lookup by name is case-sensitive, so "room_pc" gives -1. Asking for a name outside the
    // table, on either side, gives a printable placeholder and not null.
    EXPECT_EQ(Room_Number(), 3);
    EXPECT_EQ(Room_Find("room_PC"), 1);
    EXPECT_EQ(Room_Find("room_pc"), -1);
    EXPECT_STREQ(Room_Name(2), "room_Mobile");
    EXPECT_STREQ(Room_Name(99), "<undefined>");
    EXPECT_STREQ(Room_Name(-1), "<undefined>");
}

TEST_F(RoomTable, OrderNeighbours)
{
    struct Case
    {
        int32_t room, previous, next;
    };
    // A room added at run time gets an index but no place in the room order. That is why its
    // neighbours are both -1, the same answer as for 42, which names no room, and why Room_Last
    // still returns 2.
    int32_t added = Room_Add();
    for (const Case& c : {Case{0, -1, 1}, Case{1, 0, 2}, Case{2, 1, -1}, Case{added, -1, -1}, Case{42, -1, -1}})
    {
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
    }
    EXPECT_EQ(Room_First(), 0);
    EXPECT_EQ(Room_Last(), 2);
}

TEST_F(RoomTable, AddAndDuplicateNameNewRooms)
{
    // New rooms go at the end of the table and take their name from their index: the fourth room
    // is index 3 and so "__newroom3". A duplicate gets a generated name too, not the name of its
    // source.
    EXPECT_EQ(Room_Add(), 3);
    EXPECT_STREQ(Room_Name(3), "__newroom3");
    EXPECT_EQ(Room_Data(3)->m_Speed, 30);
    EXPECT_EQ(Room_Duplicate(0), 4);
    EXPECT_STREQ(Room_Name(4), "__newroom4");
    EXPECT_EQ(Room_Duplicate(17), -1);
    // Room 3 keeps its own generated name through both calls. The second names index 9, where no
    // room exists, and reports false.
    EXPECT_TRUE(Room_Assign(3, 1));
    EXPECT_FALSE(Room_Assign(3, 9));
    EXPECT_STREQ(Room_Name(3), "__newroom3");
}

TEST_F(RoomTable, StorageInstanceIdsFollowTheRunState)
{
    // The counter holds the last id handed out and is raised before use, so 100500 makes the next
    // instance 100501. Storage instances draw from this same counter.
    g_RunState.lastInstanceId = 100500;
    CRoom* room = Room_Data(1);
    EXPECT_EQ(room->AddStorageInstance(3, 4, 0), 100501);
    EXPECT_EQ(room->AddStorageInstance(5, 6, 0), 100502);
    ASSERT_EQ(room->m_pStorage->instances.size(), 2u);
    EXPECT_EQ(room->m_pStorage->instances[0].x, 3);
    // A duplicate shares the record: edits show up in both.
    int32_t dup = Room_Duplicate(1);
    Room_Data(dup)->AddStorageInstance(7, 8, 0);
    // The pointer was taken before Room_Duplicate grew the table, so this also relies on existing
    // rooms staying where they are.
    EXPECT_EQ(room->m_pStorage->instances.size(), 3u);
}

TEST_F(RunGame, ReadsTheRoomRecord)
{
    // The reference leads into m_Game, which Load writes out, so the edits to the room must all
    // come before Load.
    gamedata::Room& r = AddRoom("room_PC");
    r.width = 1344;
    r.height = 544;
    r.speed = 45;
    r.persistent = 1;
    r.colour = 0x123456;
    r.viewsEnabled = 1;
    // The words are positional: the first reads back as visible and the second, 672, as xview. In
    // the background below, the 5 reads back as x and the 3 as vspeed.
    r.views[0].words = {1, 672, 32, 640, 480, 0, 0, 640, 480, 32, 32, -1, -1, -1};
    r.backgrounds[1].words = {1, 1, -1, 5, 6, 0, 1, 2, 3, 0};
    gamedata::Tile t;
    t.x = 64;
    t.depth = 100;
    t.width = 16;
    t.height = 16;
    // One word carries two values. The top byte, 0x80, becomes an alpha of 128/255, and the low 24
    // bits, 0xFF0000, become the blend colour.
    t.colour = 0x80FF0000;
    r.tiles.push_back(t);
    Place(r, AddObject("A"), 1, 2, 100007);
    Load();
    CRoom* room = Room_Data(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->Name(), "room_PC");
    EXPECT_EQ(room->m_Width, 1344);
    EXPECT_EQ(room->m_Speed, 45);
    EXPECT_TRUE(room->m_Persistent);
    EXPECT_EQ(room->m_Colour, 0x123456u);
    EXPECT_EQ(room->m_pCode, nullptr);
    EXPECT_TRUE(room->m_ViewsEnabled);
    EXPECT_TRUE(room->m_Views[0]->visible);
    EXPECT_EQ(room->m_Views[0]->xview, 672);
    EXPECT_EQ(room->m_Views[0]->surfaceId, -1);
    const SRoomBackground& b = *room->m_Backgrounds[1];
    EXPECT_TRUE(b.foreground);
    EXPECT_EQ(b.x, 5.0f);
    EXPECT_FALSE(b.htiled);
    EXPECT_EQ(b.vspeed, 3.0f);
    EXPECT_EQ(room->m_TileCount, 1);
    EXPECT_EQ(room->m_Tiles, nullptr);  // a definition holds no tile array

    CRoom running;
    // Assigning from the definition with true builds what the definition only describes: the tile
    // array and a live instance that keeps its stored id, 100007, and can be found by it.
    running.Assign(room, true);
    ASSERT_EQ(running.m_TileCount, 1);
    EXPECT_EQ(running.m_Tiles[0].x, 64.0f);
    EXPECT_EQ(running.m_Tiles[0].blend, 0xFF0000u);
    EXPECT_NEAR(running.m_Tiles[0].alpha, 128.0f / 255.0f, 1e-6);
    ASSERT_EQ(running.m_Active.count, 1);
    EXPECT_EQ(running.m_Active.first->id, 100007);
    EXPECT_EQ(Instance_Find(100007), running.m_Active.first);
    EXPECT_EQ(running.m_CreationIds, std::vector<int32_t>{100007});
    // Clearing the room also takes its instances out of the lookup by id.
    running.Clear();
    EXPECT_EQ(Instance_Find(100007), nullptr);
}

// Gravity is stored as floats and kept as whole numbers: values no int holds
// (huge, NaN) take the engine's documented result instead of an undefined cast.
TEST(RoomRecord, GravityOutOfIntRangeIsConvertedSafely)
{
    // In range, the fraction is cut toward zero: 3.7 gives 3 and -2.9 gives -2. 3e9 is above the
    // int32_t maximum of 2147483647, so it gives INT32_MIN.
    struct
    {
        float in;
        int32_t out;
    } cases[] = {{3.7f, 3}, {-2.9f, -2}, {3e9f, INT32_MIN}, {-1e20f, INT32_MIN},
                 {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
                 {std::numeric_limits<float>::infinity(), INT32_MIN}};
    for (const auto& c : cases)
    {
        auto storage = std::make_shared<SRoomStorage>();
        storage->gravityX = c.in;
        // The vertical value is the negated input, so one row tries both signs.
        storage->gravityY = -c.in;
        CRoom room;
        ASSERT_TRUE(room.LoadFromStorage(storage, 13));
        EXPECT_EQ(room.m_GravityX, c.out) << c.in;
        // Out-of-range values of either sign end at INT32_MIN, which has no positive counterpart
        // in int32_t. Negating it would overflow, so it is compared as it is.
        EXPECT_EQ(room.m_GravityY, c.out == INT32_MIN ? INT32_MIN : -c.out) << c.in;
    }
}

TEST_F(RunGame, BrokenRoomChunkFailsCleanly)
{
    gamedata::Room& r = AddRoom("room0");
    gamedata::Tile t;
    r.tiles.push_back(t);
    Load();
    SGameDataChunk chunks[64];
    std::string error;
    int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 64, &error);
    const SGameDataChunk* room = nullptr;
    for (int i = 0; i < n; ++i)
        if (std::string(chunks[i].name) == "ROOM")
            room = &chunks[i];
    ASSERT_NE(room, nullptr);
    // Each record word in turn pointed past the end of the container.
    CGameDataView good(m_Bytes.data(), m_Bytes.size());
    // This word is the offset of the first room's record, counted from the start of the container,
    // so it can index the bytes directly.
    uint32_t record = good.U32(room->body + 4);
    for (uint32_t word : {0u, 40u, 44u, 48u, 52u})
    {
        // A fresh copy per pass keeps one word broken at a time, so a failure can be pinned on
        // that word.
        std::vector<uint8_t> bytes = m_Bytes;
        uint32_t bad = static_cast<uint32_t>(bytes.size()) + 16;
        // Copied bytewise because the buffer is bytes and the position need not be aligned for a
        // 32-bit write.
        std::memcpy(&bytes[record + word], &bad, 4);
        CGameDataView view(bytes.data(), bytes.size());
        Room_Init();
        EXPECT_FALSE(Room_Load(view, room->body, room->size)) << word;
        EXPECT_TRUE(view.Failed());
        Room_Free();
    }
}

// ---- tiles ----

namespace
{
// Builds a tile with everything unnamed left at zero. Scale and visibility must therefore be set
// here, as zero would mean no size and hidden.
STile MakeTile(float x, float y, float depth, int32_t w = 16, int32_t h = 16)
{
    STile t{};
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.xscale = 1;
    t.yscale = 1;
    t.visible = true;
    return t;
}
}  // namespace

// The tile spans x from 0 to 16. Finding treats 16 as outside and 15.5 as inside, while deleting
// counts 16 as a hit.
TEST(RoomTiles, FindMissesTheRightEdgeDeleteAtTakesIt)
{
    CRoom room;
    room.AddTile(MakeTile(0, 0, 10));
    EXPECT_EQ(room.FindTileAt(16, 5, false), -1);
    EXPECT_EQ(room.FindTileAt(15.5f, 5, false), 0);
    room.DeleteTilesAt(16, 5, false);
    EXPECT_EQ(room.m_TileCount, 0);
    EXPECT_EQ(room.m_Tiles, nullptr);  // the last deletion frees the array
    room.AddTile(MakeTile(0, 0, 10));
    EXPECT_EQ(room.m_TileCapacity, 10);
}

// Three tiles lie on one spot at depths 0, -5 and 5. With the foreground flag, deleting takes the
// first two and leaves only depth 5.
TEST(RoomTiles, ForegroundDeleteIncludesDepthZero)
{
    CRoom room;
    room.AddTile(MakeTile(0, 0, 0));
    room.AddTile(MakeTile(0, 0, -5));
    room.AddTile(MakeTile(0, 0, 5));
    EXPECT_EQ(room.FindTileAt(1, 1, true), 1);  // find: strictly negative
    room.DeleteTilesAt(1, 1, true);
    ASSERT_EQ(room.m_TileCount, 1);
    EXPECT_EQ(room.m_Tiles[0].depth, 5.0f);
}

TEST(RoomTiles, SortPutsDeeperTilesFirstAndKeepsEqualOrder)
{
    CRoom room;
    // Adding a tile numbers it from this global counter. Starting at zero gives the ids 1, 2 and
    // 3, whatever earlier tests left behind.
    g_RunState.lastTileId = 0;
    room.AddTile(MakeTile(0, 0, 10));
    room.AddTile(MakeTile(1, 0, 20));
    room.AddTile(MakeTile(2, 0, 10));
    room.SortTiles();
    EXPECT_EQ(room.m_Tiles[0].depth, 20.0f);
    EXPECT_EQ(room.m_Tiles[1].x, 0.0f);
    EXPECT_EQ(room.m_Tiles[2].x, 2.0f);
    // The search goes by id and returns an index: id 3 was added last and is still at index 2
    // after the sort.
    EXPECT_EQ(room.FindTile(3), 2);
    EXPECT_EQ(room.FindTile(99), -1);
}

TEST(RoomTiles, LayerOperations)
{
    CRoom room;
    room.AddTile(MakeTile(0, 0, 10));
    room.AddTile(MakeTile(0, 0, 20));
    // A layer is the set of tiles that share one depth, so the depth is its key: only the tile at
    // depth 10 moves.
    Tile_LayerShift(&room, 10, 4, 5);
    EXPECT_EQ(room.m_Tiles[0].x, 4.0f);
    Tile_LayerHide(&room, 20);
    EXPECT_FALSE(room.m_Tiles[1].visible);
    room.SetTileLayerDepth(20, 30);
    // The tile hidden above is still found, now under its new depth, so hiding does not take a
    // tile out of this search.
    EXPECT_EQ(room.FindTileInLayer(30, 1, 1), 1);
    room.DeleteTileLayer(10);
    EXPECT_EQ(room.m_TileCount, 1);
    room.DeleteTile(7);  // outside: nothing
    EXPECT_EQ(room.m_TileCount, 1);
}

TEST(RoomTiles, DefinitionTileCountWithoutArrayIsSafe)
{
    CRoom room;
    // This raises the count but allocates no array, so code that trusts m_TileCount alone would
    // read through a null pointer.
    room.AddStorageTile(0, 0, 0, 8, 8, 0, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(room.m_TileCount, 1);
    EXPECT_EQ(room.FindTileAt(1, 1, false), -1);
    room.DeleteTilesAt(1, 1, false);
    room.SortTiles();
}

TEST(RoomBackgrounds, ScrollBySpeed)
{
    CRoom room;
    // Speeds are per call and add up: two calls at 2 and -1 move the background to 4 and -2.
    room.m_Backgrounds[2]->hspeed = 2;
    room.m_Backgrounds[2]->vspeed = -1;
    room.ScrollBackgrounds();
    room.ScrollBackgrounds();
    EXPECT_EQ(room.m_Backgrounds[2]->x, 4.0f);
    EXPECT_EQ(room.m_Backgrounds[2]->y, -2.0f);
}

// ---- views ----

TEST_F(RunGame, ViewFollowsItsTarget)
{
    struct Case
    {
        int32_t hborder, hspeed, xview, targetX, expected;
    };
    // The view is 640 wide in a room of 1344. Border 32 with the target at 700 needs 700 + 32 -
    // 640 = 92. Centring gives 1000 - 320 = 680, and 1200 - 320 = 880 is held at 1344 - 640 = 704.
    // A speed of -1 sets no limit, while 4 allows only 4 of the 92 pixels.
    const Case cases[] = {
        {32, -1, 0, 700, 92},      // pushed by the border
        {400, -1, 0, 1000, 680},   // border over half the view: centred
        {400, -1, 0, 1200, 704},   // centred, then kept in the room
        {32, 4, 0, 700, 4},        // at most hspeed per frame
        {32, -1, 300, 400, 300},   // inside the borders: stays
    };
    int32_t a = AddObject("A");
    gamedata::Room& r = AddRoom("room0");
    r.width = 1344;
    r.height = 544;
    r.viewsEnabled = 1;
    Place(r, a, 0, 100, 100001);
    // Start and not Load, because the views need a current room and a live target.
    Start();
    CRoom* room = g_RunState.currentRoom;
    SView& v = *room->m_Views[0];
    v.visible = true;
    v.wview = 640;
    v.hview = 480;
    v.object = a;
    CInstance* target = Instance_Find(100001);
    for (const Case& c : cases)
    {
        v.hborder = c.hborder;
        v.hspeed = c.hspeed;
        // Set again per case, so no case starts from where the last one left the view.
        v.xview = c.xview;
        target->SetPosition(static_cast<float>(c.targetX), 100);
        Room_UpdateViews();
        EXPECT_EQ(v.xview, c.expected) << c.targetX << " border " << c.hborder;
    }
    // A target object with no live instance leaves the view alone.
    target->marked = true;
    v.xview = 12;
    Room_UpdateViews();
    EXPECT_EQ(v.xview, 12);
}
