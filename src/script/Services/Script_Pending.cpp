// Script-engine services that are not built yet.
#include "core/Error/Code_Error.h"
#include "script/Code/CCode.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Extension/Extension_Main.h"



