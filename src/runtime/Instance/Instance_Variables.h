// The instance half of variable access: an instance's own variables, and
// reads and writes through a target code (all, an object with its
// descendants, an instance id), which walk the running game's lists.
#pragma once
#include <cstdint>

class CInstance;

// A visitor returns false to stop the walk.
using InstanceVisitProc = bool (*)(CInstance* instance, void* user);

// Where target reads and writes find instances; tests put fakes here.
// A null entry means "no instances".
struct SVariableHooks
{
    // The running room's active list, in list order.
    void (*forEachActive)(InstanceVisitProc visit, void* user) = nullptr;
    // The instance with that id (marked or deactivated included); null when none.
    CInstance* (*findById)(int32_t id) = nullptr;
    // The object's instances and those of its descendants, in list order.
    void (*forEachOfObject)(int32_t objectIndex, InstanceVisitProc visit, void* user) = nullptr;
    // Instances with a deferred object change in the current pass.
    void (*forEachObjectChange)(InstanceVisitProc visit, void* user) = nullptr;
    // Instances waiting on the activation list.
    void (*forEachActivation)(InstanceVisitProc visit, void* user) = nullptr;
};
SVariableHooks& Variable_Hooks();

// The instances a "with" on the target visits (see Compiled_SetWithGather).
int32_t Instance_WithTargets(int32_t target, CInstance*** block);

// Installs the variable host of the core variable module, the walks over
// the running game's own lists and the "with" targets (the id table's
// construction does this).
void Instance_InstallVariableAccess();
