// The step pass runs an object's bytecode event for all its instances in one
// VM run. Each case runs the same event once through that pass and once one
// instance at a time through PerformInstanceEvent, from the same start, and
// both must log the same, leave the instances the same and leave the event
// values as they found them.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "../runtime/Test_InstanceWorld.h"
#include "../script/ScriptTestSupport.h"
#include "core/Function/Code_Function.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "runner/Loop/Run_Main.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/Function/Function_Find.h"

namespace
{
using Lines = std::vector<std::string>;
Lines g_PassLog;
int32_t g_PassObject = -1;
int32_t g_OtherObject = -1;  // without events

// pass_log(...): the values with the running event and what it runs under.
void F_PassLog(SValue*, CInstance* self, CInstance* other, int32_t argc, SValue* args)
{
    g_PassLog.push_back(std::to_string(self ? self->id : -1) + (other == self ? "" : " other?") + " [" +
                        std::to_string(Event_CurrentType()) + "," + std::to_string(Event_CurrentNumber()) + "," +
                        std::to_string(Event_CurrentObject()) + " depth " + std::to_string(Event_DispatchDepth()) +
                        " rel " + std::to_string(g_RunState.argumentRelative) + "] " +
                        scripttest::ShowJoined(argc, args));
}
// pass_make(): a new instance of the object at (9, 0).
void F_PassMake(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    Command_CreateInstance(g_PassObject, 9, 0);
}
// pass_destroy(n): destroys the nth instance made (from 0).
void F_PassDestroy(SValue*, CInstance*, CInstance*, int32_t, SValue* args)
{
    if (CInstance* inst = Instance_Find(100001 + static_cast<int32_t>(args[0].real)))
        Command_DestroyInstance(inst);
}
// pass_requeue(n): the nth instance made leaves its object's list and joins
// it again at the end, at once.
void F_PassRequeue(SValue*, CInstance*, CInstance*, int32_t, SValue* args)
{
    if (CInstance* inst = Instance_Find(100001 + static_cast<int32_t>(args[0].real)))
    {
        Object_Get(g_PassObject)->RemoveInstance(inst);
        Object_Get(g_PassObject)->AddInstance(inst);
    }
}
// pass_deactivate(n): the nth instance made is deactivated.
void F_PassDeactivate(SValue*, CInstance*, CInstance*, int32_t, SValue* args)
{
    if (CInstance* inst = Instance_Find(100001 + static_cast<int32_t>(args[0].real)))
        Instance_SetDeactivated(inst, true);
}
// pass_change(n): the nth instance made becomes an instance of the object
// without events (its lists change after the pass).
void F_PassChange(SValue*, CInstance*, CInstance*, int32_t, SValue* args)
{
    if (CInstance* inst = Instance_Find(100001 + static_cast<int32_t>(args[0].real)))
        inst->ChangeObject(g_OtherObject);
}
void F_PassGoto(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    Run_SetRoomRequest(1);
}
void F_PassClear(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    Object_Get(g_PassObject)->GetEvent(ev_step, ev_step_normal)->Clear();
    ObjectLists_Build();
}
// pass_delete(): deletes the running object itself.
void F_PassDelete(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    Object_Delete(g_PassObject);
}
// pass_number(a, b): a * 10 + b by its number form, which declines a below
// 0; its body then makes an instance as pass_make does and gives a text.
bool N_PassNumber(double* result, const double* args)
{
    if (args[0] < 0)
        return false;
    *result = args[0] * 10 + args[1];
    return true;
}
void F_PassNumber(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    if (argc == 2 && SValue_IsReal(&args[0]) && args[0].real >= 0)
    {
        SValue_SetReal(result, args[0].real * 10 + args[1].real);
        return;
    }
    Command_CreateInstance(g_PassObject, 9, 0);
    SValue_SetString(result, "body");
}
// pass_leave(a, b): a + b by its number form; its body (a text met) leaves
// the argument count at 5, as a call out may; pass_count(0) reads the count.
bool N_PassLeave(double* result, const double* args)
{
    *result = args[0] + args[1];
    return true;
}
void F_PassLeave(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    g_Arguments.m_Count = 5;
}
bool N_PassCount(double* result, const double*)
{
    *result = g_Arguments.m_Count;
    return true;
}
void F_PassCount(SValue* result, CInstance*, CInstance*, int32_t, SValue*)
{
    SValue_SetReal(result, g_Arguments.m_Count);
}
void F_PassRelative(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    Run_SetArgumentRelative(true);
}

// px: the instance's x as a field built-in, as the built-in x is.
bool GetPx(CInstance* self, int32_t, SValue* value)
{
    SValue_SetReal(value, self->x);
    return true;
}
bool SetPx(CInstance* self, int32_t, SValue* value)
{
    self->SetPosition(static_cast<float>(value->real), self->y);
    return true;
}

struct SPassCase
{
    const char* text;
    Lines expected;  // the log of the first pass; empty: not checked
};

class StepPassRun : public testworld::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        Compiled_SetGameCode(nullptr);
        const struct
        {
            const char* name;
            BuiltinFunctionProc proc;
            int32_t args;
        } functions[] = {{"pass_log", F_PassLog, -1},       {"pass_make", F_PassMake, 0},
                         {"pass_destroy", F_PassDestroy, 1}, {"pass_goto", F_PassGoto, 0},
                         {"pass_clear", F_PassClear, 0},     {"pass_rel", F_PassRelative, 0},
                         {"pass_requeue", F_PassRequeue, 1}, {"pass_change", F_PassChange, 1},
                         {"pass_delete", F_PassDelete, 0},   {"pass_deactivate", F_PassDeactivate, 1}};
        int32_t id;
        for (const auto& f : functions)
            if (!Code_Function_Find(f.name, &id))
                Code_Function_Add(f.name, f.proc, f.args);
        if (!Code_Function_Find("pass_number", &id))
            Code_Function_Add("pass_number", F_PassNumber, 2, N_PassNumber);
        if (!Code_Function_Find("pass_leave", &id))
            Code_Function_Add("pass_leave", F_PassLeave, 2, N_PassLeave);
        if (!Code_Function_Find("pass_count", &id))
            Code_Function_Add("pass_count", F_PassCount, 1, N_PassCount);
        if (Variable_BuiltIn_Find("px") < 0)
        {
            Variable_BuiltIn_Add("px", GetPx, SetPx);
            Variable_BuiltIn_SetField(Variable_BuiltIn_Find("px"),
                                      {BUILTIN_FIELD_FLOAT, true, static_cast<int16_t>(offsetof(CInstance, x)),
                                       static_cast<int16_t>(offsetof(CInstance, bbox_dirty))});
        }
    }

    // Two passes over four instances at x 0..3 (a fifth object's instance
    // between them in the room list); the log and each instance after.
    Lines Run(const char* text, bool onePass, Lines* firstPass)
    {
        g_PassLog.clear();
        g_RunState.newRoom = ROOM_REQUEST_NONE;
        g_RunState.argumentRelative = 0;
        g_RunState.lastInstanceId = 100000;
        g_PassObject = MakeObject();
        CEvent* e = Object_Get(g_PassObject)->EnsureEvent(ev_step, ev_step_normal);
        e->text = MEM_STRDUP(text);
        e->code = new CCode(text, false);
        EXPECT_TRUE(e->code->Compile("pass")) << text;
        g_OtherObject = MakeObject();
        ObjectLists_Build();
        std::vector<CInstance*> made;
        for (int32_t i = 0; i < 4; ++i)
            made.push_back(Command_CreateInstance(g_PassObject, static_cast<float>(i), 0));
        for (CInstance* inst : made)
            inst->bbox_dirty = false;
        Event_SetCurrent(7, 8, 9);
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            if (onePass)
                HandleStepEvents(ev_step_normal);
            else
                StepPass(ev_step_normal);
            if (pass == 0)
                *firstPass = g_PassLog;
        }
        Lines out = g_PassLog;
        out.push_back("after [" + std::to_string(Event_CurrentType()) + "," + std::to_string(Event_CurrentNumber()) +
                      "," + std::to_string(Event_CurrentObject()) + " depth " +
                      std::to_string(Event_DispatchDepth()) + " rel " +
                      std::to_string(g_RunState.argumentRelative) + "]");
        int32_t v = Code_Variable_Add("v");
        for (CInstance* inst = Instance_ActiveList()->first; inst; inst = inst->m_pNext)
        {
            SValue value = SValue_MakeReal(-1);
            if (CVariableList* list = inst->GetVariables(); list && list->Find(v))
                list->GetVar(v, -1, &value);
            out.push_back(std::to_string(inst->id) + " x " + std::to_string(inst->x) + " dirty " +
                          std::to_string(inst->bbox_dirty) + " marked " + std::to_string(bool(inst->marked)) +
                          " v " + scripttest::Show(value));
            SValue_Free(&value);
        }
        Instance_DeleteList(Instance_ActiveList());
        Run_ClearDeferredChanges();
        ObjectLists_Free();
        Object_Free();
        Object_Init();
        g_RunState.newRoom = ROOM_REQUEST_NONE;
        g_RunState.argumentRelative = 0;
        return out;
    }
};

TEST_F(StepPassRun, OneRunForAllInstancesDoesWhatOneRunEachDoes)
{
    const std::string t = " [3,0,0 depth 1 rel 0] ";
    const SPassCase cases[] = {
        {"px += 1; if (px > 2) px = 0; pass_log(px)",
         {"100001" + t + "1", "100002" + t + "2", "100003" + t + "0", "100004" + t + "0"}},
        {"if (px == 0) v = 10; else v = px; v += 1; pass_log(v)", {}},
        {"var k; k = px * 2; pass_log(k); var j; if (px == 1) j = k; else j = -1; pass_log(j)", {}},
        {"if (px == 1) exit; pass_log(px)", {"100001" + t + "0", "100003" + t + "2", "100004" + t + "3"}},
        {"with (self) px += 10; pass_log(px)", {}},
        {"pass_log(px); if (px == 0) pass_make()",
         {"100001" + t + "0", "100002" + t + "1", "100003" + t + "2", "100004" + t + "3"}},
        // Enough made behind the running one that the object's array moves.
        {"pass_log(px); if (px == 0) repeat (40) pass_make()",
         {"100001" + t + "0", "100002" + t + "1", "100003" + t + "2", "100004" + t + "3"}},
        {"pass_log(px); if (px == 0) pass_destroy(2)", {"100001" + t + "0", "100002" + t + "1", "100004" + t + "3"}},
        {"pass_log(px); if (px == 1) pass_deactivate(3)", {"100001" + t + "0", "100002" + t + "1", "100003" + t + "2"}},
        // The list changing under the run: it goes on from the instance it
        // read as next, so the one that rejoined at the end runs again unless
        // the last one had run already.
        {"pass_log(px); if (px == 1) pass_requeue(0)",
         {"100001" + t + "0", "100002" + t + "1", "100003" + t + "2", "100004" + t + "3", "100001" + t + "0"}},
        {"pass_log(px); if (px == 3) pass_requeue(0)",
         {"100001" + t + "0", "100002" + t + "1", "100003" + t + "2", "100004" + t + "3"}},
        // An instance changed ahead of the run stops it there and is passed
        // over; the run goes on after it.
        {"pass_log(px); if (px == 0) pass_change(2)", {"100001" + t + "0", "100002" + t + "1", "100004" + t + "3"}},
        {"pass_log(px); if (px == 0) { pass_change(1); pass_change(3); }", {"100001" + t + "0", "100003" + t + "2"}},
        {"pass_log(px); if (px == 1) pass_goto()", {"100001" + t + "0", "100002" + t + "1"}},
        {"pass_log(px); if (px == 1) pass_clear()", {"100001" + t + "0", "100002" + t + "1"}},
        // The object deleted under the run: its code, event and lists stay
        // until the run is over; the rest of its instances run nothing.
        {"pass_log(px); if (px == 1) pass_delete()", {"100001" + t + "0", "100002" + t + "1"}},
        {"if (px == 0) pass_delete(); pass_log(px); px += 5", {"100001" + t + "0"}},
        {"pass_log(px); pass_rel(); px = px", {}},
        {"px = px; px = px + 0.1; pass_log(px)", {}},
        // Code that calls nothing out goes from one instance to the next at
        // its end the quick way, unless a local is left to free; code that
        // stores a text goes the general way and hands on the full way.
        {"px += 1; if (px > 2) px = 0", {}},
        {"if (px == 1) exit; px += 5; v = px", {}},
        {"var k; k = px * 2; px = k + 1", {}},
        // A field's arithmetic stored to a local and the local stored back,
        // with instances made, destroyed, deactivated and changed meanwhile.
        {"var a; a = px + 1; if (px == 0) pass_make(); if (px == 1) pass_destroy(3); px = a; pass_log(px)", {}},
        {"var a; a = px + 1; if (px == 0) { pass_deactivate(2); pass_change(1); } px = a; pass_log(px, a)", {}},
        {"var a; a = px * 2; if (a > 2) a = 0; px = a", {}},
        // Locals stored before they are read stay set from one instance to
        // the next; those stored after a branch, or by element, are unset.
        {"var a, b; a = px + 1; b = a * 2; if (b > 4) a = 0; px = a", {}},
        {"var a; a = px * 3; if (px == 2) exit; px = a + 1", {}},
        {"var a, b; a = px; if (a > 1) b = 5; else b = a; px = a + b", {}},
        {"var a; a[px] = px + 1; px = a[0] + 10", {}},
        {"var a, b; a = px + 1; b = a; if (px == 1) { pass_make(); pass_destroy(3); } px = a + b; pass_log(a, b)", {}},
        {"if (px == 2) v = \"a\"; else v = px; v = v + v; px += 1", {}},
        // A built-in's number form goes on the quick way; a call that goes
        // the built-in's own way (an argument that is no plain real) hands
        // on the full way.
        {"var d; d = pass_number(px, 1); if (d < 12) px += 3; else px -= 1; pass_log(d)", {}},
        {"var d; d = pass_number(px - 1, px); if (px == 2) pass_make(); pass_log(d)", {}},
        {"var d; d = pass_number(1 - px, 2); pass_log(d); px += 1", {}},
        // The quick way takes the next instance without a look at the lists:
        // a declined form's body that makes instances (enough to move the
        // object's array) in the middle sends the rest the full way.
        {"if (px == 1) repeat (40) pass_number(-1, 0); px += 1", {}},
        {"pass_number(2 - px, px); px += 1", {}},
        // Code of number forms alone where a local's text, the first
        // argument, sends the call to the body at once: the body may leave
        // what the full hand-on restores (here the argument count).
        {"var t; v = pass_count(0); t = \"s\"; pass_leave(t, px * 2); px += 1", {}},
        // Past the first eight variables an instance's variables lie in a
        // block of their own, which the run fetches ahead from instances
        // further on; instances made, destroyed and changed meanwhile.
        {"a0 = 0; a1 = 1; a2 = 2; a3 = 3; a4 = 4; a5 = 5; a6 = 6; a7 = 7; a8 = 8; if (px == 0) repeat (20) "
         "pass_make(); v = px; v += a8; pass_log(v)",
         {}},
        {"a0 = 0; a1 = 1; a2 = 2; a3 = 3; a4 = 4; a5 = 5; a6 = 6; a7 = 7; a8 = 8; v = px; if (px == 0) repeat (20) "
         "pass_make(); if (px == 9) { pass_destroy(12); pass_change(15); } v += a7; pass_log(v, a8)",
         {}},
        // An event with nothing to run still takes each instance in turn.
        {"", {}},
        {"// nothing yet", {}},
    };
    // Through the VM, and through the tree interpreter, whose events take
    // each instance from the walk in turn (its code reads `self` as a
    // constant).
    Code_Constant_Init(false);
    for (bool throughVM : {true, false})
    {
        Code_SetExecuteThroughVM(throughVM);
        for (const SPassCase& c : cases)
        {
            g_ErrorOccurred = false;
            Lines firstOne, firstEach;
            Lines one = Run(c.text, true, &firstOne);
            Lines each = Run(c.text, false, &firstEach);
            EXPECT_EQ(one, each) << c.text << (throughVM ? "" : " (tree)");
            if (!c.expected.empty())
                EXPECT_EQ(firstOne, c.expected) << c.text << (throughVM ? "" : " (tree)");
            EXPECT_FALSE(g_ErrorOccurred) << c.text << (throughVM ? "" : " (tree)");
        }
    }
    Code_SetExecuteThroughVM(true);
    Code_Constant_Free();
}

using StepPassRunDeathTest = StepPassRun;

// A local stored by the instances before but not before this one's read
// (a branch passed it by) is unset there, as in a run of its own.
TEST_F(StepPassRunDeathTest, ALocalTheCodeMayReadUnstoredIsUnsetForEachInstance)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* text : {"var a; if (px < 2) a = px; px = a", "var a, b; a = 1; if (px < 2) b = px; px = a + b"})
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                Lines first;
                Run(text, true, &first);
            },
            ::testing::ExitedWithCode(255), "Execution Error")
            << text;
}
}  // namespace
