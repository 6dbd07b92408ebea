// Listeners of the main window that sit above the world; the runner installs
// them. Empty: nobody is told.
#pragma once

struct SIOWindowHooks
{
    void (*lostFocusToOtherProgram)() = nullptr;  // the OS pause event
};
SIOWindowHooks& IO_WindowHooks();
