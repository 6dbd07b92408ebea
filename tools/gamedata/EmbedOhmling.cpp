// Ohmling's packed container, linked into the ohmling program as the two
// symbols the game-data loader reads instead of a file.
#include <cstdint>

#ifndef OHMLING_WIN
#error "OHMLING_WIN must name the packed container"
#endif

__asm__(".section .rodata\n"
        ".global g_EmbeddedGameData\n"
        ".type g_EmbeddedGameData, @object\n"
        ".balign 16\n"
        "g_EmbeddedGameData:\n"
        ".incbin \"" OHMLING_WIN "\"\n"
        "g_EmbeddedGameDataEnd:\n"
        ".global g_EmbeddedGameSize\n"
        ".type g_EmbeddedGameSize, @object\n"
        ".balign 4\n"
        "g_EmbeddedGameSize:\n"
        ".long g_EmbeddedGameDataEnd - g_EmbeddedGameData\n"
        ".previous\n");
