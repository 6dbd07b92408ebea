// The room table (definitions by room index, with names) and the room order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class CRoom;
class CGameDataView;

void Room_Init();
// Reads the ROOM chunk body; false (with a console line) on a broken record.
bool Room_Load(CGameDataView& view, uint32_t body, uint32_t size);
// Parses one ROOM record (tests and Room_Load); null with the view's error set.
struct SRoomStorage;
std::shared_ptr<SRoomStorage> Room_ParseRecord(CGameDataView& view, uint32_t recordOffset, int32_t formatVersion);
// The room order: count then indices, as the GEN8 header carries them.
bool Room_LoadOrder(const int32_t* indices, int32_t count);
bool Room_Prepare();
int32_t Room_Number();
bool Room_Exists(int32_t index);
CRoom* Room_Data(int32_t index);
const char* Room_Name(int32_t index);
int32_t Room_Find(const char* name);
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);
int32_t Room_OrderLength();
int32_t Room_OrderEntry(int32_t position);
int32_t Room_Add();
int32_t Room_Duplicate(int32_t index);
bool Room_Assign(int32_t target, int32_t source);
void Room_Free();
// Loader helpers: size the table (names too) and fill one slot (the name is copied).
void Room_SetTableLength(int32_t n);
void Room_SetDefinition(int32_t index, CRoom* room, const char* name);
// Puts a definition into the table at the next index (tests and loaders).
int32_t Room_AppendDefinition(CRoom* room, const char* name);

// Static-table steps.
void Room_Table_Construct();
void Room_Table_Release();
void Room_Names_Construct();
void Room_Names_Release();
void Room_Order_Construct();
void Room_Order_Release();
