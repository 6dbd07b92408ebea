// Bodies of the "Resource.." group that have landed.
#pragma once
#include "builtins/Function_Frame.h"

#define RESOURCE_BODY(name) void name(FUNCTION_ARGS)

// ---- scripts ----
RESOURCE_BODY(F_ScriptExists);
RESOURCE_BODY(F_ScriptName);
RESOURCE_BODY(F_ScriptGetText);
RESOURCE_BODY(F_ScriptExecute);
RESOURCE_BODY(F_AssetGetIndex);
RESOURCE_BODY(F_AssetGetType);

// ---- paths ----
RESOURCE_BODY(F_PathExists);
RESOURCE_BODY(F_PathName);
RESOURCE_BODY(F_PathGetLength);
RESOURCE_BODY(F_PathGetKind);
RESOURCE_BODY(F_PathGetClosed);
RESOURCE_BODY(F_PathGetPrecision);
RESOURCE_BODY(F_PathGetNumber);
RESOURCE_BODY(F_PathGetPointX);
RESOURCE_BODY(F_PathGetPointY);
RESOURCE_BODY(F_PathGetPointSpeed);
RESOURCE_BODY(F_PathGetX);
RESOURCE_BODY(F_PathGetY);
RESOURCE_BODY(F_PathGetSpeed);
RESOURCE_BODY(F_PathSetKind);
RESOURCE_BODY(F_PathSetClosed);
RESOURCE_BODY(F_PathSetPrecision);
RESOURCE_BODY(F_PathAdd);
RESOURCE_BODY(F_PathDuplicate);
RESOURCE_BODY(F_PathAssign);
RESOURCE_BODY(F_PathAppend);
RESOURCE_BODY(F_PathDelete);
RESOURCE_BODY(F_PathAddPoint);
RESOURCE_BODY(F_PathInsertPoint);
RESOURCE_BODY(F_PathChangePoint);
RESOURCE_BODY(F_PathDeletePoint);
RESOURCE_BODY(F_PathClearPoints);
RESOURCE_BODY(F_PathReverse);
RESOURCE_BODY(F_PathMirror);
RESOURCE_BODY(F_PathFlip);
RESOURCE_BODY(F_PathRotate);
RESOURCE_BODY(F_PathRescale);
RESOURCE_BODY(F_PathShift);
