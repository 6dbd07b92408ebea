// Bodies of the "Misc.." group's event, external-call, debug and
// variable-access built-ins.
#pragma once
#include "builtins/Function_Frame.h"

// Events.
void F_EventInherited(FUNCTION_ARGS);
void F_EventPerform(FUNCTION_ARGS);
void F_EventUser(FUNCTION_ARGS);
void F_EventPerformObject(FUNCTION_ARGS);

// Hands a web or mail address (http, https, mailto) to the desktop as one
// argument; false for any other address or when it could not be handed on.
bool Url_OpenWebAddress(const char* url);

// External functions.
void F_ExternalDefine(FUNCTION_ARGS);
void F_ExternalCall(FUNCTION_ARGS);
void F_ExternalFree(FUNCTION_ARGS);
void F_ExternalDefine0(FUNCTION_ARGS);
void F_ExternalDefine1(FUNCTION_ARGS);
void F_ExternalDefine2(FUNCTION_ARGS);
void F_ExternalDefine3(FUNCTION_ARGS);
void F_ExternalDefine4(FUNCTION_ARGS);
void F_ExternalDefine5(FUNCTION_ARGS);
void F_ExternalDefine6(FUNCTION_ARGS);
void F_ExternalDefine7(FUNCTION_ARGS);
void F_ExternalDefine8(FUNCTION_ARGS);
void F_ExternalCallN(FUNCTION_ARGS);  // external_call0 .. external_call8

// Debug output.
void F_ShowDebugMessage(FUNCTION_ARGS);
void F_ShowDebugOverlay(FUNCTION_ARGS);

// Variables by name.
void F_VariableGlobalExists(FUNCTION_ARGS);
void F_VariableGlobalGet(FUNCTION_ARGS);
void F_VariableGlobalArrayGet(FUNCTION_ARGS);
void F_VariableGlobalArray2Get(FUNCTION_ARGS);
void F_VariableGlobalSet(FUNCTION_ARGS);
void F_VariableGlobalArraySet(FUNCTION_ARGS);
void F_VariableGlobalArray2Set(FUNCTION_ARGS);
void F_VariableLocalExists(FUNCTION_ARGS);
void F_VariableLocalGet(FUNCTION_ARGS);
void F_VariableLocalArrayGet(FUNCTION_ARGS);
void F_VariableLocalArray2Get(FUNCTION_ARGS);
void F_VariableLocalSet(FUNCTION_ARGS);
void F_VariableLocalArraySet(FUNCTION_ARGS);
void F_VariableLocalArray2Set(FUNCTION_ARGS);
