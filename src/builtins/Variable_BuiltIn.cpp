// The built-in variable table: filled once before the game data is read.
#include "builtins/Variable_BuiltIn.h"

#include "builtins/Builtins.h"

void Variable_BuiltIn_Init()
{
    // The table never changes during a run; a second run in one process
    // finds it filled.
    if (Variable_BuiltIn_Count() != 0)
        return;
    Variable_BuiltIn_InitInstance();
    Variable_BuiltIn_InitGlobal();
}
