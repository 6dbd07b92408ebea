// Every place that ends the process goes through Process_Exit, keeping its
// own status and its own way of ending. A test installs a catcher to see
// both instead of losing its process.
#pragma once

enum class EProcessExit
{
    Normal,     // exit(): streams flushed, exit handlers run
    Immediate,  // _Exit(): other threads may still run, so no static destructors
    Abort,      // abort(): a broken invariant, left for a core dump
};

// Called instead of ending the process. It must not return (a test throws);
// when it does, the process ends anyway.
using ProcessExitCatcher = void (*)(int status, EProcessExit how);
void Process_SetExitCatcher(ProcessExitCatcher catcher);  // null: end for real

// What must reach the disk however the process ends, short of an abort or a
// kill: run once, by exit() or by Process_Exit, which also flushes every
// stream first. They may run out of memory, so they allocate nothing.
using ProcessEndProc = void (*)();
void Process_AtEnd(ProcessEndProc proc);

[[noreturn]] void Process_Exit(int status, EProcessExit how = EProcessExit::Normal);
