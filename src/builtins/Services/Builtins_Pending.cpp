// Built-in library services that are not built yet: each says once on the
// debug console that it is not there.
#include "builtins/Services/Builtins_Services.h"
#include "core/Console/Console.h"

void Zudo_Services_Shutdown() { TQ_NOT_THERE("Zudo_Services_Shutdown"); }
