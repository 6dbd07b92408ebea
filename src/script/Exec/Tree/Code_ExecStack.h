// The tree interpreter recurses natively, a few hundred bytes per nesting
// level and more than a kilobyte per script call, so the main thread's stack
// would end a deep recursion long before the VM's call depth does. Runs that
// go deep continue on a large stack of their own.
#pragma once
#include <cstddef>

// Address space set aside for the deep stack; pages are only used as the
// recursion reaches them and are given back when the deep run ends.
constexpr size_t CODE_EXEC_DEEP_STACK_SIZE = size_t{1} << 30;

// Runs run(user) on the deep stack and returns true; false (run not called)
// when the stack cannot be made or is already in use. *top receives the
// start of the stack the run uses (its highest address) and *size its size.
bool Code_Exec_RunOnDeepStack(void (*run)(void* user, const char* top, size_t size), void* user);
