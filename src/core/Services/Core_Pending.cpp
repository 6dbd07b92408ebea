// Core services whose modules are not built yet.
#include "core/Services/Core_Services.h"
