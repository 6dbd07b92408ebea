// gamedata-pack DESCRIPTION OUTPUT: writes the container of a description folder.
#include <cstdio>
#include <exception>
#include <fstream>

#include "GameDataWriter.h"

// Loads the folder into a Game, serialises that to bytes in memory, then writes the file. The
// output is opened only after both steps succeed, so a rejected description leaves an existing
// output file untouched.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: gamedata-pack DESCRIPTION-FOLDER OUTPUT\n");
        return 2;
    }
    gamedata::Game game;
    std::string error;
    if (!gamedata::LoadDescription(argv[1], game, error))
    {
        std::fprintf(stderr, "gamedata-pack: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    try
    {
        bytes = gamedata::WriteContainer(game);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "gamedata-pack: %s\n", e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the test below also sees a write that fails only
    // here.
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "gamedata-pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
