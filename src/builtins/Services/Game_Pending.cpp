// Motion planning, grids, game saves and transitions are not built yet: the
// planners report that they made no progress, grids do not exist, saves and
// loads do nothing, and only the built-in transition kinds exist.
#include "builtins/Services/Game_Services.h"

#include "core/Console/Console.h"

namespace
{
void Pending(const char* name)
{
    DebugConsole->Output("%s: not implemented\n", name);
}
}  // namespace

bool Motion_LinearStep(CInstance*, float, float, float, int32_t, bool)
{
    Pending("Motion_LinearStep");
    return false;
}
bool Motion_PotentialStep(CInstance*, float, float, float, int32_t, bool)
{
    Pending("Motion_PotentialStep");
    return false;
}
void Motion_PotentialSettings(float, float, float, bool) {}
bool Motion_LinearPath(CInstance*, int32_t, float, float, float, int32_t, bool)
{
    Pending("Motion_LinearPath");
    return false;
}
bool Motion_PotentialPath(CInstance*, int32_t, float, float, float, float, int32_t, bool)
{
    Pending("Motion_PotentialPath");
    return false;
}

int32_t MPGrid_Create(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    Pending("MPGrid_Create");
    return -1;
}
void MPGrid_Destroy(int32_t) {}
void MPGrid_ClearAll(int32_t) {}
void MPGrid_ClearCell(int32_t, int32_t, int32_t) {}
void MPGrid_ClearRectangle(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void MPGrid_AddCell(int32_t, int32_t, int32_t) {}
void MPGrid_AddRectangle(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void MPGrid_AddInstances(int32_t, CInstance*, bool) {}
bool MPGrid_Path(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool)
{
    return false;
}
void MPGrid_Draw(int32_t) {}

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

