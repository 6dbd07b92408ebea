/*
 * Records each layer's run state as a pointer with its reset function, then walks those records to
 * reset or list them. Only the pointers are kept, so a state and its name must outlive their
 * entry.
 */
#include "core/State/State.h"

#include <vector>

namespace
{
struct SEntry
{
    const char* name;
    void* state;
    FStateReset reset;
};

// Filled during static construction, so it is built on first use.
std::vector<SEntry>& Layer(EStateLayer layer)
{
    static std::vector<SEntry> layers[static_cast<int>(EStateLayer::Count)];
    return layers[static_cast<int>(layer)];
}
}  // namespace

void State_Register(EStateLayer layer, const char* name, void* state, FStateReset reset)
{
    if (layer >= EStateLayer::Count || !state || !reset)
        return;
    Layer(layer).push_back({name, state, reset});
}

void State_ResetLayer(EStateLayer layer)
{
    if (layer >= EStateLayer::Count)
        return;
    // A reset must not register more state in this layer: growing the vector would invalidate this
    // loop.
    for (const SEntry& e : Layer(layer))
        e.reset(e.state);
}

void State_ResetAll()
{
    for (int i = static_cast<int>(EStateLayer::Count) - 1; i >= 0; --i)
        State_ResetLayer(static_cast<EStateLayer>(i));
}

void State_ForEach(EStateLayer layer, void (*fn)(const char* name, void* context), void* context)
{
    if (layer >= EStateLayer::Count || !fn)
        return;
    for (const SEntry& e : Layer(layer))
        fn(e.name, context);
}
