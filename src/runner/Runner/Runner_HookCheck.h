// The hooks through which lower layers reach the run around them, each
// marked required (a real run needs it) or optional, and the check after
// start-up that no required one is empty.
#pragma once
#include <string>
#include <vector>

// What each run installs again (tests replace it between runs): the
// built-in library's registration. The rest are installed
// once, before main(); both live in Runner_Hooks.cpp.
void Runner_InstallRunHooks();

// The names ("SVMHost.pumpMessages") of the required hooks that
// are empty now.
std::vector<std::string> Runner_EmptyRequiredHooks();
// Writes "Hook not installed: <name>" on the output console for each empty
// required hook; returns how many there were.
int Runner_CheckHooks();
