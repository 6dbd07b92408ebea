// Core services whose modules are not built yet.
#include "core/Services/Core_Services.h"

void Function_FreeTable() {}
void Variable_FreeAll() {}
void Variable_CreateGlobalList() {}
