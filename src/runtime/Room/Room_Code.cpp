// Room and instance creation code: code objects made from code indices of
// the game data, run through the execution entry.
#include "runtime/Room/Room_Services.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"

CCode* Room_CodeForIndex(int32_t codeIndex)
{
    if (codeIndex < 0)
        return nullptr;
    // Kept by the global list of indexed code objects for the whole run.
    return new CCode(codeIndex, false);
}

bool Room_RunCode(CInstance* self, CInstance* other, CCode* code)
{
    if (code == nullptr)
        return true;
    SValue result = SValue_MakeReal(0);
    uint8_t ok = Code_ExecuteReport(self, other, code, &result);
    SValue_Free(&result);
    return ok != 0;
}
