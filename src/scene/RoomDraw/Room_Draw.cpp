// The draw pass of a frame: views, layers, the depth merge of instances,
// tiles and particle systems, the GUI pass and the cursor.
#include "scene/RoomDraw/Room_Draw.h"

#include <cmath>

#include "core/Operator/IntConvert.h"
#include "core/State/State.h"
#include "graphics/Background/Background.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "scene/Particle/Particle.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/ViewPort/ViewPort.h"
#include "graphics/Window/Window_Main.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Object/CObject.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_View.h"
#include "runtime/Run/Run_State.h"

namespace
{
constexpr int32_t kDrawGUI = 64;
// The sources answer -1e9 when nothing is left, well below this bound, so the loops need no exact
// float comparison.
constexpr float kNoParticles = -1e8f;  // particle depths count while above this
constexpr float kInstanceDepthLimit = 11000.0f;

const SRoomDrawParticles kParticleModule = {Particle_HighestDepth, Particle_NextDepth, Particle_DrawAtDepth};

// The GUI layer's size a run set, and where the particle depths come from:
// the particle module, or a stand-in a test installs.
struct SRoomDrawState
{
    int32_t guiWidth = -1, guiHeight = -1;
    const SRoomDrawParticles* particles = &kParticleModule;
};
TLayerState<SRoomDrawState> g_RoomDraw(EStateLayer::Scene, "room drawing");

bool Drawable(const CInstance* inst)
{
    return inst->visible && !inst->marked && !inst->deactivated;
}

// Returns the given instance itself when it can be drawn, and null at the end of the list or for a
// null start.
CInstance* NextDrawable(CInstance* inst)
{
    while (inst && !Drawable(inst))
        inst = inst->m_pNext;
    return inst;
}

// Caps only the far end, which keeps instances, tiles and particles nearer than the background
// layers at 12000. A depth of 15000 is set as 11000, while the merge still orders by the uncapped
// value. Without the always flag, nothing is set unless 3D mode is on.
void SetElementDepth(float depth, bool always)
{
    if (always || D3D_GetEnabled())
        D3D_SetDepth(depth > kInstanceDepthLimit ? kInstanceDepthLimit : depth);
}

// The merging passes floor the frame of the plain draw; the others truncate it.
[[gnu::noinline]] void DrawSprite(const CInstance* inst, CSprite* sprite, bool floorFrame)
{
    int32_t frame = Real_ToInt32(inst->image_index);
    if (inst->image_xscale == 1.0f && inst->image_yscale == 1.0f && inst->image_angle == 0.0f &&
        inst->image_blend == 0xFFFFFFu && inst->image_alpha == 1.0f)
    {
        // The two roundings part only below zero: -0.5 floors to -1 but truncates to 0.
        if (floorFrame)
            frame = Real_ToInt32(Math_FloorFloat(inst->image_index));
        sprite->DrawSimple(frame, inst->x, inst->y);
    }
    else
        sprite->Draw(frame, inst->x, inst->y, inst->image_xscale, inst->image_yscale, inst->image_angle,
                     inst->image_blend, inst->image_alpha);
}

// The Draw event when the object has one, else the instance's sprite; the
// tests that pass over an instance without either come first, in line.
// True when the Draw event ran (code that may have changed anything).
[[gnu::always_inline]] inline bool DrawInstance(CInstance* inst, bool floorFrame)
{
    // The event replaces the sprite: an object with a Draw event gets nothing drawn here beyond
    // what its own code draws.
    if (inst->object && inst->object->HasDrawEvent())
    {
        PerformInstanceEvent(inst, inst, ev_draw, 0);
        return true;
    }
    if (inst->sprite_index < 0)
        return false;
    if (CSprite* sprite = Sprite_Data(inst->sprite_index))
        DrawSprite(inst, sprite, floorFrame);
    return false;
}

// A tile is drawn when its box meets the view rectangle, edges included.
void DrawTile(const STile& tile, const SCullRect& rect)
{
    if (!Background_Exists(tile.background))
        return;
    CBackground* bg = Background_Data(tile.background);
    if (!bg)
        return;
    float x1 = tile.x, x2 = tile.x + static_cast<float>(tile.width) * tile.xscale;
    float y1 = tile.y, y2 = tile.y + static_cast<float>(tile.height) * tile.yscale;
    // A negative scale puts the far edge first. A 32 wide tile at x 100 with a scale of -1 spans
    // 100 to 68 and is tested as 68 to 100; the draw below still gets the unswapped position and
    // scale.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (static_cast<float>(rect.right) >= x1 && static_cast<float>(rect.bottom) >= y1 &&
        x2 >= static_cast<float>(rect.left) && y2 >= static_cast<float>(rect.top))
        bg->DrawPart(static_cast<float>(tile.left), static_cast<float>(tile.top), static_cast<float>(tile.width),
                     static_cast<float>(tile.height), tile.x, tile.y, tile.xscale, tile.yscale, tile.blend,
                     tile.alpha);
}

// Called twice for a view, once for each value of the foreground flag, and draws the matching
// layers in array order.
void DrawLayers(CRoom* room, const SCullRect& rect, bool foreground)
{
    for (SRoomBackground* layer : room->m_Backgrounds)
    {
        if (!layer || !layer->visible || layer->foreground != foreground || !Background_Exists(layer->index))
            continue;
        if (CBackground* bg = Background_Data(layer->index))
            bg->DrawTiled(layer->x, layer->y, layer->xscale, layer->yscale, layer->htiled, layer->vtiled,
                          static_cast<float>(rect.left), static_cast<float>(rect.top),
                          static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top),
                          layer->blend, layer->alpha);
    }
}

// The rectangle that tiles are culled against and layers fill. For a turned 640 by 480 view at the
// origin it runs from -240, -320 to 880, 800: 560 each way from the centre, where the farthest
// corner is only 400 away.
SCullRect ViewRectangle(const SView& v)
{
    if (std::fabs(v.angle) < 0.001f)
        return {v.xview, v.yview, v.xview + v.wview, v.yview + v.hview};
    // Wide enough for any rotation of the view.
    return {v.xview - v.hview / 2, v.yview - v.wview / 2, v.xview + v.wview + v.hview / 2,
            v.yview + v.hview + v.wview / 2};
}

void DrawViews(CRoom* room, int32_t screenW, int32_t screenH)
{
    // Clears the whole screen once, since the view ports need not cover it.
    GR_Draw_Clear(Window_GetColour() | 0xFF000000u);
    for (int32_t i = 0; i < ROOM_VIEWS; ++i)
    {
        // Set before the view draws, so Draw code can read which view it runs in. Room_Draw puts
        // it back to 0 at the end of the frame.
        g_RunState.viewCurrent = i;
        const SView* v = room->m_Views[i];
        if (!v || !v->visible)
            continue;
        float sx = Room_PortScaleX(), sy = Room_PortScaleY();
        bool bound = false;
        if (v->surfaceId != -1)
        {
            // What is batched so far belongs to the old target and must be drawn before the target
            // changes.
            GR_Batch_Flush();
            if (Surface_Exists(v->surfaceId))
            {
                if (g_SurfaceTargets.slots[0] != -1)
                    GR_RenderTarget_Pop();
                STexture* texture = Texture_Get(Surface_GetTexture(v->surfaceId));
                GR_RenderTarget_Push();
                GR_RenderTarget_Set(0, texture);
                bound = true;
                // The port is taken in surface pixels.
                sx = sy = 1.0f;
            }
        }
        GR_D3D_SetView(static_cast<float>(v->xview), static_cast<float>(v->yview), static_cast<float>(v->wview),
                       static_cast<float>(v->hview), v->angle);
        GR_D3D_SetViewPort(Real_ToInt32(static_cast<float>(v->xport) * sx),
                           Real_ToInt32(static_cast<float>(v->yport) * sy),
                           Real_ToInt32(static_cast<float>(v->wport) * sx),
                           Real_ToInt32(static_cast<float>(v->hport) * sy));
        Room_DrawView(ViewRectangle(*v));
        // Only a view that pushed a target pops one. The flush comes first so that the last
        // batched drawing still lands on the surface. A view whose surface does not exist has
        // drawn to the screen instead, with its port scaled.
        if (bound)
        {
            GR_Batch_Flush();
            GR_RenderTarget_Pop();
        }
    }
    // Ends the last view's batch under its own port before going back to the full screen.
    GR_Batch_Flush();
    GR_D3D_SetViewPort(0, 0, screenW, screenH);
    GR_D3D_SetView(0, 0, static_cast<float>(screenW), static_cast<float>(screenH), 0);
    GR_SetViewRect({0, 0, screenW, screenH});
}

void DrawCursor()
{
    if (!Sprite_Exists(g_RunState.cursorSprite))
        return;
    CSprite* sprite = Sprite_Data(g_RunState.cursorSprite);
    if (!sprite)
        return;
    SWindowGeometry g = ViewPort_CurrentGeometry(Room_PortScaleX(), Room_PortScaleY());
    int32_t x = 0, y = 0;
    // Turns the window mouse position into port coordinates, undoing the placing and scaling of
    // the picture in the window.
    Window_MapToPort(g, IO_MouseWindowX(), IO_MouseWindowY(), &x, &y);
    sprite->Draw(g_RunState.stepCounter, static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f, 0.0f, 0xFFFFFFu,
                 1.0);
}
}  // namespace

// Stored as given. Room_Draw replaces a negative value by the screen's, separately for width and
// height and afresh each frame, so an unset size follows the screen.
void Display_SetGUISize(int32_t width, int32_t height)
{
    g_RoomDraw.guiWidth = width;
    g_RoomDraw.guiHeight = height;
}

int32_t Display_GetGUIWidth()
{
    return g_RoomDraw.guiWidth;
}

int32_t Display_GetGUIHeight()
{
    return g_RoomDraw.guiHeight;
}

// Keeps the pointer, not a copy, so the source must stay alive until another is set.
void Room_SetParticleSource(const SRoomDrawParticles* source)
{
    g_RoomDraw.particles = source ? source : &kParticleModule;
}

// Merges three sequences, each already in falling depth order, by drawing the deepest head first.
// At equal depth the instance goes first, then particles, then the tile, so the later ones cover
// it. With an instance at 10 and both a tile and particles at 20, the order is particles, tile,
// instance.
void Room_DrawInstancesTiles(const SCullRect& rect)
{
    CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    const SRoomDrawParticles& p = *g_RoomDraw.particles;
    CInstance* inst = room->m_Active.first;
    int32_t tile = 0;
    float d = p.highestDepth();
    for (;;)
    {
        // Tested again each round, because a Draw event may have hidden or marked the instance
        // that comes next.
        inst = NextDrawable(inst);
        // Draw code may add or delete tiles: index the array afresh each round.
        while (room->m_Tiles && tile < room->m_TileCount && !room->m_Tiles[tile].visible)
            ++tile;
        bool tileLeft = room->m_Tiles && tile < room->m_TileCount;
        bool particlesLeft = d > kNoParticles;
        if (!inst && !tileLeft && !particlesLeft)
            break;
        // The 0 only fills the variable when no tile is left; the tests below look at tileLeft
        // before the depth.
        float tileDepth = tileLeft ? room->m_Tiles[tile].depth : 0.0f;
        if (particlesLeft && (!inst || d > inst->depth) && (!tileLeft || d >= tileDepth))
        {
            SetElementDepth(d, true);
            p.drawAtDepth(d);
            d = p.nextDepth(d);
        }
        else if (inst && (!tileLeft || !(tileDepth > inst->depth)))
        {
            // Read before the event runs, so the walk goes on from the link as it stood, whatever
            // the event does to this instance's place in the list.
            CInstance* next = inst->m_pNext;
            SetElementDepth(inst->depth, true);
            DrawInstance(inst, true);
            inst = next;
        }
        else
        {
            SetElementDepth(tileDepth, true);
            STile copy = room->m_Tiles[tile];
            DrawTile(copy, rect);
            ++tile;
        }
    }
    GR_Batch_Flush();
}

// The two-way merge for a room without tiles. Instances again go before particles of the same
// depth, and once the particles run out the second loop draws the remaining instances. Depth is
// set only in 3D mode, unlike in the pass with tiles.
void Room_DrawInstancesParticles(const SCullRect&)
{
    CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    const SRoomDrawParticles& p = *g_RoomDraw.particles;
    CInstance* inst = NextDrawable(room->m_Active.first);
    float d = p.highestDepth();
    while (d > kNoParticles)
    {
        if (!inst || d > inst->depth)
        {
            SetElementDepth(d, false);
            p.drawAtDepth(d);
            d = p.nextDepth(d);
        }
        else
        {
            CInstance* next = inst->m_pNext;
            SetElementDepth(inst->depth, false);
            DrawInstance(inst, true);
            inst = NextDrawable(next);
        }
    }
    while (inst)
    {
        CInstance* next = inst->m_pNext;
        SetElementDepth(inst->depth, false);
        DrawInstance(inst, true);
        inst = NextDrawable(next);
    }
}

// With nothing to merge, the list order is the drawing order.
void Room_DrawInstances()
{
    CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    // Only Draw event code can switch the depth buffer: looked at again after it.
    bool depth = D3D_GetEnabled();
    for (CInstance* inst = room->m_Active.first; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (Drawable(inst))
        {
            if (depth)
                SetElementDepth(inst->depth, true);
            if (DrawInstance(inst, false))
                depth = D3D_GetEnabled();
        }
        inst = next;
    }
}

void Room_DrawView(const SCullRect& rect)
{
    CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    GR_SetViewRect(rect);
    D3D_ClearDepth();
    if (room->m_ShowColour)
        GR_Draw_Clear((room->m_Colour & 0xFFFFFFu) | 0xFF000000u);
    // The fixed depths frame the content: background layers at 12000, the elements at 11000 or
    // nearer, foreground layers at -12000. The -13000 set last puts later drawing in front of them
    // all.
    D3D_SetDepth(12000.0f);
    DrawLayers(room, rect, false);
    bool tiles = room->m_Tiles && room->m_TileCount > 0;
    bool instances = room->m_Active.count > 0;
    bool particles = g_RoomDraw.particles->highestDepth() > kNoParticles;
    // The full merge also serves a room without instances, where it draws the particles alone or
    // nothing. With instances and no tiles, a cheaper pass is enough, and which one depends on
    // whether a particle depth exists.
    if (tiles || !instances)
        Room_DrawInstancesTiles(rect);
    else if (particles)
        Room_DrawInstancesParticles(rect);
    else
        Room_DrawInstances();
    D3D_SetDepth(-12000.0f);
    DrawLayers(room, rect, true);
    D3D_SetDepth(-13000.0f);
}

// The view rectangle is set even when no object has the event, because the early return comes
// after it.
void Room_DrawGUI(const SCullRect& rect)
{
    CRoom* room = g_RunState.currentRoom;
    GR_SetViewRect(rect);
    // Most games have no Draw GUI event: no walk over every instance then.
    if (!room || ObjectLists_Get(ev_draw, kDrawGUI)->count == 0)
        return;
    for (CInstance* inst = room->m_Active.first; inst;)
    {
        CInstance* next = inst->m_pNext;
        if (Drawable(inst) && inst->object && inst->object->HasEvent(ev_draw, kDrawGUI))
            PerformInstanceEvent(inst, inst, ev_draw, kDrawGUI);
        inst = next;
    }
}

void Room_Draw()
{
    CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    Room_UpdateViews();
    // Room_DrawInstancesTiles looks only at the next tile, so the array has to be in depth order
    // before any view is drawn.
    room->SortTiles();
    int32_t screenW = GR_GetScreenWidth(), screenH = GR_GetScreenHeight();
    if (room->m_ViewsEnabled)
        DrawViews(room, screenW, screenH);
    else
    {
        g_RunState.viewCurrent = 0;
        GR_Batch_Flush();
        GR_D3D_SetViewPort(0, 0, screenW, screenH);
        // Without views the whole room is stretched over the screen: a 640 by 480 room on a 1280
        // by 960 screen is drawn at twice its size.
        GR_D3D_SetView(0, 0, static_cast<float>(room->m_Width), static_cast<float>(room->m_Height), 0);
        Room_DrawView({0, 0, room->m_Width, room->m_Height});
    }

    // The GUI pass and the cursor: 2D, and what Draw GUI code changes of the
    // 3D mode and perspective does not outlast them.
    bool perspective = GR_D3D_GetPerspective();
    bool mode3D = D3D_GetEnabled();
    D3D_SetEnabled(false);
    int32_t guiW = g_RoomDraw.guiWidth < 0 ? screenW : g_RoomDraw.guiWidth;
    int32_t guiH = g_RoomDraw.guiHeight < 0 ? screenH : g_RoomDraw.guiHeight;
    GR_D3D_SetViewPort(0, 0, screenW, screenH);
    // The GUI size is mapped onto the full screen port, so a GUI width of 320 on a 1280 wide
    // screen makes each unit 4 pixels.
    GR_D3D_SetView(0, 0, static_cast<float>(guiW), static_cast<float>(guiH), 0);
    Room_DrawGUI({0, 0, guiW, guiH});
    DrawCursor();
    D3D_SetEnabled(mode3D);
    GR_D3D_SetPerspective(perspective);
    g_RunState.viewCurrent = 0;
}
