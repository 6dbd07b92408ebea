/*
 * Keeps the game's paths in two parallel vectors, one of owned CPath objects and one of owned name
 * texts, which must stay the same size. An index is a path's lasting handle: deleting leaves a
 * null hole instead of moving later entries, and new paths go at the end. Path_Load replaces the
 * whole table, and lookups go through the range check in Path_Data.
 */
#include "runtime/Path/Path_Main.h"
#include "core/State/State.h"

#include <string>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/GameData/GameData_View.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/Instance/Instance_Main.h"

namespace
{
struct SPathTable
{
    std::vector<CPath*> paths;
    std::vector<char*> names;  // memory-manager texts, null for none

    // The vectors hold raw pointers, so dropping them without Path_Clear would leak the paths and
    // names.
    void Reset() { Path_Clear(); }
};
TLayerState<SPathTable> g_Paths(EStateLayer::World, "paths");

// The index must be in range. The old text is freed before the copy, so name must not point to it.
void SetName(int32_t index, const char* name)
{
    MEM_FREE(g_Paths.names[index]);
    g_Paths.names[index] = name ? MEM_STRDUP(name) : nullptr;
}
}  // namespace

void Path_Init()
{
    Path_Clear();
}

void Path_Clear()
{
    for (CPath* p : g_Paths.paths)
        delete p;
    for (char* name : g_Paths.names)
        MEM_FREE(name);
    g_Paths.paths.clear();
    g_Paths.names.clear();
}

bool Path_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk PATH");
    Path_Clear();
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "path list");
    if (view.Failed())
        return false;
    g_Paths.paths.assign(list.count, nullptr);
    g_Paths.names.assign(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t record = list.At(i);
        // A zero record is an unused index; its slot stays null so later paths keep their numbers.
        if (record == 0)
            continue;
        std::string where = "path " + std::to_string(i);
        CGameDataContext inner(view, where.c_str());
        const char* name = view.Text(view.U32(record, "path name offset"), "path name");
        if (view.Failed())
            return false;
        // The table takes ownership only after a successful load; until then a failure has to
        // delete the path here.
        CPath* path = new CPath();
        if (!path->LoadFromChunk(view, record))
        {
            delete path;
            return false;
        }
        g_Paths.paths[i] = path;
        SetName(static_cast<int32_t>(i), name);
    }
    return true;
}

int32_t Path_Count()
{
    return static_cast<int32_t>(g_Paths.paths.size());
}

bool Path_Exists(int32_t index)
{
    return Path_Data(index) != nullptr;
}

CPath* Path_Data(int32_t index)
{
    if (index < 0 || index >= Path_Count())
        return nullptr;
    return g_Paths.paths[index];
}

const char* Path_Name(int32_t index)
{
    if (!Path_Exists(index))
        return "<undefined>";
    return g_Paths.names[index] ? g_Paths.names[index] : "";
}

int32_t Path_Find(const char* name)
{
    if (!name)
        return -1;
    // With duplicate names the lowest index wins.
    for (int32_t i = 0; i < Path_Count(); ++i)
        if (g_Paths.paths[i] && g_Paths.names[i] && std::string(g_Paths.names[i]) == name)
            return i;
    return -1;
}

int32_t Path_Add()
{
    // The old count is the new index: with 3 slots the path gets index 3 and the name
    // "__newpath3", even if an earlier slot is empty.
    int32_t index = Path_Count();
    g_Paths.paths.push_back(new CPath());
    g_Paths.names.push_back(nullptr);
    SetName(index, ("__newpath" + std::to_string(index)).c_str());
    return index;
}

bool Path_Delete(int32_t index)
{
    if (!Path_Exists(index))
        return false;
    delete g_Paths.paths[index];
    g_Paths.paths[index] = nullptr;
    SetName(index, nullptr);
    return true;
}

// Copies the shape only; the new path keeps the name Path_Add made.
int32_t Path_Duplicate(int32_t index)
{
    if (!Path_Exists(index))
        return -1;
    int32_t added = Path_Add();
    g_Paths.paths[added]->Assign(g_Paths.paths[index]);
    return added;
}

bool Path_Assign(int32_t target, int32_t source)
{
    if (!Path_Exists(source) || target < 0 || target >= Path_Count())
        return false;
    if (target == source)
    {
        Code_Error_ShowRuntime("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    // The target may be an empty slot within the table, which is filled again here but stays
    // without a name.
    if (!g_Paths.paths[target])
        g_Paths.paths[target] = new CPath();
    g_Paths.paths[target]->Assign(g_Paths.paths[source]);
    return true;
}
