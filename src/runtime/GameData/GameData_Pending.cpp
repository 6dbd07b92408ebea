// Stand-in for the container loader until it is built: reads the named file
// and refuses to go on without one.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Console/Console.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Runner/Runner_Main.h"

namespace
{
// Holds the game file byte for byte once RunnerLoadGame has run. GameData_Container hands out a
// pointer into this storage, and a later push_back could move the bytes and leave that pointer
// dangling.
std::vector<uint8_t> g_Container;
}

void RunnerLoadGame()
{
    DebugConsole->Output("RunnerLoadGame: %s\n", g_pGamePath ? g_pGamePath : "(null)");
    // Null is tested first, so the first character is never read through a null pointer.
    if (g_pGamePath == nullptr || g_pGamePath[0] == '\0')
    {
        std::fprintf(stderr, "No game data found: put data.win beside the program or name a file with -game FILE.\n");
        std::exit(1);
    }
    FILE* f = std::fopen(g_pGamePath, "rb");
    if (f == nullptr)
    {
        std::fprintf(stderr, "Cannot open the game data file \"%s\".\n", g_pGamePath);
        std::exit(1);
    }
    // An int, not a byte: 0xFF arrives as 255 and stays distinct from the negative EOF, so it does
    // not end the load early.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        g_Container.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
}
void LoadGameHeader(const uint8_t*, size_t) {}
bool LoadGameData()
{
    DebugConsole->Output("LoadGameData()\n");
    return false;
}
bool PrepareGame() { return false; }
// length is optional; an empty container gives a null pointer and a length of 0.
const uint8_t* GameData_Container(size_t* length)
{
    if (length)
        *length = g_Container.size();
    return g_Container.empty() ? nullptr : g_Container.data();
}
bool GameHeader_Loaded() { return false; }
const char* GameHeader_GameName() { return nullptr; }
const char* GameHeader_DisplayName() { return nullptr; }
uint32_t GameHeader_Flags() { return 0; }
int32_t GameHeader_Width() { return 640; }
int32_t GameHeader_Height() { return 480; }
uint8_t GameHeader_DebuggerDisabledByte() { return 1; }
