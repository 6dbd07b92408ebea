// The process entry of both programs: everything else lives in the engine.
#include "runner/Runner/Runner_Main.h"
#ifdef TQ_EMBEDDED_GAME
#include "game/Ohmling.h"
#endif

int main(int argc, char** argv)
{
#ifdef TQ_EMBEDDED_GAME
    // The embedded game's events are native code, known before its data loads.
    Ohmling_Register();
#endif
    return Runner_Main(argc, argv);
}
