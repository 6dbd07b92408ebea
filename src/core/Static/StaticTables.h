// The engine's global tables are built before main() and released after it,
// in one fixed order kept in StaticTables.cpp (C++ gives no order across files).
#pragma once

struct SStaticTableStep
{
    const char* name;
    void (*construct)();  // null: nothing to build
    void (*release)();    // null: nothing registered for exit
};

// The steps in construction order; release runs in reverse.
const SStaticTableStep* StaticTables_Steps(int* count);

// True between construction and teardown.
bool StaticTables_Built();

// Runs the registered releases in reverse order (also done at exit).
void StaticTables_Release();
