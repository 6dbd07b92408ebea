// The built-in library as the runner and the game's compiled code see it:
// the group registration, the built-in variable table and the typed direct
// entries that compiled code calls in place of table entries.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CInstance;

// Registers every group in its fixed order, printing each group's label and
// "Fini" on the debug console. With the Steam flag the external-call names
// are left out. A table left from an earlier run is emptied first.
void InitTQLFunctions(bool steam);

// Fills the built-in variable table (once; the table never changes).
void Variable_BuiltIn_Init();

// What start-up, the frame loop and shutdown call: the OS constants, the
// service tick and shutdown, the file handles, and the OS-pause listener
// the runner installs on the main window.
// Appends the OS and service constants to the constant table.
void Code_Constant_AddOS();
void Zudo_Services_Shutdown();
void File_CloseAll();
// The service layer's per-step tick and its queued script callbacks.
void Zudo_Services_Tick();
void Zudo_RunQueuedCallbacks();
// The main window lost the focus to another program.
void Zudo_OnOSPause();

// ---- direct entries of compiled game code ----
// The new instance's id, or -1 when none was made.
int32_t Compiled_InstanceCreate(float x, float y, int32_t objectIndex);
void Compiled_InstanceDestroy(CInstance* self);
void Compiled_InstanceChange(CInstance* self, int32_t objectIndex, bool performEvents);
int32_t Compiled_InstanceExists(CInstance* self, CInstance* other, int32_t target);
int32_t Compiled_PlaceFree(CInstance* self, float x, float y);
void Compiled_GameRestart();
void Compiled_IniOpen(const char* fileName);
double Compiled_Random(double x);
SValue* Compiled_Choose(SValue* result, int32_t argc, SValue** args);
double Compiled_Abs(double x);
void Compiled_DrawSetColour(int32_t colour);
void Compiled_DrawSetAlpha(float alpha);
void Compiled_DrawSetFont(int32_t font);
void Compiled_DrawSetHalign(int32_t align);
// Integer division: both truncated to 64 bits; a divisor of 0 gives 0.
double Compiled_Div(double a, double b);
