// Core services whose modules are not built yet.
#include "core/Services/Core_Services.h"

void HTTP_ProcessCompleted(void (*)(int32_t)) {}
