/*
 * Decides whether a script's allocation may go ahead, working in doubles so that a huge product
 * compares as too large instead of wrapping.
 */
#include "core/Memory/Memory_Bound.h"

#include "core/Memory/MemoryManager.h"

bool Memory_TotalFits(double bytes)
{
    if (!(bytes >= 0.0))
        return false;
    return static_cast<double>(MemoryManager::BytesInUse()) + bytes <= MEMORY_TOTAL_LIMIT;
}

bool Memory_RequestFits(double items, double itemBytes)
{
    if (!(items >= 0.0) || !(itemBytes >= 0.0))
        return false;
    return items * itemBytes <= MEMORY_REQUEST_LIMIT && Memory_TotalFits(items * itemBytes);
}
