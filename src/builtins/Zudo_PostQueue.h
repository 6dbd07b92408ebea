// The achievement post queue: posts waiting for an online service's
// confirmation, kept in "playerachievementcache.dat" in the save area. This
// platform has no service back end, so the queue only keeps what it holds;
// tests install one to drive the state machine.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t ZUDO_POST_QUEUE_LIMIT = 2048;  // more than this queued: adds are refused
constexpr int32_t ZUDO_POST_RETRY_STEPS = 600;

// A service back end: sends one entry; reports later through Zudo_PostQueue_Report.
struct SZudoPostBackend
{
    void (*send)(int32_t kind, const char* text, int32_t intValue, float floatValue);
};
// Null: no services (the default here).
void Zudo_PostQueue_SetBackend(const SZudoPostBackend* backend);
bool Zudo_ServicesAvailable();
// The back end's answer for the entry it was sent.
void Zudo_PostQueue_Report(bool success);

// Kinds 1 and 4 carry an integer value, 2, 3 and 5 a single-precision one
// (the bits of `value`).
void Zudo_PostQueue_Add(int32_t kind, const char* text, uint32_t value);
int32_t Zudo_PostQueue_Count();
// The entry at a position from the head (for tests); false past the end.
bool Zudo_PostQueue_Entry(int32_t position, int32_t* kind, const char** text, uint32_t* value);
void Zudo_PostQueue_Clear();
int32_t Zudo_PostQueue_State();
void Zudo_PostQueue_Tick();

void Zudo_WriteAchievementCache();
// Only while the queue is empty; stops at the first cut record, then writes
// the cache once.
void Zudo_ReadAchievementCache();
void Zudo_ReadAchievementCacheBytes(const uint8_t* data, size_t size);
