/*
 * Runs a list of construct steps once and later their releases backwards. The list is kept by
 * pointer, so the caller's array must live until the release.
 */
#include "core/Static/StaticTables.h"

namespace
{
struct SStaticTables
{
    const SStaticTableStep* steps = nullptr;
    int count = 0;
    bool built = false;
};
SStaticTables g_Tables;
}  // namespace

void StaticTables_Build(const SStaticTableStep* steps, int count)
{
    if (g_Tables.built)
        return;
    g_Tables.steps = steps;
    g_Tables.count = count;
    for (int i = 0; i < count; ++i)
        if (steps[i].construct)
            steps[i].construct();
    g_Tables.built = true;
}

const SStaticTableStep* StaticTables_Steps(int* count)
{
    if (count)
        *count = g_Tables.count;
    return g_Tables.steps;
}

bool StaticTables_Built()
{
    return g_Tables.built;
}

void StaticTables_Release()
{
    if (!g_Tables.built)
        return;
    // Cleared before the releases run, so a second call, even from inside a release, returns at
    // once.
    g_Tables.built = false;
    for (int i = g_Tables.count - 1; i >= 0; --i)
        if (g_Tables.steps[i].release)
            g_Tables.steps[i].release();
}
