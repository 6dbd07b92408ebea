// The registration of every built-in group.
#include "builtins/Function_Frame.h"

#include "builtins/Builtins.h"
#include "builtins/Function_Groups.h"
#include "core/Console/Console.h"
#include "runtime/Highscore/Highscore.h"

void Function_AddTable(const SFunctionEntry* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Code_Function_Add(table[i].name, table[i].body, table[i].argCount);
}

namespace
{
bool g_Steam = false;

void RegisterMisc()
{
    InitMiscFunctions(g_Steam);
}
void RegisterBuffers()
{
    InitBufferFunctions();
    InitVertexFunctions();
}
void RegisterShaders()
{
    InitShaderFunctions();
    InitVertexFormatFunctions();
    InitSteamFunctions();
}
void RegisterZudo()
{
    InitZudoFunctions();
    InitWin8Functions();
}
// The group registers no names: it reads the highscore table from the save area.
void LoadHighscores()
{
    Score_Load();
}

struct SGroup
{
    const char* label;
    void (*registration)();
};

// The order fixes every function id.
const SGroup kGroups[] = {
    {"HighScore..", LoadHighscores},
    {"Game..", InitGameFunctions},
    {"Math..", InitMathFunctions},
    {"Graphic..", InitGraphicFunctions},
    {"Action..", InitActionFunctions},
    {"File..", InitFileFunctions},
    {"Resource..", InitResourceFunctions},
    {"Interaction..", InitInteractionFunctions},
    {"3D..", Init3DFunctions},
    {"Particle..", InitParticleFunctions},
    {"Misc..", RegisterMisc},
    {"DS..", InitDataStructureFunctions},
    {"Sound..", InitSoundFunctions},
    {"DPlay..", InitDPlayFunctions},
    {"Physics..", InitPhysicsFunctions},
    {"Gamepad..", InitGamepadFunctions},
    {"Buffers..", RegisterBuffers},
    {"Networking..", InitNetworkingFunctions},
    {"Shaders..", RegisterShaders},
    {"Zudo..", RegisterZudo},
};
}  // namespace

void InitTQLFunctions(bool steam)
{
    // Ids are table indices: a second run in one process starts afresh.
    if (Code_Function_Count() != 0)
        Code_Function_Free();
    g_Steam = steam;
    for (const SGroup& group : kGroups)
    {
        DebugConsole->Output("%s", group.label);
        group.registration();
    }
    DebugConsole->Output("Fini\n");
}
