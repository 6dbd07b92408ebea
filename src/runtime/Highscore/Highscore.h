// The table of the ten best scores, each with a name, kept in hiscore.dat in
// the save area: read while the game data header is read, written at
// shutdown only when a score was added.
#pragma once
#include <cstdint>

constexpr int32_t SCORE_ENTRIES = 10;
// Longest name a hiscore.dat entry may carry; a longer one ends the read.
constexpr uint32_t SCORE_NAME_MAX = 256;

// Every entry "<nobody>" with 0; Score_Init is the start-up entry,
// Score_Clear is highscore_clear (which leaves the file alone at shutdown).
void Score_Init();
void Score_Clear();
// Entries are numbered 1 (best) to 10; anything else is ignored or reads
// 0 and null.
void Score_SetEntry(int32_t n, const char* name, int32_t score);  // null name gives ""
int32_t Score_GetValue(int32_t n);
const char* Score_GetName(int32_t n);  // null when the entry has no name
// Sorted insert below every score at least as high; nothing when all ten are.
void Score_Add(const char* name, int32_t score);
// The place of the last added entry, 0 before any.
int32_t Score_LastAdded();
bool Score_Changed();
// The table dialog: there is none on this platform.
void Score_Show(int32_t score);

// hiscore.dat in the save area.
void Score_Load();
void Score_Save();  // only when the table changed
// The file format at a real path. Reading keeps the entries before any
// broken one; writing reports whether the file was written.
void Score_ReadFile(const char* path);
bool Score_WriteFile(const char* path);
// The same on bytes, for the file and the fuzzer.
void Score_ReadBytes(const uint8_t* bytes, int32_t length);

// The score form of start-up: nothing to show on this platform.
class CScoreForm
{
};
void Score_CreateForm();
void Score_FreeForm();
