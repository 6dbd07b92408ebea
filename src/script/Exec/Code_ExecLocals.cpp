/*
 * Frees a run's locals and clears the pointer, so a repeated call deletes nothing.
 */
#include "core/Variable/CVariableList.h"
#include "script/Exec/Code_Execute.h"

void Code_Exec_FreeLocals(SCodeExecContext* context)
{
    delete context->locals;
    context->locals = nullptr;
}
