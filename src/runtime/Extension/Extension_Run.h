// Running the extension files' initialisation and finalisation functions at
// game start and end.
#pragma once

// Each file's init (or final) function in package order: a script of that
// name, else the package's DLL function. A name that is neither is an error
// shown to the user; false after the first failure.
bool Extension_RunInit();
bool Extension_RunFinal();
