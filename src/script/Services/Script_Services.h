// What start-up and shutdown need of the script engine.
#pragma once

void Code_Constant_Free();
void VM_Init();
void Code_FreeArguments();
void Script_FreeAll();
