// Path built-ins: queries, setters and point operations on the path table.
// Queries of a missing path give -1; setters and point operations do nothing.
#include "builtins/Function_ResourceBodies.h"
#include "core/Error/Code_Error.h"
#include "runtime/Path/Path_Main.h"

namespace
{
// Always reads argument 0 and gives null for a missing path. F_PathAppend needs two paths and
// therefore calls Path_Data itself.
CPath* ArgPath(const SValue* args)
{
    return Path_Data(Arg_Round(args, 0));
}

// Runs the query on the path, or leaves -1 when there is none.
template <typename Query>
void PathQuery(SValue* result, const SValue* args, Query query)
{
    // Written before the lookup, so a missing path needs no branch of its own. There is no cast
    // here as in Resource_Query, which is why the integer and float queries below convert to
    // double themselves.
    Result_Real(result, -1.0);
    if (const CPath* path = ArgPath(args))
        Result_Real(result, query(path));
}

// The change is called only with a non-null path, so the lambdas below use their pointer without
// testing it.
template <typename Change>
void PathChange(const SValue* args, Change change)
{
    if (CPath* path = ArgPath(args))
        change(path);
}
}  // namespace

void F_PathExists(FUNCTION_ARGS)
{
    // Gives 0 or 1, so it can tell a missing path from a query that legitimately answers -1.
    Result_Real(result, Path_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_PathName(FUNCTION_ARGS)
{
    SValue_SetString(result, Path_Name(Arg_Round(args, 0)));
}

void F_PathGetLength(FUNCTION_ARGS)
{
    PathQuery(result, args, [](const CPath* p) { return static_cast<double>(p->GetLength()); });
}

void F_PathGetKind(FUNCTION_ARGS)
{
    PathQuery(result, args, [](const CPath* p) { return static_cast<double>(p->GetKind()); });
}

void F_PathGetClosed(FUNCTION_ARGS)
{
    PathQuery(result, args, [](const CPath* p) { return p->GetClosed() ? 1.0 : 0.0; });
}

void F_PathGetPrecision(FUNCTION_ARGS)
{
    PathQuery(result, args, [](const CPath* p) { return static_cast<double>(p->GetPrecision()); });
}

void F_PathGetNumber(FUNCTION_ARGS)
{
    PathQuery(result, args, [](const CPath* p) { return static_cast<double>(p->GetNumber()); });
}

void F_PathGetPointX(FUNCTION_ARGS)
{
    // The point number is rounded once and captured by value. It is not compared with the number
    // of points here; GetPoint receives it as given.
    int32_t n = Arg_Round(args, 1);
    PathQuery(result, args, [n](const CPath* p) { return static_cast<double>(p->GetPoint(n).x); });
}

void F_PathGetPointY(FUNCTION_ARGS)
{
    int32_t n = Arg_Round(args, 1);
    PathQuery(result, args, [n](const CPath* p) { return static_cast<double>(p->GetPoint(n).y); });
}

void F_PathGetPointSpeed(FUNCTION_ARGS)
{
    int32_t n = Arg_Round(args, 1);
    PathQuery(result, args, [n](const CPath* p) { return static_cast<double>(p->GetPoint(n).speed); });
}

void F_PathGetX(FUNCTION_ARGS)
{
    // The position stays a real number, since it may fall between points. Rounding it as for a
    // point number would lose the fraction: 0.25 would become 0.
    double t = Arg_Real(args, 1);
    PathQuery(result, args, [t](const CPath* p) { return p->XPosition(t); });
}

void F_PathGetY(FUNCTION_ARGS)
{
    double t = Arg_Real(args, 1);
    PathQuery(result, args, [t](const CPath* p) { return p->YPosition(t); });
}

void F_PathGetSpeed(FUNCTION_ARGS)
{
    double t = Arg_Real(args, 1);
    PathQuery(result, args, [t](const CPath* p) { return p->SpeedAt(t); });
}

void F_PathSetKind(FUNCTION_ARGS)
{
    // Capturing by reference is fine because PathChange runs the lambda before it returns. The
    // argument is read only if the path exists.
    PathChange(args, [&](CPath* p) { p->SetKind(Arg_Round(args, 1)); });
}

void F_PathSetClosed(FUNCTION_ARGS)
{
    PathChange(args, [&](CPath* p) { p->SetClosed(Arg_Bool(args, 1)); });
}

void F_PathSetPrecision(FUNCTION_ARGS)
{
    PathChange(args, [&](CPath* p) { p->SetPrecision(Arg_Round(args, 1)); });
}

void F_PathAdd(FUNCTION_ARGS)
{
    Result_Real(result, Path_Add());
}

void F_PathDuplicate(FUNCTION_ARGS)
{
    // The index is rounded once, so the path that is tested is the same one that is duplicated.
    int32_t index = Arg_Round(args, 0);
    if (!Path_Exists(index))
    {
        Code_Error_ShowRuntime("Trying to duplicate non-existing path.", false);
        return;
    }
    Result_Real(result, Path_Duplicate(index));
}

void F_PathAssign(FUNCTION_ARGS)
{
    // Path_Assign judges both indexes, and a false return becomes the error. Success writes no
    // result.
    if (!Path_Assign(Arg_Round(args, 0), Arg_Round(args, 1)))
        Code_Error_ShowRuntime("Error assigning a path.", false);
}

void F_PathAppend(FUNCTION_ARGS)
{
    // The target is looked up before the source, so if both are missing only the target is
    // reported.
    CPath* target = Path_Data(Arg_Round(args, 0));
    if (!target)
    {
        Code_Error_ShowRuntime("Appending to non-existing path.", false);
        return;
    }
    const CPath* source = Path_Data(Arg_Round(args, 1));
    if (!source)
    {
        Code_Error_ShowRuntime("Appending a non-existing path.", false);
        return;
    }
    // Both arguments may name the same path, in which case Append receives the target itself as
    // its source.
    target->Append(source);
}

void F_PathDelete(FUNCTION_ARGS)
{
    int32_t index = Arg_Round(args, 0);
    if (!Path_Exists(index))
    {
        Code_Error_ShowRuntime("Trying to delete non-existing path.", false);
        return;
    }
    // Reached only for an existing path, so 0 means that Path_Delete itself failed.
    Result_Real(result, Path_Delete(index) ? 1.0 : 0.0);
}

void F_PathAddPoint(FUNCTION_ARGS)
{
    // Arguments 1 to 3 are read as floats, with no point number among them, unlike the insert and
    // change built-ins.
    PathChange(args, [&](CPath* p) { p->AddPoint(Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3)); });
}

void F_PathInsertPoint(FUNCTION_ARGS)
{
    PathChange(args, [&](CPath* p) {
        // Argument 1 is the point number, which moves the three floats to arguments 2 to 4.
        // F_PathChangePoint uses the same layout, so the two must be kept in step.
        p->InsertPoint(Arg_Round(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4));
    });
}

void F_PathChangePoint(FUNCTION_ARGS)
{
    PathChange(args, [&](CPath* p) {
        p->ChangePoint(Arg_Round(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4));
    });
}

void F_PathDeletePoint(FUNCTION_ARGS)
{
    // The point number goes to DeletePoint without a range check here.
    PathChange(args, [&](CPath* p) { p->DeletePoint(Arg_Round(args, 1)); });
}

void F_PathClearPoints(FUNCTION_ARGS)
{
    // Works on the path object, not on the table, so the index stays valid and points can be added
    // again.
    PathChange(args, [](CPath* p) { p->Clear(); });
}

void F_PathReverse(FUNCTION_ARGS)
{
    PathChange(args, [](CPath* p) { p->Reverse(); });
}

void F_PathMirror(FUNCTION_ARGS)
{
    PathChange(args, [](CPath* p) { p->Mirror(); });
}

void F_PathFlip(FUNCTION_ARGS)
{
    PathChange(args, [](CPath* p) { p->Flip(); });
}

void F_PathRotate(FUNCTION_ARGS)
{
    PathChange(args, [&](CPath* p) { p->Rotate(Arg_Float(args, 1)); });
}

void F_PathRescale(FUNCTION_ARGS)
{
    // Two separate values are passed, so the two directions can be scaled differently.
    PathChange(args, [&](CPath* p) { p->Rescale(Arg_Float(args, 1), Arg_Float(args, 2)); });
}

void F_PathShift(FUNCTION_ARGS)
{
    // Like the other operations on the whole path, it changes the stored path in place. A script
    // that needs the old shape has to duplicate the path first.
    PathChange(args, [&](CPath* p) { p->Shift(Arg_Float(args, 1), Arg_Float(args, 2)); });
}
