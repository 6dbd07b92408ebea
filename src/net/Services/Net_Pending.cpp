// Debugger services that are not built yet: each says once on
// the debug console that it is not there.
#include "core/Console/Console.h"
#include "net/Services/Net_Services.h"

