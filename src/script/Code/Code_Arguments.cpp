#include <cstring>

#include "core/State/State.h"
#include "script/Code/CCode.h"

// Loose globals rather than members: the VM's loop reads them by name on
// every call. They still reset with the layer, through the struct below.
SValue g_Arguments[CODE_ARGUMENT_COUNT] = {};
int32_t g_ArgumentCount = 0;
int32_t g_ArgumentsInUse = 0;

namespace
{
struct SArgumentSlots
{
    void Reset()
    {
        Code_FreeArguments();
        g_ArgumentCount = 0;
    }
};
TLayerState<SArgumentSlots> g_ArgumentSlots(EStateLayer::Script, "arguments");
}  // namespace

int32_t Code_CountArguments()
{
    // Field by field: the padding after the kind is never written.
    for (int32_t i = CODE_ARGUMENT_COUNT; i > 0; --i)
    {
        const SValue& slot = g_Arguments[i - 1];
        uint64_t bits;
        std::memcpy(&bits, &slot.real, sizeof bits);
        if (slot.kind != VALUE_REAL || slot.pointer != nullptr || bits != 0)
            return i;
    }
    return 0;
}

SArgumentScope::SArgumentScope() : m_SavedCount(g_ArgumentCount), m_SavedInUse(g_ArgumentsInUse)
{
    for (int32_t i = 0; i < CODE_ARGUMENT_COUNT; ++i)
    {
        m_Saved[i] = SValue_MakeReal(0);
        SValue_Copy(&m_Saved[i], &g_Arguments[i]);
    }
}

void SArgumentScope::Set(int32_t count, const SValue* values)
{
    if (count > CODE_ARGUMENT_COUNT)
        count = CODE_ARGUMENT_COUNT;
    if (count < 0)
        count = 0;
    for (int32_t i = 0; i < count; ++i)
        SValue_Assign(&g_Arguments[i], &values[i]);
    for (int32_t i = count; i < CODE_ARGUMENT_COUNT; ++i)
        SValue_SetReal(&g_Arguments[i], 0);
    g_ArgumentCount = count;
    // Native code may write any slot it is handed.
    g_ArgumentsInUse = CODE_ARGUMENT_COUNT;
}

SArgumentScope::~SArgumentScope()
{
    for (int32_t i = 0; i < CODE_ARGUMENT_COUNT; ++i)
    {
        SValue_Free(&g_Arguments[i]);
        g_Arguments[i] = m_Saved[i];  // hand the saved copy over
    }
    g_ArgumentCount = m_SavedCount;
    g_ArgumentsInUse = m_SavedInUse;
}

void Code_FreeArguments()
{
    for (SValue& slot : g_Arguments)
    {
        SValue_Free(&slot);
        slot = SValue_MakeReal(0);
    }
    g_ArgumentsInUse = 0;
}
