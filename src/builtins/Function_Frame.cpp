// The registration of every built-in group.
#include "builtins/Function_Frame.h"

#include "builtins/Builtins.h"
#include "builtins/Function_Groups.h"
#include "core/Console/Console.h"
#include "runtime/Highscore/Highscore.h"

void Function_AddTable(const SFunctionEntry* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Code_Function_Add(table[i].name, table[i].body, table[i].argCount, table[i].number,
                          table[i].numberCount);
}

namespace
{
// Only the Misc group differs with Steam.
template <void (*Init)()>
void Register(bool)
{
    Init();
}
void RegisterMisc(bool steam)
{
    InitMiscFunctions(steam);
}
void RegisterBuffers(bool)
{
    InitBufferFunctions();
    InitVertexFunctions();
}
void RegisterShaders(bool)
{
    InitShaderFunctions();
    InitVertexFormatFunctions();
    InitSteamFunctions();
}
void RegisterZudo(bool)
{
    InitZudoFunctions();
    InitWin8Functions();
}
// The group registers no names: it reads the highscore table from the save area.
void LoadHighscores(bool)
{
    Score_Load();
}

struct SGroup
{
    const char* label;
    void (*registration)(bool steam);
};

// The order fixes every function id.
const SGroup kGroups[] = {
    {"HighScore..", LoadHighscores},
    {"Game..", Register<InitGameFunctions>},
    {"Math..", Register<InitMathFunctions>},
    {"Graphic..", Register<InitGraphicFunctions>},
    {"Action..", Register<InitActionFunctions>},
    {"File..", Register<InitFileFunctions>},
    {"Resource..", Register<InitResourceFunctions>},
    {"Interaction..", Register<InitInteractionFunctions>},
    {"3D..", Register<Init3DFunctions>},
    {"Particle..", Register<InitParticleFunctions>},
    {"Misc..", RegisterMisc},
    {"DS..", Register<InitDataStructureFunctions>},
    {"Sound..", Register<InitSoundFunctions>},
    {"DPlay..", Register<InitDPlayFunctions>},
    {"Physics..", Register<InitPhysicsFunctions>},
    {"Gamepad..", Register<InitGamepadFunctions>},
    {"Buffers..", RegisterBuffers},
    {"Networking..", Register<InitNetworkingFunctions>},
    {"Shaders..", RegisterShaders},
    {"Zudo..", RegisterZudo},
};
}  // namespace

void InitTQLFunctions(bool steam)
{
    // Ids are table indices: a second run in one process starts afresh.
    if (Code_Function_Count() != 0)
        Code_Function_Free();
    for (const SGroup& group : kGroups)
    {
        DebugConsole->Output("%s", group.label);
        group.registration(steam);
    }
    DebugConsole->Output("Fini\n");
}
