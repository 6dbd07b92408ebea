// The timeline built-ins: existence, names, removal and clearing moments.
// Timelines cannot be made or given moments at run time here.
#include "builtins/Function_Args.h"
#include "builtins/Function_TimelineBodies.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "runtime/Timeline/Timeline.h"

void F_TimelineExists(FUNCTION_ARGS)
{
    Result_Real(result, TimeLine_Exists(Arg_Round(args, 0)) ? 1 : 0);
}

void F_TimelineName(FUNCTION_ARGS)
{
    Result_String(result, TimeLine_Name(Arg_Round(args, 0)));
}

void F_TimelineAdd(FUNCTION_ARGS)
{
    Result_Real(result, TimeLine_Add());
}

void F_TimelineDelete(FUNCTION_ARGS)
{
    const int32_t index = Arg_Round(args, 0);
    // Tested first so that a bad index is reported and result stays untouched, which differs from
    // the 0 written when TimeLine_Delete itself answers false.
    if (!TimeLine_Exists(index))
    {
        Code_Error_ShowRuntime("Trying to delete non-existing timeline.", false);
        return;
    }
    Result_Real(result, TimeLine_Delete(index) ? 1 : 0);
}

void F_TimelineMomentClear(FUNCTION_ARGS)
{
    // An unknown timeline is passed over without a report, unlike in F_TimelineDelete. The moment
    // is read as a real and is not rounded here.
    if (CTimeLine* timeline = TimeLine_Data(Arg_Round(args, 0)))
        timeline->ClearMoment(Arg_Real(args, 1));
}

void F_TimelineMomentAdd(FUNCTION_ARGS)
{
    // Only logs: the arguments are not read and result is not written.
    DebugConsole->Output("timeline_moment_add :: deprecated function\n");
}
