// The timeline members of the "Resource.." group (Function_Timeline.cpp).
#pragma once
#include "builtins/Function_Frame.h"

void F_TimelineExists(FUNCTION_ARGS);
void F_TimelineName(FUNCTION_ARGS);  // timeline_name and timeline_get_name
void F_TimelineAdd(FUNCTION_ARGS);
void F_TimelineDelete(FUNCTION_ARGS);
void F_TimelineMomentClear(FUNCTION_ARGS);
void F_TimelineMomentAdd(FUNCTION_ARGS);
