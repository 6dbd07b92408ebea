// gamedata-dump CONTAINER: prints a readable summary of a container.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "GameDataWriter.h"

// Reads the whole container into memory, prints the text DumpContainer makes of it and takes the
// exit status from that text: 1 when it contains "broken: ", otherwise 0. Wrong usage returns 2.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gamedata-dump CONTAINER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "gamedata-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text = gamedata::DumpContainer(bytes);
    std::fputs(text.c_str(), stdout);
    return text.find("broken: ") == std::string::npos ? 0 : 1;
}
