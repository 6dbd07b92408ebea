#include "core/Memory/Memory_Bound.h"

bool Memory_RequestFits(double items, double itemBytes)
{
    if (!(items >= 0.0) || !(itemBytes >= 0.0))
        return false;
    return items * itemBytes <= MEMORY_REQUEST_LIMIT;
}
