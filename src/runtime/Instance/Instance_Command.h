// The instance operations behind the instance, motion and collision actions
// and built-ins. They work on the running room's instances.
#pragma once
#include <cstdint>

class CInstance;

// Target codes of the queries: -3 all, an id above 99999, else an object
// index (its instances and those of its descendants).
constexpr int32_t INSTANCE_ALL = -3;
constexpr int32_t INSTANCE_NOONE = -4;

CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y);
void Command_DestroyInstance(CInstance* instance);
void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t sprite);

void Command_MoveSnap(CInstance* instance, float hsnap, float vsnap);
void Command_Wrap(CInstance* instance, bool horizontal, bool vertical);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);
void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all);
bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all);
void Command_MoveBounce(CInstance* instance, bool advanced, bool all);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t obj, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                      bool precise, bool notMe);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                    bool precise, bool notMe);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj, bool precise,
                                 bool notMe);
CInstance* Command_InstancePosition(float x, float y, int32_t obj);
bool Command_PositionMeeting(float x, float y, int32_t obj);
int32_t Command_InstanceNumber(int32_t obj);
// The n-th usable instance (from 0) of all, of an object and its
// descendants, or of an id (n 0 only), in list order; null when none.
CInstance* Command_InstanceFind(int32_t obj, int32_t n);
CInstance* Command_InstanceNearest(float x, float y, int32_t obj);
CInstance* Command_InstanceFurthest(float x, float y, int32_t obj);
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t obj);
bool Command_PlaceMeeting(CInstance* self, int32_t obj, float x, float y);
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents);

// Room requests.
void Command_RoomGoto(int32_t room);
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();
void Command_GameEnd();
void Command_GameRestart();
