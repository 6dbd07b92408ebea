// d3d models: the command list, the model table and drawing through
// recordings.
#include "graphics/D3D/D3D_Model.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "graphics/Colour/Graphics_Colour.h"

namespace
{
// Not registered: a model's recordings hold device vertex buffers, which a
// reset at the start of the next run could not release safely.
struct SModelTable
{
    // Indexed by model id; a null entry is a free id that D3D_ModelCreate may hand out again.
    C3DModel** models = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
SModelTable g_Models;

// Receives primitives while a model is being recorded; target is the recorder that C3DModel::Draw
// passed along with this function.
void Sink(void* target, int32_t kind, int32_t count, const SVertexPNCT* vertices, const bool* drawColour)
{
    static_cast<CGraphicsRecorder*>(target)->Record(kind, count, vertices, drawColour);
}

// The commands whose vertices take the draw colour.
bool TakesDrawColour(int32_t kind)
{
    // Commands that carry their own colour are left out. The range test relies on the shape kinds
    // from MODEL_BLOCK to MODEL_FLOOR having consecutive values.
    return kind == MODEL_VERTEX || kind == MODEL_VERTEX_TEXTURE || kind == MODEL_VERTEX_NORMAL ||
           kind == MODEL_VERTEX_NORMAL_TEXTURE || (kind >= MODEL_BLOCK && kind <= MODEL_FLOOR);
}

// Turns one stored command back into the D3D call it stands for. The texture comes from the draw,
// not the command, so one command list can be drawn with different textures. The helpers count
// slots from 1, and the slots read as integers must match Model_IsIntegerSlot.
void Replay(const SModelCommand& c, int64_t texture)
{
    auto f = [&](int i) { return c.slots[i - 1].f; };
    auto n = [&](int i) { return c.slots[i - 1].i; };
    // Colours as scripts give them; alphas widen to double.
    auto colour = [&](int i) { return static_cast<uint32_t>(n(i)); };
    switch (c.kind)
    {
    case MODEL_PRIMITIVE_BEGIN:
        // The primitive kind is stored as a float, unlike the colours, and has to be rounded back.
        D3D_PrimitiveBegin(Real_RoundToInt32(f(1)), texture);
        break;
    case MODEL_PRIMITIVE_END:
        D3D_PrimitiveEnd();
        break;
    case MODEL_VERTEX:
        D3D_Vertex(f(1), f(2), f(3));
        break;
    case MODEL_VERTEX_COLOUR:
        D3D_VertexColour(f(1), f(2), f(3), colour(4), f(5));
        break;
    case MODEL_VERTEX_TEXTURE:
        D3D_VertexTexture(f(1), f(2), f(3), f(4), f(5));
        break;
    case MODEL_VERTEX_TEXTURE_COLOUR:
        D3D_VertexTextureColour(f(1), f(2), f(3), f(4), f(5), colour(6), f(7));
        break;
    case MODEL_VERTEX_NORMAL:
        D3D_VertexNormal(f(1), f(2), f(3), f(4), f(5), f(6));
        break;
    case MODEL_VERTEX_NORMAL_COLOUR:
        D3D_VertexNormalColour(f(1), f(2), f(3), f(4), f(5), f(6), colour(7), f(8));
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE:
        D3D_VertexNormalTexture(f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8));
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        D3D_VertexNormalTextureColour(f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), colour(9), f(10));
        break;
    case MODEL_BLOCK:
        D3D_DrawBlock(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8));
        break;
    case MODEL_CYLINDER:
        D3D_DrawCylinder(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8), n(9) & 0xFF, n(10));
        break;
    case MODEL_CONE:
        D3D_DrawCone(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8), n(9) & 0xFF, n(10));
        break;
    case MODEL_ELLIPSOID:
        D3D_DrawEllipsoid(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8), n(9));
        break;
    case MODEL_WALL:
        D3D_DrawWall(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8));
        break;
    case MODEL_FLOOR:
        D3D_DrawFloor(f(1), f(2), f(3), f(4), f(5), f(6), texture, f(7), f(8));
        break;
    default:
        break;
    }
}
}  // namespace

// Slots count from 1. A slot listed here but read as a float by Replay, or the reverse, would have
// its bits taken for the wrong type, so change both together.
bool Model_IsIntegerSlot(int32_t kind, int32_t slot)
{
    switch (kind)
    {
    case MODEL_VERTEX_COLOUR: return slot == 4;
    case MODEL_VERTEX_TEXTURE_COLOUR: return slot == 6;
    case MODEL_VERTEX_NORMAL_COLOUR: return slot == 7;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return slot == 9;
    case MODEL_CYLINDER:
    case MODEL_CONE: return slot == 9 || slot == 10;
    case MODEL_ELLIPSOID: return slot == 9;
    default: return false;
    }
}

// ---- C3DModel ----

void C3DModel::AddCommand(int32_t kind, const UModelSlot* slots)
{
    if (count >= capacity)
    {
        // The pointer array starts at 32 entries and then doubles: 32, 64, 128.
        int32_t grown = 2 * (count > 16 ? count : 16);
        commands = static_cast<SModelCommand**>(MEM_REALLOC(commands, sizeof(SModelCommand*) * grown));
        capacity = grown;
    }
    auto* c = new SModelCommand;
    c->kind = kind;
    // Copies the whole slot array whatever the kind, so the caller must supply every slot, used or
    // not.
    std::memcpy(c->slots, slots, sizeof c->slots);
    commands[count++] = c;
}

// Packs plain floats into slots, converting those that Model_IsIntegerSlot names. Missing values
// stay zero and values past the tenth are dropped.
void C3DModel::AddCommand(int32_t kind, std::initializer_list<float> floats)
{
    UModelSlot slots[10] = {};
    int32_t i = 0;
    for (float v : floats)
    {
        if (i >= 10)
            break;
        if (Model_IsIntegerSlot(kind, i + 1))
            slots[i].i = Real_ToInt32(v);
        else
            slots[i].f = v;
        ++i;
    }
    AddCommand(kind, slots);
}

void C3DModel::FreeRecordings()
{
    CGraphicsRecorder* r = first;
    while (r)
    {
        // The link must be read before the recorder holding it is deleted.
        CGraphicsRecorder* next = r->next;
        delete r;
        r = next;
    }
    first = last = nullptr;
    recordings = 0;
}

void C3DModel::Clear()
{
    for (int32_t i = 0; i < count; ++i)
        delete commands[i];
    if (commands)
        MEM_FREE(commands);
    commands = nullptr;
    count = capacity = 0;
    // The recordings were made from the commands just deleted, so they go too; otherwise Draw
    // would still find them and show the old shape.
    FreeRecordings();
}

// Keeps one recording per texture. The first draw with a texture replays the commands into a new
// recorder; later draws reuse it and only recolour it when the draw colour has changed.
void C3DModel::Draw(float x, float y, float z, int64_t texture)
{
    // Stamp 1 marks a recording that ignores the draw colour. Clearing the lowest blue bit keeps
    // real colours from matching it: 0x00000001 becomes 0, at the cost of one step of blue.
    uint32_t drawColour = GR_GetDrawColourARGB() & ~1u;
    CGraphicsRecorder* r = first;
    while (r && r->texture != texture)
        r = r->next;
    if (r)
    {
        if (r->stamp != 1 && r->stamp != drawColour)
            r->Recolour(drawColour);
    }
    else
    {
        r = new CGraphicsRecorder;
        r->stamp = drawColour;
        r->texture = texture;
        r->prev = last;
        if (last)
            last->next = r;
        else
            first = r;
        last = r;
        ++recordings;
        // From here until the sink is cleared, the primitives made by Replay go to r through Sink.
        D3D_SetPrimitiveSink(Sink, r);
        bool anyDrawColour = false;
        for (int32_t i = 0; i < count; ++i)
        {
            Replay(*commands[i], texture);
            anyDrawColour = anyDrawColour || TakesDrawColour(commands[i]->kind);
        }
        // The sink has to be removed before anything else is drawn, or later primitives would end
        // up in this model's recording.
        D3D_SetPrimitiveSink(nullptr, nullptr);
        // No command used the draw colour, so later draws can skip Recolour whatever the colour
        // is.
        if (!anyDrawColour)
            r->stamp = 1;
    }
    // Runs for new and reused recordings alike. The position is applied here and is not part of
    // the recording, so one recording serves any number of places.
    r->Replay(x, y, z);
}

// ---- the model table ----

int32_t D3D_ModelCreate()
{
    SModelTable& t = g_Models;
    int32_t id = 0;
    // Takes the lowest free id: with models 0, 1 and 2, destroying 1 makes the next create return
    // 1. An id kept after a destroy can therefore come to mean another model.
    while (id < t.count && t.models[id])
        ++id;
    if (id == t.count)
    {
        if (t.count >= t.capacity)
        {
            t.capacity += 16;
            t.models = static_cast<C3DModel**>(MEM_REALLOC(t.models, sizeof(C3DModel*) * t.capacity));
        }
        ++t.count;
    }
    t.models[id] = new C3DModel;
    return id;
}

// Gives null for an id out of range as well as for a destroyed model; the other table functions
// rely on this to ignore bad ids.
C3DModel* D3D_ModelGet(int32_t id)
{
    return (id >= 0 && id < g_Models.count) ? g_Models.models[id] : nullptr;
}

void D3D_ModelDestroy(int32_t id)
{
    if (C3DModel* m = D3D_ModelGet(id))
    {
        delete m;
        // Nulling the entry frees the id for reuse. The count stays, so the ids of the other
        // models do not move.
        g_Models.models[id] = nullptr;
    }
}

// Empties the model but keeps its id taken, unlike D3D_ModelDestroy.
void D3D_ModelClear(int32_t id)
{
    if (C3DModel* m = D3D_ModelGet(id))
        m->Clear();
}

bool D3D_ModelSave(int32_t id, const char* path)
{
    C3DModel* m = D3D_ModelGet(id);
    // A missing model reports false, the same as a failed save.
    return m && m->Save(path);
}

bool D3D_ModelLoad(int32_t id, const char* path)
{
    C3DModel* m = D3D_ModelGet(id);
    return m && m->Load(path);
}

void D3D_ModelDraw(int32_t id, float x, float y, float z, int64_t texture)
{
    if (C3DModel* m = D3D_ModelGet(id))
        m->Draw(x, y, z, texture);
}
