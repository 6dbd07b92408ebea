// The room record of a game save: caption, size, speed, flags, colour,
// creation code text, 8 backgrounds, 8 views, the tiles, then the active
// and the deactivated instances.
#include <memory>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/Instance/CInstance_Serialise.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Save/GameSave_Fields.h"

using namespace SaveField;

namespace
{
// The least bytes a tile record and an instance record take.
constexpr int32_t kTileRecordBytes = 56;
constexpr int32_t kInstanceRecordBytes = 4;

void WriteBackground(IBuffer* b, const SRoomBackground& g)
{
    PutBool(b, g.visible);
    PutBool(b, g.foreground);
    PutS32(b, g.index);
    PutF32(b, g.x);
    PutF32(b, g.y);
    PutBool(b, g.htiled);
    PutBool(b, g.vtiled);
    PutF32(b, g.hspeed);
    PutF32(b, g.vspeed);
    PutF32(b, g.xscale);
    PutF32(b, g.yscale);
    PutS32(b, static_cast<int32_t>(g.blend));
    PutF32(b, g.alpha);
}

bool ReadBackground(IBuffer* b, SRoomBackground& g)
{
    int32_t blend = 0;
    bool ok = GetBool(b, &g.visible) && GetBool(b, &g.foreground) && GetS32(b, &g.index) && GetF32(b, &g.x) &&
              GetF32(b, &g.y) && GetBool(b, &g.htiled) && GetBool(b, &g.vtiled) && GetF32(b, &g.hspeed) &&
              GetF32(b, &g.vspeed) && GetF32(b, &g.xscale) && GetF32(b, &g.yscale) && GetS32(b, &blend) &&
              GetF32(b, &g.alpha);
    g.blend = static_cast<uint32_t>(blend);
    return ok;
}

void WriteView(IBuffer* b, const SView& v)
{
    PutBool(b, v.visible);
    for (int32_t x : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport})
        PutS32(b, x);
    PutF32(b, v.angle);
    for (int32_t x : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId})
        PutS32(b, x);
}

bool ReadView(IBuffer* b, SView& v)
{
    if (!GetBool(b, &v.visible))
        return false;
    for (int32_t* x : {&v.xview, &v.yview, &v.wview, &v.hview, &v.xport, &v.yport, &v.wport, &v.hport})
        if (!GetS32(b, x))
            return false;
    if (!GetF32(b, &v.angle))
        return false;
    for (int32_t* x : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object, &v.surfaceId})
        if (!GetS32(b, x))
            return false;
    return true;
}

void WriteTile(IBuffer* b, const STile& t)
{
    PutF32(b, t.x);
    PutF32(b, t.y);
    PutS32(b, t.background);
    for (int32_t x : {t.left, t.top, t.width, t.height})
        PutS32(b, x);
    PutF32(b, t.depth);
    PutS32(b, t.id);
    PutF32(b, t.xscale);
    PutF32(b, t.yscale);
    PutS32(b, static_cast<int32_t>(t.blend));
    PutF32(b, t.alpha);
    PutBool(b, t.visible);
}

bool ReadTile(IBuffer* b, STile& t)
{
    int32_t blend = 0;
    bool ok = GetF32(b, &t.x) && GetF32(b, &t.y) && GetS32(b, &t.background) && GetS32(b, &t.left) &&
              GetS32(b, &t.top) && GetS32(b, &t.width) && GetS32(b, &t.height) && GetF32(b, &t.depth) &&
              GetS32(b, &t.id) && GetF32(b, &t.xscale) && GetF32(b, &t.yscale) && GetS32(b, &blend) &&
              GetF32(b, &t.alpha) && GetBool(b, &t.visible);
    t.blend = static_cast<uint32_t>(blend);
    return ok;
}

bool WriteInstances(IBuffer* b, const InstanceList& list)
{
    PutS32(b, list.count);
    for (CInstance* i = list.first; i != nullptr; i = i->m_pNext)
        if (!CInstance_Serialise(i, b))
            return false;
    return true;
}

// The instances join this room's lists only; the id table is the caller's.
// Each goes to the list its deactivated flag names: a save made in a step
// that (de)activated instances holds them in the list they were leaving,
// and the flag is what their object's lists went by. Active ones keep the
// saved order, which is the list's depth order, so equal depths run in the
// same order after a load as before the save. Instances of the active record
// that were being deactivated wait in `leaving` (null for the deactivated
// record), to follow the deactivated record as the pass's end would append them.
bool ReadInstances(IBuffer* b, InstanceList& active, InstanceList& deactivated,
                   std::vector<std::unique_ptr<CInstance>>* leaving)
{
    const bool fromActive = leaving != nullptr;
    int32_t count = 0;
    if (!GetS32(b, &count) || !CountFits(b, count, kInstanceRecordBytes))
        return false;
    for (int32_t n = 0; n < count; ++n)
    {
        CInstance* inst = Instance_CreateWithId(0.0f, 0.0f, 0, -1, false);
        if (!CInstance_Deserialise(inst, b))
        {
            delete inst;
            return false;
        }
        if (!inst->deactivated &&
            (!fromActive || (active.last != nullptr && active.last->sort_depth < inst->depth)))
        {
            active.InsertByDepth(inst);
            continue;
        }
        inst->sort_depth = inst->depth;
        if (inst->deactivated && fromActive)
            leaving->emplace_back(inst);
        else
            (inst->deactivated ? deactivated : active).Append(inst);
    }
    return true;
}
}  // namespace

bool CRoom::Serialise(IBuffer* b)
{
    if (m_pPhysicsWorld != nullptr)
        Code_Error_ShowRuntime("ERROR: game_save unavailable for rooms using physics", true);
    PutText(b, m_pCaption);
    PutS32(b, m_Width);
    PutS32(b, m_Height);
    PutS32(b, m_Speed);
    PutBool(b, m_Persistent);
    PutU32(b, m_Colour);
    PutBool(b, m_ShowColour);
    PutText(b, m_pCodeText);
    for (const SRoomBackground* g : m_Backgrounds)
        WriteBackground(b, *g);
    PutBool(b, m_ViewsEnabled);
    for (const SView* v : m_Views)
        WriteView(b, *v);
    PutS32(b, HeldTiles());
    for (int32_t i = 0; i < HeldTiles(); ++i)
        WriteTile(b, m_Tiles[i]);
    return WriteInstances(b, m_Active) && WriteInstances(b, m_Deactive);
}

bool CRoom::Deserialise(IBuffer* b)
{
    MEM_FREE(m_pCaption);
    MEM_FREE(m_pCodeText);
    m_pCaption = nullptr;
    m_pCodeText = nullptr;
    if (!GetText(b, &m_pCaption) || !GetS32(b, &m_Width) || !GetS32(b, &m_Height) || !GetS32(b, &m_Speed) ||
        !GetBool(b, &m_Persistent) || !GetU32(b, &m_Colour) || !GetBool(b, &m_ShowColour) ||
        !GetText(b, &m_pCodeText))
        return false;
    for (SRoomBackground* g : m_Backgrounds)
        if (!ReadBackground(b, *g))
            return false;
    if (!GetBool(b, &m_ViewsEnabled))
        return false;
    for (SView* v : m_Views)
        if (!ReadView(b, *v))
            return false;
    int32_t tiles = 0;
    if (!GetS32(b, &tiles) || !CountFits(b, tiles, kTileRecordBytes))
        return false;
    ClearTiles();
    for (int32_t i = 0; i < tiles; ++i)
    {
        STile t{};
        if (!ReadTile(b, t))
            return false;
        // Adding takes the next id; the saved one comes back and the counter stays.
        const int32_t counter = g_RunState.lastTileId;
        int32_t at = AddTile(t);
        m_Tiles[at].id = t.id;
        g_RunState.lastTileId = counter;
    }
    std::vector<std::unique_ptr<CInstance>> leaving;
    if (!ReadInstances(b, m_Active, m_Deactive, &leaving) || !ReadInstances(b, m_Active, m_Deactive, nullptr))
        return false;
    for (auto& inst : leaving)
        m_Deactive.Append(inst.release());
    return true;
}
