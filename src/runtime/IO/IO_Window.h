// Listeners of the main window that sit above the world; the runner installs
// them. Empty: nobody is told.
#pragma once

struct SIOWindowHooks
{
    // The OS pause event; the service layer that sends it is the built-ins'.
    void (*lostFocusToOtherProgram)() = nullptr;
};
SIOWindowHooks& IO_WindowHooks();
