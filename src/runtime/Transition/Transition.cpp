/*
 * Keeps a table of custom transition kinds, indexed by kind number, along with the step count.
 * Transition_Define looks the script up and hands its id to Transition_Set, which grows the table
 * when needed; the getters check their index against the table's length.
 */
#include "runtime/Transition/Transition.h"
#include "core/State/State.h"

#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "script/Function/Function_Find.h"

namespace
{
struct STransitions
{
    std::vector<int32_t> functions;  // -1 when none
    std::vector<std::string> names;
    std::vector<bool> named;
    int32_t steps = 80;
};
TLayerState<STransitions> g_Transitions(EStateLayer::World, "transitions");
}  // namespace

void Transition_Set(int32_t kind, const char* name, int32_t functionId)
{
    if (kind < 1 || kind > 999999)
        return;
    if (kind >= Transition_TableSize())
    {
        // Leaves 1000 slots of slack so that nearby kinds need no new resize: kind 1500 in an
        // empty table gives 2500 slots. All three lists must grow together, because the length of
        // the first guards access to the others.
        const auto size = static_cast<size_t>(kind) + 1000;
        g_Transitions.functions.resize(size, -1);
        g_Transitions.names.resize(size);
        g_Transitions.named.resize(size, false);
    }
    const auto k = static_cast<size_t>(kind);
    g_Transitions.functions[k] = functionId;
    g_Transitions.names[k] = name ? name : "";
    // Tells a null name from an empty one, so Transition_NameOf can return null for the first and
    // "" for the second.
    g_Transitions.named[k] = name != nullptr;
}

bool Transition_Define(int32_t kind, const char* scriptName)
{
    int32_t id = -1;
    if (!scriptName || !Code_Function_Find(scriptName, &id))
        return false;
    Transition_Set(kind, scriptName, id);
    return true;
}

bool TransFunctionExists(int32_t kind)
{
    if (kind >= 1 && kind <= 21)
        return true;
    DebugConsole->Output("TransFunctionExists()\n");
    return false;
}

int32_t Transition_GetSteps()
{
    return g_Transitions.steps;
}

void Transition_SetSteps(int32_t steps)
{
    // Zero and negative counts become 1.
    g_Transitions.steps = steps > 0 ? steps : 1;
}

int32_t Transition_TableSize()
{
    return static_cast<int32_t>(g_Transitions.functions.size());
}

int32_t Transition_FunctionOf(int32_t kind)
{
    return kind >= 0 && kind < Transition_TableSize() ? g_Transitions.functions[static_cast<size_t>(kind)] : -1;
}

const char* Transition_NameOf(int32_t kind)
{
    if (kind < 0 || kind >= Transition_TableSize() || !g_Transitions.named[static_cast<size_t>(kind)])
        return nullptr;
    // Good until the kind is set again, the table grows or it is freed.
    return g_Transitions.names[static_cast<size_t>(kind)].c_str();
}

void Transition_Free()
{
    // Assigns the state part alone, which also puts the step count back to 80.
    static_cast<STransitions&>(g_Transitions) = STransitions{};
}
