// Game saves and transitions are not built yet: saves and loads do nothing,
// and only the built-in transition kinds exist.
#include "builtins/Services/Game_Services.h"

#include "core/Console/Console.h"

namespace
{
void Pending(const char* name)
{
    DebugConsole->Output("%s: not implemented\n", name);
}
}  // namespace

bool GameSave_ToFile(const char*)
{
    Pending("GameSave_ToFile");
    return false;
}
bool GameSave_ToBuffer(int32_t)
{
    Pending("GameSave_ToBuffer");
    return false;
}
bool GameLoad_QueueFile(const char*)
{
    Pending("GameLoad_QueueFile");
    return false;
}
bool GameLoad_QueueBuffer(int32_t)
{
    Pending("GameLoad_QueueBuffer");
    return false;
}

