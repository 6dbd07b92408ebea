/*
 * Holds the one state the containers share and tears it down at a reset.
 */
#include "core/DataStructures/DS_Tables.h"

#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Common.h"

TLayerState<SDataStructureState> g_DataStructures(EStateLayer::Core, "data structures");

void SDataStructureState::Reset()
{
    DS_DestroyAllTables();
    // Must follow the table teardown, because destroyed containers can add their first blocks to
    // the spares.
    DS_FreeSpareSlots();
    precision = 1e-08;
}

// The slot stays empty until the caller fills it, so asking again before that can give the same
// index.
int32_t DS_ListNewIndex()
{
    return DS_ListTable.NewIndex();
}

int32_t DS_MapNewIndex()
{
    return DS_MapTable.NewIndex();
}

void DS_DestroyAllTables()
{
    DS_StackTable.DestroyAll();
    DS_QueueTable.DestroyAll();
    DS_PriorityTable.DestroyAll();
    DS_GridTable.DestroyAll();
    DS_ListTable.DestroyAll();
    DS_MapTable.DestroyAll();
}
