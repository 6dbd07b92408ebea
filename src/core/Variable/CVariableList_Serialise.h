// Variable lists and the globals in game saves, through a typed byte buffer.
#pragma once

#include "core/Value/SValue_Serialise.h"
#include "core/Variable/CVariableList.h"

class IBuffer;

// Why a save is refused, for the variable or slot named by the caller.
void Variable_ReportUnsaveable(const char* what);

// The count, then each variable's name and value, in bucket order and
// newest first within a bucket. False (reported, the buffer half written)
// when a value cannot be saved.
bool CVariableList_Save(const CVariableList* list, IBuffer* buffer);

// Clears the list and reads it back (a null list skips the values). A name
// the game does not know is reported and its value skipped. False when the
// data ends early or is malformed (what was read so far stays).
bool CVariableList_Load(CVariableList* list, IBuffer* buffer);

// The global list, then the declared-globals flags (count, then 0 or 1 each).
bool Variable_SaveGlobals(IBuffer* buffer);
bool Variable_LoadGlobals(IBuffer* buffer);
