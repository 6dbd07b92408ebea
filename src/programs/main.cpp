// The process entry of both programs: everything else lives in the engine.
#include "runtime/Runner/Runner_Main.h"

int main(int argc, char** argv)
{
    return Runner_Main(argc, argv);
}
