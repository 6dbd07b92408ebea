// Events run from script code, synchronously, for the same self and other.
#include "builtins/Function_MiscBodies.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"

namespace
{
// The other-event numbers of the user events.
constexpr int32_t EVENT_OTHER = 7;
constexpr int32_t EVENT_USER_BASE = 10;
}  // namespace

void F_EventPerform(FUNCTION_ARGS)
{
    PerformInstanceEvent(self, other, Arg_Round(args, 0), Arg_Round(args, 1));
}

void F_EventUser(FUNCTION_ARGS)
{
    PerformInstanceEvent(self, other, EVENT_OTHER, Arg_Round(args, 0) + EVENT_USER_BASE);
}

void F_EventPerformObject(FUNCTION_ARGS)
{
    PerformEvent(self, other, Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2));
}

// The running event of the running object's parent, or of the nearest
// ancestor that has it.
void F_EventInherited(FUNCTION_ARGS)
{
    int32_t object = Event_CurrentObject();
    if (!Object_Exists(object))
        return;
    int32_t parent = Object_Get(object)->m_ParentIndex;
    if (!Object_Exists(parent))
        return;
    PerformEvent(self, other, parent, Event_CurrentType(), Event_CurrentNumber());
}
