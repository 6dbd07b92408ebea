// Built-in library services that are not built yet.
#include "builtins/Services/Builtins_Services.h"
#include "core/Console/Console.h"

void Zudo_Services_Shutdown() {}
