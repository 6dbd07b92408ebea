// Each layer keeps its run state in a few named structs that register
// themselves here at start-up, so one call resets a layer, or all of them,
// to what a new run starts from, with no hand-kept list of resets.
//
//   struct SConsoleState { std::string lastLine; int count = 0; };
//   TLayerState<SConsoleState> g_Console(EStateLayer::Core, "console");
//
// A struct with a Reset() member is reset through it (to free what it owns
// its own way); any other is assigned a value-initialised one. State that
// lives as long as the process (the memory manager, a GL context, loaded
// libraries, tables filled once at start-up) is not registered.
#pragma once

#include <cstdint>

// The layers in their order, lowest first, as cmake/Layers.cmake writes it
// (the layers.state_order test holds the two together).
enum class EStateLayer : uint8_t
{
    Core,
    Platform,
    Script,
    Graphics,
    Audio,
    Net,
    World,
    Scene,
    Debugger,
    Builtins,
    Runner,
    Game,
    Count
};

using FStateReset = void (*)(void* state);

void State_Register(EStateLayer layer, const char* name, void* state, FStateReset reset);
// Resets every struct of one layer, in the order they registered.
void State_ResetLayer(EStateLayer layer);
// Resets every layer, the highest first, so a layer's reset may still use
// the layers below it.
void State_ResetAll();
// Calls fn for each registered struct of a layer (for diagnostics).
void State_ForEach(EStateLayer layer, void (*fn)(const char* name, void* context), void* context);

template <class T>
struct TLayerState : T
{
    TLayerState(EStateLayer layer, const char* name) : T()
    {
        State_Register(layer, name, static_cast<T*>(this), [](void* p) {
            T& state = *static_cast<T*>(p);
            if constexpr (requires { state.Reset(); })
                state.Reset();
            else
                state = T();
        });
    }
    TLayerState(const TLayerState&) = delete;
    TLayerState& operator=(const TLayerState&) = delete;
};
