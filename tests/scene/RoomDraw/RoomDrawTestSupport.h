// A running room built in code for the room-drawing tests: solid-colour
// sprites and backgrounds on textures, objects whose Draw and Draw GUI
// events call test code, and the room made current.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../../graphics/GraphicsTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Background/Background.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Window/Window_Main.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"

namespace roomdraw
{
using Handler = std::function<void(CInstance* self)>;
// Lets a test build a room in code, attach its own functions to object events, draw, and read the
// pixels back. On puts a handler in a free slot of g_Handlers and gives the event a CCode with
// that slot as its index. When the event runs, the compiled code table leads from the index to
// Native of the same number, which calls the handler with the instance. The handlers and run state
// are global, so RoomFixture sets them up before each test and clears them after it.
constexpr int kHandlerCount = 8;
inline Handler g_Handlers[kHandlerCount];

// A table entry holds a bare function pointer with no room for captured data, so each slot needs a
// function of its own and N tells it which handler to call. An empty slot does nothing.
template <int N>
void Native(CInstance* self, CInstance*)
{
    if (g_Handlers[N])
        g_Handlers[N](self);
}

template <int... N>
constexpr std::array<SCompiledCodeEntry, sizeof...(N)> MakeEntries(std::integer_sequence<int, N...>)
{
    // Expands to one entry per number, so entry i holds Native<i>. On relies on this match.
    return {SCompiledCodeEntry{"gml_RoomDraw", reinterpret_cast<void*>(&Native<N>)}...};
}
inline const auto g_Entries = MakeEntries(std::make_integer_sequence<int, kHandlerCount>{});
inline SCompiledNameRef* g_NoNames[] = {nullptr};
inline const SCompiledGameCode g_Game = {g_Entries.data(), kHandlerCount, g_NoNames, g_NoNames, 0, 0};

// Colours as the screen reads them back (0xAARRGGBB) and as scripts give them.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u,
                   kMagenta = 0xFFFF00FFu, kCyan = 0xFF00FFFFu, kGrey = 0xFFC0C0C0u, kBlack = 0xFF000000u;

class RoomFixture : public gfxtest::DeviceTest
{
protected:
    void SetUpOnDevice() override
    {
        Draw_InitDefaults();
        Run_InitGlobals();
        g_RunState.newRoom = ROOM_REQUEST_NONE;
        g_RunState.lastInstanceId = 100000;
        Compiled_SetGameCode(&g_Game);
        Event_SetCurrent(0, 0, -1);
        Object_Init();
        for (Handler& h : g_Handlers)
            h = nullptr;
        m_Room = new CRoom();
        // Equal channels read the same in either byte order, so this shows up on screen as kGrey.
        m_Room->m_Colour = 0xC0C0C0u;
        m_Room->m_ShowColour = true;
        m_Room->MakeListsRunning();
        g_RunState.currentRoom = m_Room;
        // Black differs from the grey room colour, so a test can tell an untouched screen from a
        // drawn room.
        gfxtest::BeginFrame(kBlack);
    }

    void TearDownOnDevice() override
    {
        // The global pointers to the room and its instance lists must not outlive it, so both are
        // cleared around the delete.
        g_RunState.currentRoom = nullptr;
        delete m_Room;
        Instance_SetRunningLists(nullptr, nullptr);
        Run_ClearDeferredChanges();
        ObjectLists_Free();
        Object_Free();
        Compiled_SetGameCode(nullptr);
        // Handlers often capture a test's locals by reference, and those are gone by now.
        for (Handler& h : g_Handlers)
            h = nullptr;
        Sprite_Free();
        Background_Free();
        // The pages go after the sprites and backgrounds whose entries refer to them.
        for (int32_t id : m_Textures)
            Texture_Free(id);
        Draw_InitDefaults();
    }

    // A solid w x h page (0xAARRGGBB) and an entry covering it.
    STexturePageEntry* SolidEntry(uint32_t argb, int w = 32, int h = 32)
    {
        int32_t page = gfxtest::MakeTexture(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), argb));
        m_Textures.push_back(page);
        int16_t sw = static_cast<int16_t>(w), sh = static_cast<int16_t>(h);
        m_Entries.push_back(STexturePageEntry{0, 0, sw, sh, 0, 0, sw, sh, sw, sh, static_cast<uint16_t>(page)});
        return &m_Entries.back();
    }

    // Loads the sprites (one frame of 32 x 32 each) and backgrounds; returns nothing.
    void LoadSprites(const std::vector<uint32_t>& colours)
    {
        std::vector<SSpriteChunkRecord> records;
        for (uint32_t c : colours)
        {
            m_FrameLists.push_back({SolidEntry(c)});
            records.push_back(SSpriteChunkRecord{"spr", 32, 32, 0, 31, 31, 0, false, false, true, 0, false, 0, 0, 1,
                                                 m_FrameLists.back().data(), 0, nullptr});
        }
        // Pointers are taken once the records are complete, because a growing vector may move its
        // elements.
        std::vector<const SSpriteChunkRecord*> pointers;
        for (const SSpriteChunkRecord& r : records)
            pointers.push_back(&r);
        ASSERT_TRUE(Sprite_Load(pointers.data(), static_cast<int32_t>(pointers.size())));
    }

    void LoadBackgrounds(const std::vector<uint32_t>& colours, int w = 32, int h = 32)
    {
        std::vector<SBackgroundChunkRecord> records;
        for (uint32_t c : colours)
            records.push_back(SBackgroundChunkRecord{"bg", false, false, true, SolidEntry(c, w, h)});
        std::vector<const SBackgroundChunkRecord*> pointers;
        for (const SBackgroundChunkRecord& r : records)
            pointers.push_back(&r);
        ASSERT_TRUE(Background_Load(pointers.data(), static_cast<int32_t>(pointers.size())));
    }

    int32_t MakeObject(int32_t sprite, int32_t depth, bool visible = true)
    {
        int32_t index = Object_Add();
        CObject* o = Object_Get(index);
        o->m_SpriteIndex = sprite;
        o->m_Depth = depth;
        o->SetVisible(visible);
        Object_LinkParents();
        return index;
    }

    void On(int32_t object, int32_t type, int32_t number, Handler handler)
    {
        int32_t slot = m_NextHandler++;
        // On failure this returns from On before writing past g_Handlers, but the test body
        // carries on. A test can attach at most eight handlers.
        ASSERT_LT(slot, kHandlerCount);
        g_Handlers[slot] = std::move(handler);
        CEvent* e = Object_Get(object)->EnsureEvent(type, number);
        e->text = MEM_STRDUP("");
        // The code index has to equal the slot, since it selects the Native that reads that slot.
        e->code = new CCode(slot, false);
        Object_LinkParents();
        ObjectLists_Build();  // as a loaded game's, or object_event_add's
    }

    CInstance* Place(int32_t object, float x, float y) { return m_Room->AddInstance(x, y, object); }

    // The size matches the default 32 x 32 background. Scales stretch it from x and y, so an
    // xscale of -1 at x = 110 covers 78 to 110.
    void AddTile(int32_t background, float x, float y, float depth, float xscale = 1, float yscale = 1)
    {
        STile t{};
        t.x = x;
        t.y = y;
        t.background = background;
        t.width = 32;
        t.height = 32;
        t.depth = depth;
        t.xscale = xscale;
        t.yscale = yscale;
        t.blend = 0xFFFFFFu;
        t.alpha = 1.0f;
        t.visible = true;
        m_Room->AddTile(t);
    }

    // Sets up one view but leaves m_ViewsEnabled to the test. A surface of -1 draws to the screen.
    void SetView(int i, int x, int y, int w, int h, int px, int py, int pw, int ph, int surface = -1)
    {
        SView& v = *m_Room->m_Views[i];
        v.visible = true;
        v.xview = x;
        v.yview = y;
        v.wview = w;
        v.hview = h;
        v.xport = px;
        v.yport = py;
        v.wport = pw;
        v.hport = ph;
        v.object = -1;
        v.hspeed = v.vspeed = -1;
        v.surfaceId = surface;
    }

    CRoom* m_Room = nullptr;
    // Begins at 0 for each test, as GoogleTest makes a new fixture object every time.
    int m_NextHandler = 0;
    std::vector<int32_t> m_Textures;
    // A deque keeps its elements in place when it grows at the end, so pointers from SolidEntry
    // stay valid while more are added. The frame lists below need the same, as sprite records
    // point into them.
    std::deque<STexturePageEntry> m_Entries;
    std::deque<std::vector<STexturePageEntry*>> m_FrameLists;
};
}  // namespace roomdraw
