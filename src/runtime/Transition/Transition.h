// Room transitions: only their bookkeeping. No transition is drawn here, but
// scripts may define kinds, ask whether one exists and set the step count.
#pragma once
#include <cstdint>

void Transition_Set(int32_t kind, const char* name, int32_t functionId);
bool Transition_Define(int32_t kind, const char* scriptName);
bool TransFunctionExists(int32_t kind);
int32_t Transition_GetSteps();
void Transition_SetSteps(int32_t steps);
// The custom kinds' table (tests): its length, and a kind's function id and name.
int32_t Transition_TableSize();
int32_t Transition_FunctionOf(int32_t kind);
const char* Transition_NameOf(int32_t kind);
void Transition_Free();
