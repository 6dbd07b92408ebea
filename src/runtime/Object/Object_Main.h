// The object table: every object definition by index.
#pragma once
#include <cstdint>

#include "runtime/Object/CObject.h"
#include "runtime/Object/IndexHash.h"

class CGameDataView;

// The table itself (null before Object_Init and after Object_Free).
CIndexHash<CObject>* Object_Table();
int32_t Object_Count();

void Object_Init();
// Reads the OBJT chunk body (a chunk reader of the main pass); the format
// version comes from the header.
bool Object_Load(CGameDataView& view, uint32_t body, uint32_t size);
bool Object_LoadVersion(CGameDataView& view, uint32_t body, uint32_t size, int32_t formatVersion);
bool Object_Prepare();
void Object_LinkParents();
bool Object_Exists(int32_t index);
CObject* Object_Get(int32_t index);    // null when there is none
const char* Object_Name(int32_t index);  // "<undefined>" when there is none
int32_t Object_Find(const char* name);  // exact, case-sensitive; -1 when none
int32_t Object_Add();
// The object leaves the table at once; it is freed by Object_FreeDeleted
// once no event runs (a pass may be walking it, its code may be running).
bool Object_Delete(int32_t index);
void Object_FreeDeleted();
// Sets an object's parent at run time and re-links the lists that depend on it.
void Object_SetParent(int32_t index, int32_t parent);
void Object_Free();
void Object_DeleteAll();  // shutdown: the same as Object_Free
void Object_ShutdownHook();

// Bit 31 of the sprite words of OBJT records, gathered for the debug overlay.
void Object_SetSpriteMarker(uint32_t bits);
uint32_t Object_SpriteMarker();

// Rebuilds every object's all-instances list from the own lists (after the
// parent links changed or an object went away).
void Object_RebuildInstanceLists();
