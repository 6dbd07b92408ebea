/*
 * Writes variable lists to a save buffer and reads them back: a count, then a name and a value for
 * each variable. Names link the two sides, and loading turns each one back into an id. The globals
 * add a count and a row of declared flags after their list, so reading must follow the same order.
 * Failures come back as false, and a list that was being loaded then keeps what it had received.
 */
#include "core/Variable/CVariableList_Serialise.h"

#include <cstdint>

#include "core/Buffer/IBuffer.h"
#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Text/NumberText.h"
#include "core/Variable/Code_Variable.h"

using namespace ValueSerial;

void Variable_ReportUnsaveable(const char* what)
{
    DebugConsole->Output("ERROR: game_save refused: %s holds an array that contains itself or nests deeper than %d\n",
                         what, ARRAY_MAX_NESTING);
}

bool CVariableList_Save(const CVariableList* list, IBuffer* buffer)
{
    // A null list is saved as a count of 0, which loads as an empty list.
    WriteNumber(buffer, TYPE_S32, list ? list->Count() : 0);
    if (!list)
        return true;
    // Loading creates variables in this order, so a bucket comes back reversed: ids 5 and then 69
    // are saved as 69, 5, and after loading 69 is the older one.
    for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
        for (SVariableNode* n = list->FirstIn(b); n; n = list->NextIn(n))
        {
            const char* name = Code_Variable_GetName(n->id);
            WriteText(buffer, name);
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

bool CVariableList_Load(CVariableList* list, IBuffer* buffer)
{
    if (list)
        list->Clear();
    double number = 0.0;
    if (!ReadNumber(buffer, TYPE_S32, &number))
        return false;
    int32_t count = Real_ToInt32(number);
    if (count < 0)
        return false;
    // Nothing is allocated from the count, so one that is too large simply fails when the data
    // runs out.
    for (int32_t i = 0; i < count; ++i)
    {
        char* name = nullptr;
        if (!ReadText(buffer, &name))
            return false;
        // A variable named like a built-in one (global.score) is kept under
        // the built-in's id, and its name is saved as it is.
        int32_t id = Code_Variable_Find(name);
        if (id < 0)
            id = Variable_BuiltIn_Find(name);
        bool ok;
        if (id >= 0 && list)
        {
            // Read in place, so an array read back is owned by its variable
            // (a copy through a go-between would leave it ownerless).
            SVariableNode* node = list->FindOrAdd(id);
            // The read does not release old contents, and the node may hold some if the same name
            // came earlier in the data; the later value then wins.
            SValue_Free(&node->value);
            ok = SValue_ReadFromBuffer(&node->value, buffer);
        }
        else
        {
            // An unknown name, or a null list, still has its value read, because only that brings
            // the buffer to the next name. The value is then dropped, and an unknown name does not
            // fail the load.
            SValue value = SValue_MakeReal(0.0);
            ok = SValue_ReadFromBuffer(&value, buffer);
            if (ok && id < 0)
                DebugConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
            SValue_Free(&value);
        }
        // Freed only here because the warning above prints it, and before the failure return so
        // that both ways out release it.
        MEM_FREE(name);
        if (!ok)
            return false;
    }
    return true;
}

bool Variable_SaveGlobals(IBuffer* buffer)
{
    if (!CVariableList_Save(Variable_GlobalList(), buffer))
        return false;
    int32_t n = Variable_DeclaredFlagCount();
    WriteNumber(buffer, TYPE_S32, n);
    for (int32_t i = 0; i < n; ++i)
        WriteNumber(buffer, TYPE_S32, Variable_GlobalIsDefined(VARIABLE_NAMED_BASE + i) ? 1 : 0);
    return true;
}

// The variables are replaced before the flags are read, so a failure in the flags leaves the new
// variables in place with the declared flags not yet set.
bool Variable_LoadGlobals(IBuffer* buffer)
{
    if (!Variable_GlobalList())
        Variable_InitGlobals();
    if (!CVariableList_Load(Variable_GlobalList(), buffer))
        return false;
    double number = 0.0;
    if (!ReadNumber(buffer, TYPE_S32, &number))
        return false;
    int32_t n = Real_ToInt32(number);
    // A negative flag count is taken as no flags, whereas a negative variable count fails the
    // load.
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
    // The flags are applied together, and only once all n were read. With n of 0 the pointer
    // passed is null.
    if (ok)
        Variable_SetDeclaredFlags(flags, n);
    MEM_FREE(flags);
    return ok;
}
