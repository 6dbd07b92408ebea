#include <algorithm>
#include <cstring>

#include "core/State/State.h"
#include "script/Code/CCode.h"

// Windows in blocks of 64 (24 KB). Blocks above the open one are kept for
// the next calls that deep: a deep recursion climbs over a block's edge and
// falls back many times, and a block made afresh is 24 KB to clear. Between
// steps, with no call open, all but the one above the first go.
constexpr int32_t kBlockWindows = CODE_ARGUMENT_BLOCK_WINDOWS;
static_assert(VALUE_REAL == 0, "zero bytes are real 0");

TLayerState<CArgumentSlots> g_Arguments(EStateLayer::Script, "arguments");

CArgumentSlots::CArgumentSlots() : m_pOpenBlock(&m_FirstBlock), m_FirstBlock{}
{
    m_pFirst = m_pWindow = m_FirstBlock.slots;
    m_pLast = m_FirstBlock.slots + (kBlockWindows - 1) * CODE_ARGUMENT_COUNT;
}

void CArgumentSlots::OpenBlock()
{
    SArgumentBlock* block = m_pOpenBlock->above;
    if (block == nullptr)
    {
        block = new SArgumentBlock{};
        block->below = m_pOpenBlock;
        m_pOpenBlock->above = block;
    }
    m_pOpenBlock = block;
    m_pFirst = m_pWindow = block->slots;
    m_pLast = block->slots + (kBlockWindows - 1) * CODE_ARGUMENT_COUNT;
}

void CArgumentSlots::CloseBlock()
{
    SArgumentBlock* block = m_pOpenBlock->below;
    if (block == nullptr)
        return;  // the first window stays open
    m_pOpenBlock = block;
    m_pFirst = block->slots;
    m_pLast = m_pWindow = block->slots + (kBlockWindows - 1) * CODE_ARGUMENT_COUNT;
}

void CArgumentSlots::Reset()
{
    // The windows the run left open, up to the open block (those above it
    // read real 0).
    for (SArgumentBlock* block = &m_FirstBlock; block != nullptr; block = block->above)
    {
        for (SValue& slot : block->slots)
        {
            SValue_Free(&slot);
            slot = SValue_MakeReal(0);
        }
        if (block == m_pOpenBlock)
            break;
    }
    m_pOpenBlock = &m_FirstBlock;
    m_pFirst = m_pWindow = m_FirstBlock.slots;
    m_pLast = m_FirstBlock.slots + (kBlockWindows - 1) * CODE_ARGUMENT_COUNT;
    m_Count = 0;
    m_InUse = 0;
    Code_TrimArguments();
}

void Code_TrimArguments()
{
    SArgumentBlock* spare = g_Arguments.m_FirstBlock.above;
    if (g_Arguments.m_pOpenBlock != &g_Arguments.m_FirstBlock || spare == nullptr)
        return;
    for (SArgumentBlock* above = spare->above; above != nullptr;)
    {
        SArgumentBlock* next = above->above;
        delete above;
        above = next;
    }
    spare->above = nullptr;
}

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

SArgumentScope::SArgumentScope() : m_SavedCount(g_Arguments.m_Count), m_SavedInUse(g_Arguments.m_InUse)
{
    const SValue* caller = g_Arguments.m_pWindow;
    g_Arguments.Open();
    for (int32_t i = 0; i < m_SavedInUse; ++i)
        SValue_Copy(&g_Arguments[i], &caller[i]);
}

void SArgumentScope::Set(int32_t count, const SValue* values)
{
    if (count > CODE_ARGUMENT_COUNT)
        count = CODE_ARGUMENT_COUNT;
    if (count < 0)
        count = 0;
    for (int32_t i = 0; i < count; ++i)
        SValue_Assign(&g_Arguments[i], &values[i]);
    // The slots past the caller's in use are real 0 already.
    for (int32_t i = count; i < std::max(m_SavedInUse, g_Arguments.m_InUse); ++i)
        SValue_SetReal(&g_Arguments[i], 0);
    g_Arguments.m_Count = count;
    // Native code may write any slot it is handed.
    g_Arguments.m_InUse = CODE_ARGUMENT_COUNT;
}

SArgumentScope::~SArgumentScope()
{
    for (SValue& slot : g_Arguments)
    {
        if (!SValue_IsReal(&slot))
            SValue_Free(&slot);
        slot = SValue_MakeReal(0);
    }
    g_Arguments.Close();
    g_Arguments.m_Count = m_SavedCount;
    g_Arguments.m_InUse = m_SavedInUse;
}

void Code_FreeArguments()
{
    for (SValue& slot : g_Arguments)
    {
        SValue_Free(&slot);
        slot = SValue_MakeReal(0);
    }
    g_Arguments.m_InUse = 0;
}
