// d3d models: lists of drawing commands kept in a table by id, saved to and
// loaded from a text file, and drawn through recordings that flatten their
// primitives into triangle, line and point lists, one per texture value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "graphics/D3D/D3D_Primitive.h"

namespace gfx9
{
class IVertexBuffer;
}

enum : int32_t
{
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5,
    MODEL_VERTEX_NORMAL = 6,
    MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
    MODEL_COMMAND_KINDS = 16,
};

// A command: ten slots of floats, or of integer bits where the kind says so.
union UModelSlot
{
    float f;
    int32_t i;
};
struct SModelCommand
{
    int32_t kind = 0;
    UModelSlot slots[10] = {};  // slots[0] is slot 1
};
// True when slot (1 .. 10) of the kind holds an integer.
bool Model_IsIntegerSlot(int32_t kind, int32_t slot);

class CGraphicsRecorder
{
public:
    struct SList
    {
        SVertexPNCT* vertices = nullptr;
        bool* drawColour = nullptr;  // the vertices a recolour changes
        gfx9::IVertexBuffer* buffer = nullptr;
        int64_t count = 0, capacity = 0;
    };
    enum
    {
        LIST_TRIANGLES = 0,
        LIST_LINES = 1,
        LIST_POINTS = 2,
    };

    CGraphicsRecorder* next = nullptr;
    CGraphicsRecorder* prev = nullptr;
    uint32_t stamp = static_cast<uint32_t>(-2);  // draw colour with bit 0 cleared; 1: none to recolour
    int64_t texture = -1;                        // the texture value it was made for
    SList lists[3];

    ~CGraphicsRecorder() { Free(); }
    // n > 0: room for n more (count grows by n); -1: trims to the count.
    // False when the room can't be had.
    static bool Reserve(SList* list, int64_t n);
    void Record(int32_t kind, int32_t n, const SVertexPNCT* vertices, const bool* drawColour);
    void Recolour(uint32_t colour);
    void ReleaseBuffers();
    static bool CreateBuffer(SList* list);
    void Replay(float x, float y, float z);
    void Free();
};

class C3DModel
{
public:
    int32_t count = 0;
    int32_t capacity = 0;
    SModelCommand** commands = nullptr;
    CGraphicsRecorder* first = nullptr;
    CGraphicsRecorder* last = nullptr;
    int32_t recordings = 0;

    ~C3DModel() { Clear(); }
    void AddCommand(int32_t kind, const UModelSlot* slots);
    void AddCommand(int32_t kind, std::initializer_list<float> floats);
    void Clear();
    void FreeRecordings();
    void Draw(float x, float y, float z, int64_t texture);
    // The text file with CR LF line ends, numbers in the C locale.
    size_t Write(char** text) const;  // a memory-manager block the caller frees
    bool Save(const char* path) const;
    // Reads the text form; false (model empty) when it is not a model.
    bool Parse(const char* data, size_t size);
    bool Load(const char* path);
};

// The model table; ids index it and empty slots stay until reused.
int32_t D3D_ModelCreate();
C3DModel* D3D_ModelGet(int32_t id);  // null outside the table or for an empty slot
void D3D_ModelDestroy(int32_t id);
void D3D_ModelClear(int32_t id);
bool D3D_ModelSave(int32_t id, const char* path);
bool D3D_ModelLoad(int32_t id, const char* path);
void D3D_ModelDraw(int32_t id, float x, float y, float z, int64_t texture);
