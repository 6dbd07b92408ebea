// Object built-ins: the properties an object definition gives its new
// instances, the parent relation, and object events. Existing instances keep
// their own values.
#include "builtins/Function_Args.h"
#include "builtins/Function_ResourceBodies.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Object/Object_Main.h"

namespace
{
// Object_Get already answers null for a missing object, so no separate existence test is needed.
// Every caller has to handle that null.
CObject* ArgObject(const SValue* args, int32_t i)
{
    return Object_Get(Arg_Round(args, i));
}


// Shared by most setters: the change runs only when argument 0 names an object. Otherwise the call
// ends without an error.
template <typename Change>
void ObjectChange(const SValue* args, Change change)
{
    if (CObject* o = ArgObject(args, 0))
        change(o);
}
}  // namespace

// ---- queries ----

void F_ObjectName(FUNCTION_ARGS)
{
    Result_String(result, Object_Name(Arg_Round(args, 0)));
}

void F_ObjectExists(FUNCTION_ARGS)
{
    Result_Real(result, Object_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_ObjectGetSprite(FUNCTION_ARGS)
{
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->m_SpriteIndex; });
}

void F_ObjectGetMask(FUNCTION_ARGS)
{
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->m_MaskIndex; });
}

void F_ObjectGetDepth(FUNCTION_ARGS)
{
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->m_Depth; });
}

void F_ObjectGetParent(FUNCTION_ARGS)
{
    // The stored index is returned as it is, so -1 can mean an object without a parent as well as
    // a missing object.
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->m_ParentIndex; });
}

void F_ObjectGetSolid(FUNCTION_ARGS)
{
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->Solid() ? 1 : 0; });
}

void F_ObjectGetVisible(FUNCTION_ARGS)
{
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->Visible() ? 1 : 0; });
}

void F_ObjectGetPersistent(FUNCTION_ARGS)
{
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->Persistent() ? 1 : 0; });
}

void F_ObjectGetPhysics(FUNCTION_ARGS)
{
    Resource_Query(result, ArgObject(args, 0), [](const CObject* o) { return o->m_UsesPhysics ? 1 : 0; });
}

void F_ObjectIsAncestor(FUNCTION_ARGS)
{
    // The result is set in stages: -1 stands if the object is missing, 0 replaces it once the
    // object is found, and 1 is written only on a match.
    Result_Real(result, -1.0);
    const CObject* o = ArgObject(args, 0);
    if (!o)
        return;
    Result_Real(result, 0.0);
    // The candidate is not looked up. An index that names no object simply never equals the index
    // of an existing parent.
    const int32_t candidate = Arg_Round(args, 1);
    // Only existing parents count, so "no parent" (-1) is nobody's ancestor.
    // Parents set at run time never close a cycle; the depth limit guards the rest.
    for (int32_t level = 0; level <= OBJECT_MAX_PARENT_DEPTH; ++level)
    {
        // Steps to the parent before comparing, so the object itself is never tested. With 5 under
        // 3 and 3 under 1, asking about 1 reads object 3, then object 1, and answers 1. Asking
        // about 5 runs off the top and leaves 0.
        o = Object_Get(o->m_ParentIndex);
        if (!o)
            return;
        if (o->m_Index == candidate)
        {
            Result_Real(result, 1.0);
            return;
        }
    }
}

// ---- setters ----

void F_ObjectSetSprite(FUNCTION_ARGS)
{
    // The new index is stored without checking that such a sprite exists. Argument 1 is read only
    // after the object has been found.
    ObjectChange(args, [args](CObject* o) { o->m_SpriteIndex = Arg_Round(args, 1); });
}

void F_ObjectSetMask(FUNCTION_ARGS)
{
    ObjectChange(args, [args](CObject* o) { o->m_MaskIndex = Arg_Round(args, 1); });
}

void F_ObjectSetDepth(FUNCTION_ARGS)
{
    // Both arguments go through Arg_Trunc, unlike the setters that use ObjectChange, so a
    // fractional index such as 2.7 can pick a different object here.
    if (CObject* o = Object_Get(Arg_Trunc(args, 0)))
        o->m_Depth = Arg_Trunc(args, 1);
}

void F_ObjectSetSolid(FUNCTION_ARGS)
{
    ObjectChange(args, [args](CObject* o) { o->SetSolid(Arg_Bool(args, 1)); });
}

void F_ObjectSetVisible(FUNCTION_ARGS)
{
    ObjectChange(args, [args](CObject* o) { o->SetVisible(Arg_Bool(args, 1)); });
}

void F_ObjectSetPersistent(FUNCTION_ARGS)
{
    ObjectChange(args, [args](CObject* o) { o->SetPersistent(Arg_Bool(args, 1)); });
}

void F_ObjectSetParent(FUNCTION_ARGS)
{
    const int32_t index = Arg_Trunc(args, 0), parent = Arg_Trunc(args, 1);
    CObject* o = Object_Get(index);
    if (!o)
        return;
    // Every negative value means no parent, so the existence and cycle checks apply only from 0
    // upward.
    if (parent >= 0)
    {
        const CObject* p = Object_Get(parent);
        if (!p)
        {
            Code_Error_ShowRuntime("Setting a non-existing parent.", false);
            return;
        }
        // The first test stops an object from becoming its own parent, the second stops longer
        // loops. If 3 already has parent 5, giving 5 the parent 3 is refused because 3 has 5 as an
        // ancestor.
        if (p == o || p->HasAncestor(index))
        {
            Code_Error_ShowRuntime("Creating a cycle in the parent relation.", false);
            return;
        }
    }
    // Negative values are all stored as -1, so -4 and -1 leave the same state.
    Object_SetParent(index, parent < 0 ? -1 : parent);
    // Must come after the parent is set, so that the lists are built from the new relation.
    ObjectLists_Build();
}

// ---- the table ----

void F_ObjectAdd(FUNCTION_ARGS)
{
    Result_Real(result, Object_Add());
}

void F_ObjectDelete(FUNCTION_ARGS)
{
    if (!Resource_Check(ArgObject(args, 0), "Trying to delete non-existing object."))
        return;
    Result_Real(result, Object_Delete(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_ObjectEventClear(FUNCTION_ARGS)
{
    const CObject* o = ArgObject(args, 0);
    // Arguments 1 and 2 together select the event. A missing object and a missing event both end
    // as null and are ignored silently.
    CEvent* event = o ? o->GetEvent(Arg_Round(args, 1), Arg_Round(args, 2)) : nullptr;
    if (!event)
        return;
    event->Clear();
    // The event is cleared first, so the rebuilt lists see its new state.
    ObjectLists_Build();
}

void F_ObjectEventAdd(FUNCTION_ARGS)
{
    // No argument is read and no result is written, so a script calling this gets only the console
    // line.
    DebugConsole->Output("object_event_add :: deprecated function\n");
}
