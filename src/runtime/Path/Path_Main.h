// The path table: every path of the game by index, with its name. Paths come
// from the PATH chunk and from path_add, path_duplicate and the planners.
#pragma once
#include <cstdint>

#include "runtime/Path/CPath.h"

class CGameDataView;

void Path_Init();
// Destroys every path and empties the table (before a load, at shutdown).
void Path_Clear();
// Reads the PATH chunk body (a chunk reader of the main pass).
bool Path_Load(CGameDataView& view, uint32_t body, uint32_t size);

int32_t Path_Count();
bool Path_Exists(int32_t index);
CPath* Path_Data(int32_t index);        // null when the index holds no path
const char* Path_Name(int32_t index);   // "<undefined>" when there is none
int32_t Path_Find(const char* name);    // exact, case-sensitive; -1 when none
int32_t Path_Add();
bool Path_Delete(int32_t index);
int32_t Path_Duplicate(int32_t index);  // -1 when the index holds no path
bool Path_Assign(int32_t target, int32_t source);
