// The instance half of variable access: an instance's own variables, and
// reads and writes through a target code (all, an object with its
// descendants, an instance id), which walk the running game's lists.
#pragma once
#include <cstdint>

class CInstance;

// A visitor returns false to stop the walk.
using InstanceVisitProc = bool (*)(CInstance* instance, void* user);

// The running room's active list, in list order.
void Instance_ForEachActive(InstanceVisitProc visit, void* user);
// The object's instances and those of its descendants, in list order.
void Instance_ForEachOfObject(int32_t objectIndex, InstanceVisitProc visit, void* user);

// The instances a "with" on the target visits (see Compiled_SetWithGather).
int32_t Instance_WithTargets(int32_t target, CInstance*** block);

// Installs the variable host of the core variable module and the "with"
// targets (the id table's construction does this).
void Instance_InstallVariableAccess();
