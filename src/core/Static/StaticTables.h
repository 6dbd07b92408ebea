// The engine's global tables are built before main() and released after it,
// in one fixed order (C++ gives no order across files). Core keeps the
// mechanism; the runner owns the list of steps and builds it at start-up.
#pragma once

struct SStaticTableStep
{
    const char* name;
    void (*construct)();  // null: nothing to build
    void (*release)();    // null: nothing registered for exit
};

// Runs every step's construct in order, once, and keeps the list for the
// release. Called from a static constructor of priority 110: after the memory
// manager's out-of-memory hook (101), before every ordinary one.
void StaticTables_Build(const SStaticTableStep* steps, int count);

// The steps in construction order (none before the build); release runs in reverse.
const SStaticTableStep* StaticTables_Steps(int* count);

// True between construction and teardown.
bool StaticTables_Built();

// Runs the registered releases in reverse order (also done at exit).
void StaticTables_Release();
