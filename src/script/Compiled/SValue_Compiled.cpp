// The one value operation of compiled game code that can fail: its error is
// the compiled code's.
#include "core/Value/SValue.h"
#include "script/Compiled/Compiled.h"

void SValue_MulInt(SValue* result, const SValue* v, int32_t n)
{
    if (SValue_Kind(v) != VALUE_REAL)
    {
        Compiled_Error("invalid type for *=");
        SValue_SetReal(result, 0.0);  // reached only while the debugger evaluates
        return;
    }
    SValue_SetReal(result, v->real * n);
}
