// Variable lists and the globals in game saves, through a typed byte buffer
// (any class with `int Write(int type, SValue*)` and `int Read(int type,
// SValue*)`, 0 on success).
#pragma once
#include <cstdint>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/NumberText.h"
#include "core/Value/SValue_Serialise.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"

// Why a save is refused, for the variable or slot named by the caller.
inline void Variable_ReportUnsaveable(const char* what)
{
    DebugConsole->Output("ERROR: game_save refused: %s holds an array that contains itself or nests deeper than %d\n",
                         what, ARRAY_MAX_NESTING);
}

// The count, then each variable's name and value, in bucket order and
// newest first within a bucket. False (reported, the buffer half written)
// when a value cannot be saved.
template <class Buffer>
bool CVariableList_Save(const CVariableList* list, Buffer* buffer)
{
    using namespace ValueSerial;
    WriteNumber(buffer, TYPE_S32, list ? list->Count() : 0);
    if (!list)
        return true;
    for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
        for (SVariableNode* n = list->Bucket(b); n; n = n->bucketNext)
        {
            const char* name = Code_Variable_GetName(n->id);
            SValue text = SValue_MakeString(name);
            buffer->Write(TYPE_STRING, &text);
            SValue_Free(&text);
            if (!SValue_WriteToBuffer(&n->value, buffer))
            {
                char what[300];
                Text_Format(what, sizeof what, "variable \"%s\"", name);
                Variable_ReportUnsaveable(what);
                return false;
            }
        }
    return true;
}

// Clears the list and reads it back (a null list skips the values). A name
// the game does not know is reported and its value skipped. False when the
// data ends early or is malformed (what was read so far stays).
template <class Buffer>
bool CVariableList_Load(CVariableList* list, Buffer* buffer)
{
    using namespace ValueSerial;
    if (list)
        list->Clear();
    double number = 0.0;
    if (!ReadNumber(buffer, TYPE_S32, &number))
        return false;
    int32_t count = Real_ToInt32(number);
    for (int32_t i = 0; i < count; ++i)
    {
        SValue name = SValue_MakeReal(0.0);
        if (buffer->Read(TYPE_STRING, &name) != 0)
        {
            SValue_Free(&name);
            return false;
        }
        int32_t id = Code_Variable_Find(SValue_AsText(&name));
        bool ok;
        if (id >= 0 && list)
        {
            // Read in place, so an array read back is owned by its variable
            // (a copy through a go-between would leave it ownerless).
            SVariableNode* node = list->FindOrAdd(id);
            SValue_Free(&node->value);
            ok = SValue_ReadFromBuffer(&node->value, buffer);
        }
        else
        {
            SValue value = SValue_MakeReal(0.0);
            ok = SValue_ReadFromBuffer(&value, buffer);
            if (ok && id < 0)
                DebugConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", SValue_AsText(&name));
            SValue_Free(&value);
        }
        SValue_Free(&name);
        if (!ok)
            return false;
    }
    return true;
}

// The global list, then the declared-globals flags (count, then 0 or 1 each).
template <class Buffer>
bool Variable_SaveGlobals(Buffer* buffer)
{
    using namespace ValueSerial;
    if (!CVariableList_Save(Variable_GlobalList(), buffer))
        return false;
    int32_t n = Variable_DeclaredFlagCount();
    WriteNumber(buffer, TYPE_S32, n);
    for (int32_t i = 0; i < n; ++i)
        WriteNumber(buffer, TYPE_S32, Variable_GlobalIsDefined(VARIABLE_NAMED_BASE + i) ? 1 : 0);
    return true;
}

template <class Buffer>
bool Variable_LoadGlobals(Buffer* buffer)
{
    using namespace ValueSerial;
    if (!Variable_GlobalList())
        Variable_InitGlobals();
    if (!CVariableList_Load(Variable_GlobalList(), buffer))
        return false;
    double number = 0.0;
    if (!ReadNumber(buffer, TYPE_S32, &number))
        return false;
    int32_t n = Real_ToInt32(number);
    if (n < 0)
        n = 0;
    // The flags are read into a block that grows as they arrive, so a broken
    // count fails at the end of the data instead of asking for memory.
    uint8_t* flags = nullptr;
    int32_t capacity = 0;
    bool ok = true;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!ReadNumber(buffer, TYPE_S32, &number))
        {
            ok = false;
            break;
        }
        if (i == capacity)
        {
            capacity = GrowCapacity(capacity);
            flags = static_cast<uint8_t*>(MEM_REALLOC(flags, static_cast<size_t>(capacity)));
        }
        flags[i] = number != 0.0 ? 1 : 0;
    }
    if (ok)
        Variable_SetDeclaredFlags(flags, n);
    MEM_FREE(flags);
    return ok;
}
