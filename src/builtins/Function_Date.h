// The date and time built-ins, registered at the end of the "Misc.." group.
#pragma once
#include "builtins/Function_Frame.h"

void InitDateFunctions();
