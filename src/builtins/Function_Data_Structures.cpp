// The "DS.." group: stacks, queues, lists, maps, priority queues and grids. Scripts hold handles, the slot
// indices of each kind's table; every body checks its handle and forwards to the container.
#include <cmath>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "builtins/Function_Args.h"
#include "builtins/Function_DataStructures.h"
#include "builtins/Function_Frame.h"
#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/Memory_Bound.h"
#include "core/Random/Random.h"

namespace
{
// Shared by the script bodies and their helpers, so a missing container of any kind is reported in
// the same words.
constexpr const char* kNoStructure = "Data structure with index does not exist.";

// A copy of a stored value without its nesting marks; real 0 for none.
void Result_Value(SValue* result, const SValue* v)
{
    // Null stands for "nothing there", as when F_DsMapFindValue finds no element for its key.
    // SValue_SetReal is used because result may still hold something other than a number.
    if (!v)
    {
        SValue_SetReal(result, 0);
        return;
    }
    // Both sides must be numbers for this short way. A result that holds a text has to go through
    // SValue_Assign below. Only the number is passed on, so marks on v stay behind here as well.
    if (SValue_IsReal(v) && SValue_IsReal(result))
    {
        // A number into a number: nothing to release or copy.
        Result_Real(result, v->real);
        return;
    }
    // The assignment brings over the kind together with any VALUE_FLAG_LIST or VALUE_FLAG_MAP bit,
    // and the mask then clears it. A list handle 3 stored with a mark thus reaches the script as a
    // plain 3, while the stored value keeps its mark.
    SValue_Assign(result, v);
    result->kind &= ~VALUE_FLAG_MASK;
}

// Looks up the container whose handle is argument i, reporting a miss and returning null. Callers
// must test the pointer; on null they return without writing result, so the script gets the
// caller's preset. The table keeps ownership, so the pointer must not be deleted or kept beyond
// the call.
template <typename T>
T* Checked(CDS_HandleTable<T>& table, const SValue* args, int32_t i)
{
    T* item = table.Get(Arg_Round(args, i));
    if (!item)
        Code_Error_ShowRuntime(kNoStructure, false);
    return item;
}

// Here the table's own return value decides, so a slot that was already destroyed is reported just
// like a handle that was never given out.
template <typename T>
void Destroy(CDS_HandleTable<T>& table, const SValue* args)
{
    if (!table.Destroy(Arg_Round(args, 0)))
        Code_Error_ShowRuntime(kNoStructure, false);
}

// Lists and maps: only a handle outside the table is reported.
template <typename T>
void DestroyNested(CDS_HandleTable<T>& table, const SValue* args)
{
    // The range is tested by hand and the return value of the table's Destroy is ignored. With a
    // Count of 3, handles -1 and 3 are reported, while destroying handle 1 a second time passes
    // silently. DestroyNumber repeats this rule for the number forms and must stay in step.
    int32_t h = Arg_Round(args, 0);
    if (h < 0 || h >= table.Count())
    {
        Code_Error_ShowRuntime(kNoStructure, false);
        return;
    }
    table.Destroy(h);
}

// ---- general ----

void F_DsSetPrecision(FUNCTION_ARGS)
{
    DS_SetPrecision(Arg_Real(args, 0));
}

// The second argument picks the table, because handles are slot indices per kind: handle 0 can be
// a live map and a missing list at once. This is a question and not an access, so a bad handle is
// answered with 0 and not reported.
void F_DsExists(FUNCTION_ARGS)
{
    int32_t h = Arg_Round(args, 0);
    bool valid = false;
    switch (Arg_Round(args, 1))
    {
    case 1: valid = DS_MapTable.IsValid(h); break;
    case 2: valid = DS_ListTable.IsValid(h); break;
    case 3: valid = DS_StackTable.IsValid(h); break;
    case 4: valid = DS_QueueTable.IsValid(h); break;
    case 5: valid = DS_GridTable.IsValid(h); break;
    case 6: valid = DS_PriorityTable.IsValid(h); break;
    // An unknown kind code leaves valid false and so answers 0.
    default: break;
    }
    Result_Real(result, valid ? 1 : 0);
}

// ---- stacks ----

void F_DsStackCreate(FUNCTION_ARGS)
{
    // The table receives the new object and nothing else keeps the pointer, so from here on the
    // stack can be reached and released only through the handle. The other create bodies work the
    // same way.
    Result_Real(result, DS_StackTable.Add(new CDS_Stack()));
}
void F_DsStackDestroy(FUNCTION_ARGS)
{
    Destroy(DS_StackTable, args);
}
void F_DsStackClear(FUNCTION_ARGS)
{
    if (CDS_Stack* s = Checked(DS_StackTable, args, 0))
        s->Clear();
}
void F_DsStackCopy(FUNCTION_ARGS)
{
    // The source is looked up only once the destination is found, so a call with two bad handles
    // produces one report, not two. The other copy bodies and GridGridRegion follow the same
    // pattern.
    CDS_Stack* d = Checked(DS_StackTable, args, 0);
    CDS_Stack* s = d ? Checked(DS_StackTable, args, 1) : nullptr;
    if (d && s)
        d->Assign(s);
}
void F_DsStackSize(FUNCTION_ARGS)
{
    if (CDS_Stack* s = Checked(DS_StackTable, args, 0))
        Result_Real(result, s->Size());
}
void F_DsStackEmpty(FUNCTION_ARGS)
{
    if (CDS_Stack* s = Checked(DS_StackTable, args, 0))
        Result_Real(result, s->Empty() ? 1 : 0);
}
void F_DsStackPush(FUNCTION_ARGS)
{
    // The argument is passed on as it is, number or text. The number form N_DsStackPush covers
    // numbers alone.
    if (CDS_Stack* s = Checked(DS_StackTable, args, 0))
        s->Push(&args[1]);
}
void F_DsStackPop(FUNCTION_ARGS)
{
    // Pop hands back a pointer, not a value, so the result is filled from it at once, before any
    // other call can touch the stack. A null pointer becomes 0 in Result_Value.
    if (CDS_Stack* s = Checked(DS_StackTable, args, 0))
        Result_Value(result, s->Pop());
}
void F_DsStackTop(FUNCTION_ARGS)
{
    if (CDS_Stack* s = Checked(DS_StackTable, args, 0))
        Result_Value(result, s->Top());
}

// ---- queues ----

void F_DsQueueCreate(FUNCTION_ARGS)
{
    Result_Real(result, DS_QueueTable.Add(new CDS_Queue()));
}
void F_DsQueueDestroy(FUNCTION_ARGS)
{
    Destroy(DS_QueueTable, args);
}
void F_DsQueueClear(FUNCTION_ARGS)
{
    if (CDS_Queue* q = Checked(DS_QueueTable, args, 0))
        q->Clear();
}
void F_DsQueueCopy(FUNCTION_ARGS)
{
    CDS_Queue* d = Checked(DS_QueueTable, args, 0);
    CDS_Queue* s = d ? Checked(DS_QueueTable, args, 1) : nullptr;
    if (d && s)
        d->Assign(s);
}
void F_DsQueueSize(FUNCTION_ARGS)
{
    if (CDS_Queue* q = Checked(DS_QueueTable, args, 0))
        Result_Real(result, q->Size());
}
void F_DsQueueEmpty(FUNCTION_ARGS)
{
    if (CDS_Queue* q = Checked(DS_QueueTable, args, 0))
        Result_Real(result, q->Empty() ? 1 : 0);
}
void F_DsQueueEnqueue(FUNCTION_ARGS)
{
    if (CDS_Queue* q = Checked(DS_QueueTable, args, 0))
        q->Enqueue(&args[1]);
}
void F_DsQueueDequeue(FUNCTION_ARGS)
{
    // DS_QueueDequeue at the end of the file also runs this body, so a change to its result or its
    // reporting reaches engine callers as well as scripts.
    if (CDS_Queue* q = Checked(DS_QueueTable, args, 0))
        Result_Value(result, q->Dequeue());
}
void F_DsQueueHead(FUNCTION_ARGS)
{
    if (CDS_Queue* q = Checked(DS_QueueTable, args, 0))
        Result_Value(result, q->Head());
}
void F_DsQueueTail(FUNCTION_ARGS)
{
    if (CDS_Queue* q = Checked(DS_QueueTable, args, 0))
        Result_Value(result, q->Tail());
}

// ---- lists ----

void F_DsListCreate(FUNCTION_ARGS)
{
    Result_Real(result, DS_ListTable.Add(new CDS_List()));
}
void F_DsListDestroy(FUNCTION_ARGS)
{
    DestroyNested(DS_ListTable, args);
}
void F_DsListClear(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        l->Clear();
}
void F_DsListCopy(FUNCTION_ARGS)
{
    CDS_List* d = Checked(DS_ListTable, args, 0);
    CDS_List* s = d ? Checked(DS_ListTable, args, 1) : nullptr;
    // A list copied onto itself is left alone, so Assign is never asked to fill a list from its
    // own content. Maps and priority queues have the same test.
    if (d && s && d != s)
        d->Assign(s);
}
void F_DsListSize(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        Result_Real(result, l->Size());
}
void F_DsListEmpty(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        Result_Real(result, l->Empty() ? 1 : 0);
}
void F_DsListAdd(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        l->Add(&args[1]);
}
void F_DsListInsert(FUNCTION_ARGS)
{
    // The position is rounded but not checked here; what happens for a position outside the list
    // is up to CDS_List.
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        l->Insert(Arg_Round(args, 1), &args[2]);
}
void F_DsListReplace(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        l->Replace(Arg_Round(args, 1), &args[2]);
}
void F_DsListDelete(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        l->Delete(Arg_Round(args, 1));
}
void F_DsListFindIndex(FUNCTION_ARGS)
{
    // This body truncates its handle where Checked rounds: 2.7 means list 2 here but list 3 in the
    // other list bodies. That is why the lookup and the report are written out, and
    // N_DsListFindIndex truncates too.
    CDS_List* l = DS_ListTable.Get(Arg_Trunc(args, 0));
    if (!l)
    {
        Code_Error_ShowRuntime(kNoStructure, false);
        return;
    }
    Result_Real(result, l->FindIndex(&args[1]));
}
void F_DsListFindValue(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        Result_Value(result, l->GetItem(Arg_Round(args, 1)));
}
// Marks a stored item as a nested list or map and returns that item. A bad handle is reported, but
// a position with no item returns silently with result untouched.
void MarkListItem(SValue* result, const SValue* args, uint32_t mark)
{
    CDS_List* l = Checked(DS_ListTable, args, 0);
    if (!l)
        return;
    SValue* v = l->GetItem(Arg_Round(args, 1));
    if (!v)
        return;
    // The mark is set on the value inside the list, through the pointer GetItem returned, and bits
    // already there are kept. Result_Value then strips the marks from the copy, so the script does
    // not see them.
    v->kind |= mark;
    Result_Value(result, v);
}
void F_DsListMarkAsList(FUNCTION_ARGS)
{
    MarkListItem(result, args, VALUE_FLAG_LIST);
}
void F_DsListMarkAsMap(FUNCTION_ARGS)
{
    MarkListItem(result, args, VALUE_FLAG_MAP);
}
void F_DsListSort(FUNCTION_ARGS)
{
    // The list's Sort takes its direction as 1 or 0, unlike the grid's Sort further down, which is
    // given 1 or -1.
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        l->Sort(Arg_Bool(args, 1) ? 1 : 0);
}
void F_DsListShuffle(FUNCTION_ARGS)
{
    if (CDS_List* l = Checked(DS_ListTable, args, 0))
        l->Shuffle();
}

// ---- maps ----

void F_DsMapCreate(FUNCTION_ARGS)
{
    Result_Real(result, DS_MapTable.Add(new CDS_Map()));
}
void F_DsMapDestroy(FUNCTION_ARGS)
{
    DestroyNested(DS_MapTable, args);
}
void F_DsMapClear(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        m->Clear();
}
void F_DsMapCopy(FUNCTION_ARGS)
{
    CDS_Map* d = Checked(DS_MapTable, args, 0);
    CDS_Map* s = d ? Checked(DS_MapTable, args, 1) : nullptr;
    if (d && s && d != s)
        d->Assign(s);
}
void F_DsMapSize(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Real(result, m->Size());
}
void F_DsMapEmpty(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Real(result, m->Empty() ? 1 : 0);
}
void F_DsMapAdd(FUNCTION_ARGS)
{
    // The map reports whether it took the entry, and the script gets that as 1 or 0. Key and value
    // are passed straight from the arguments, so both may be texts.
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Real(result, m->Add(&args[1], &args[2]) ? 1 : 0);
}
void F_DsMapReplace(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Real(result, m->Replace(&args[1], &args[2]) ? 1 : 0);
}

// The third argument names a nested list or map; it is stored marked.
void AddNested(SValue* result, const SValue* args, int32_t argc, bool replace, bool isMap)
{
    // The map is looked up before the nested handle is examined, so with both wrong only the
    // missing map is reported.
    CDS_Map* m = Checked(DS_MapTable, args, 0);
    if (!m)
        return;
    bool valid = false;
    double handle = 0;
    // A text or an absent argument skips the lookup and leaves valid false, so it ends in the same
    // report as a handle with no container.
    if (Arg_IsReal(args, argc, 2))
    {
        // The stored number and the checked handle are both truncated, so they name the same
        // container: 4.9 is checked as handle 4 and stored as 4.0. Storing the raw argument would
        // leave 4.9 in the map, which rounds to 5 when a script later uses it as a handle.
        handle = std::trunc(args[2].real);
        int32_t h = Arg_Trunc(args, 2);
        valid = isMap ? DS_MapTable.IsValid(h) : DS_ListTable.IsValid(h);
    }
    // Leaving before the map is touched means that a refused replace keeps the old entry.
    if (!valid)
    {
        Code_Error_ShowRuntime(isMap ? "Invalid map index for value" : "Invalid list index for value", false);
        return;
    }
    // The nested container is stored as its handle, a plain number carrying a mark in its kind.
    // The mark is what tells it apart from an ordinary 4. The local value holds no text, so it
    // needs no SValue_Free.
    SValue v = SValue_MakeReal(handle);
    v.kind |= isMap ? VALUE_FLAG_MAP : VALUE_FLAG_LIST;
    bool done = replace ? m->Replace(&args[1], &v) : m->Add(&args[1], &v);
    Result_Real(result, done ? 1 : 0);
}
void F_DsMapAddList(FUNCTION_ARGS)
{
    AddNested(result, args, argc, false, false);
}
void F_DsMapAddMap(FUNCTION_ARGS)
{
    AddNested(result, args, argc, false, true);
}
void F_DsMapReplaceList(FUNCTION_ARGS)
{
    AddNested(result, args, argc, true, false);
}
void F_DsMapReplaceMap(FUNCTION_ARGS)
{
    AddNested(result, args, argc, true, true);
}
void F_DsMapDelete(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        m->Delete(&args[1]);
}
void F_DsMapExists(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Real(result, m->Exists(&args[1]) ? 1 : 0);
}
void F_DsMapFindValue(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
    {
        // A missing key gives null and so 0, which a script cannot tell from a stored 0;
        // ds_map_exists gives the distinction.
        CDS_MapElement* e = m->FindElement(&args[1]);
        Result_Value(result, e ? &e->value : nullptr);
    }
}
// The find bodies that walk a map answer with keys, not values. No element, as at the end of a
// walk, becomes 0, which looks the same as a numeric key 0.
void Result_Key(SValue* result, const CDS_MapElement* e)
{
    Result_Value(result, e ? &e->key : nullptr);
}
void F_DsMapFindFirst(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Key(result, m->FindFirst());
}
void F_DsMapFindLast(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Key(result, m->FindLast());
}
void F_DsMapFindNext(FUNCTION_ARGS)
{
    // The walk keeps no cursor. The script passes in the key it got last, and the map works out
    // the neighbour from that key.
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Key(result, m->FindNext(&args[1]));
}
void F_DsMapFindPrevious(FUNCTION_ARGS)
{
    if (CDS_Map* m = Checked(DS_MapTable, args, 0))
        Result_Key(result, m->FindPrevious(&args[1]));
}

// ---- priority queues ----

void F_DsPriorityCreate(FUNCTION_ARGS)
{
    Result_Real(result, DS_PriorityTable.Add(new CDS_Priority()));
}
void F_DsPriorityDestroy(FUNCTION_ARGS)
{
    Destroy(DS_PriorityTable, args);
}
void F_DsPriorityClear(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        p->Clear();
}
void F_DsPriorityCopy(FUNCTION_ARGS)
{
    CDS_Priority* d = Checked(DS_PriorityTable, args, 0);
    CDS_Priority* s = d ? Checked(DS_PriorityTable, args, 1) : nullptr;
    if (d && s && d != s)
        d->Assign(s);
}
void F_DsPrioritySize(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        Result_Real(result, p->Size());
}
void F_DsPriorityEmpty(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        Result_Real(result, p->Empty() ? 1 : 0);
}
void F_DsPriorityAdd(FUNCTION_ARGS)
{
    // The value comes first and its priority second, the same order as the script arguments.
    // N_DsPriorityAdd must keep it.
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        p->Add(&args[1], &args[2]);
}
void F_DsPriorityChangePriority(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        p->ChangePriority(&args[1], &args[2]);
}
void F_DsPriorityFindPriority(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        Result_Value(result, p->FindPriority(&args[1]));
}
void F_DsPriorityDeleteValue(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        p->DeleteValue(&args[1]);
}
// Removes the entry with the lowest or highest priority and returns its value. The value travels
// through a local because DeleteMin and DeleteMax fill an SValue instead of returning a pointer as
// Pop does.
void DeleteExtreme(SValue* result, const SValue* args, bool highest)
{
    CDS_Priority* p = Checked(DS_PriorityTable, args, 0);
    if (!p)
        return;
    // Starting as real 0 gives the local a valid state and an answer of 0 if the queue leaves it
    // untouched.
    SValue out = SValue_MakeReal(0);
    if (highest)
        p->DeleteMax(&out);
    else
        p->DeleteMin(&out);
    // The copy must come before the free: out may hold a text, and Result_Value still has to read
    // it. Going through Result_Value also drops any nesting marks.
    Result_Value(result, &out);
    SValue_Free(&out);
}
void F_DsPriorityDeleteMin(FUNCTION_ARGS)
{
    DeleteExtreme(result, args, false);
}
void F_DsPriorityDeleteMax(FUNCTION_ARGS)
{
    DeleteExtreme(result, args, true);
}
void F_DsPriorityFindMin(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        Result_Value(result, p->FindMin());
}
void F_DsPriorityFindMax(FUNCTION_ARGS)
{
    if (CDS_Priority* p = Checked(DS_PriorityTable, args, 0))
        Result_Value(result, p->FindMax());
}

// ---- text forms ----

// Write gives the container's text; read replaces the content from a text
// (nothing changes for a text of another kind or a broken one).
template <typename T>
void WriteText(CDS_HandleTable<T>& table, SValue* result, const SValue* args)
{
    // The text from Write is not freed here; it is handed on to Result_StringOwned.
    if (T* c = Checked(table, args, 0))
        Result_StringOwned(result, c->Write());
}
template <typename T>
void ReadText(CDS_HandleTable<T>& table, const SValue* args, int32_t argc)
{
    if (T* c = Checked(table, args, 0))
        c->Read(Arg_Text(args, argc, 1));
}
// Kind is pasted into both names, so Stack yields F_DsStackWrite and F_DsStackRead, the names the
// function table at the end refers to. The macro is needed because the table wants plain
// functions, and the templates take the container table as a parameter.
#define DS_TEXT_FORMS(Kind, table) \
    void F_Ds##Kind##Write(FUNCTION_ARGS) \
    { \
        WriteText(table, result, args); \
    } \
    void F_Ds##Kind##Read(FUNCTION_ARGS) \
    { \
        ReadText(table, args, argc); \
    }
DS_TEXT_FORMS(Stack, DS_StackTable)
DS_TEXT_FORMS(Queue, DS_QueueTable)
DS_TEXT_FORMS(List, DS_ListTable)
DS_TEXT_FORMS(Map, DS_MapTable)
DS_TEXT_FORMS(Priority, DS_PriorityTable)
DS_TEXT_FORMS(Grid, DS_GridTable)
#undef DS_TEXT_FORMS

// ---- grids ----

// A grid the memory bound allows; reported in the built-in's name when not.
bool GridFits(const char* builtin, int32_t width, int32_t height)
{
    // The width is widened to double before multiplying. A grid of 100000 by 100000 has
    // 10000000000 cells, which would overflow a 32-bit product and could slip past the bound.
    if (Memory_RequestFits(static_cast<double>(width) * height, sizeof(SValue)))
        return true;
    // snprintf cuts the text to the buffer, so a longer built-in name would shorten the message
    // and not overrun it.
    char text[96];
    std::snprintf(text, sizeof text, "%s: grid too large", builtin);
    Code_Error_ShowRuntime(text, false);
    return false;
}
void F_DsGridCreate(FUNCTION_ARGS)
{
    // Set first so that a refused grid answers -1. A 0 would not do, since handles are slot
    // indices and 0 can be a live grid.
    Result_Real(result, -1);
    const int32_t w = Arg_Round(args, 0), h = Arg_Round(args, 1);
    // The bound is asked only when both sizes are positive: two negative sizes would multiply to a
    // positive cell count, as -2 by -3 gives 6. Other sizes go to the constructor as they are.
    if (w > 0 && h > 0 && !GridFits("ds_grid_create", w, h))
        return;
    Result_Real(result, DS_GridTable.Add(new CDS_Grid(w, h)));
}
void F_DsGridDestroy(FUNCTION_ARGS)
{
    Destroy(DS_GridTable, args);
}
void F_DsGridCopy(FUNCTION_ARGS)
{
    CDS_Grid* d = Checked(DS_GridTable, args, 0);
    CDS_Grid* s = d ? Checked(DS_GridTable, args, 1) : nullptr;
    if (d && s)
        d->Assign(s);
}
void F_DsGridResize(FUNCTION_ARGS)
{
    CDS_Grid* g = Checked(DS_GridTable, args, 0);
    if (!g)
        return;
    // Sizes of 0 or less are refused here, although ds_grid_create lets them through. Negative
    // sizes get the same message. In this case and when the bound refuses, the grid keeps its old
    // size and content.
    int32_t w = Arg_Round(args, 1), h = Arg_Round(args, 2);
    if (w <= 0 || h <= 0)
    {
        Code_Error_ShowRuntime("Error: Can not resize a grid with a dimension of 0\n", true);
        return;
    }
    if (GridFits("ds_grid_resize", w, h))
        g->Resize(w, h);
}
void F_DsGridWidth(FUNCTION_ARGS)
{
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        Result_Real(result, g->Width());
}
void F_DsGridHeight(FUNCTION_ARGS)
{
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        Result_Real(result, g->Height());
}
void F_DsGridClear(FUNCTION_ARGS)
{
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        g->Clear(&args[1]);
}
// The grid of the first argument and its handle, rounded once; reported
// when there is none.
CDS_Grid* GridOf(const SValue* args, int32_t* handle)
{
    *handle = Arg_Round(args, 0);
    // The caller's handle is filled in even when no grid is found. It is returned beside the
    // pointer because the cell calls, OperateCell and Get, take the handle as an argument too.
    CDS_Grid* g = DS_GridTable.Get(*handle);
    if (!g)
        Code_Error_ShowRuntime(kNoStructure, false);
    return g;
}
// Cell, region, disk and grid-region helpers share the signature (args, operation), which lets
// DS_GRID_COMBINE build the set, add and multiply bodies from any of them.
void GridCell(const SValue* args, int32_t operation)
{
    int32_t handle;
    if (CDS_Grid* g = GridOf(args, &handle))
        g->OperateCell(handle, operation, Arg_Round(args, 1), Arg_Round(args, 2), &args[3]);
}
void GridRegion(const SValue* args, int32_t operation)
{
    // Arguments 1 to 4 are rounded to whole cells and the value follows at 5, matching the count
    // of 6 in the function table.
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        g->OperateRegion(operation, Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4),
                         &args[5]);
}
void GridDisk(const SValue* args, int32_t operation)
{
    // The three disk arguments stay real, so fractions survive; rounding them as in GridRegion
    // would change which cells the disk covers. The value moves up to argument 4.
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        g->OperateDisk(operation, Arg_Real(args, 1), Arg_Real(args, 2), Arg_Real(args, 3), &args[4]);
}
void GridGridRegion(const SValue* args, int32_t operation)
{
    // The destination is argument 0 and the source grid argument 1. There is no value argument,
    // since the source's cells supply the values; the six whole numbers after it complete the
    // count of 8.
    CDS_Grid* d = Checked(DS_GridTable, args, 0);
    CDS_Grid* s = d ? Checked(DS_GridTable, args, 1) : nullptr;
    if (d && s)
        d->OperateGridRegion(operation, s, Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4),
                             Arg_Round(args, 5), Arg_Round(args, 6), Arg_Round(args, 7));
}
// The set, add and multiply forms of the cell, region, disk and grid-region built-ins.
#define DS_GRID_COMBINE(Shape, helper) \
    void F_DsGridSet##Shape(FUNCTION_ARGS) \
    { \
        helper(args, DS_COMBINE_SET); \
    } \
    void F_DsGridAdd##Shape(FUNCTION_ARGS) \
    { \
        helper(args, DS_COMBINE_ADD); \
    } \
    void F_DsGridMultiply##Shape(FUNCTION_ARGS) \
    { \
        helper(args, DS_COMBINE_MULTIPLY); \
    }
// An empty Shape is deliberate: it pastes to F_DsGridSet, F_DsGridAdd and F_DsGridMultiply with no
// suffix. The last use gives names such as F_DsGridSetGridRegion.
DS_GRID_COMBINE(, GridCell)
DS_GRID_COMBINE(Region, GridRegion)
DS_GRID_COMBINE(Disk, GridDisk)
DS_GRID_COMBINE(GridRegion, GridGridRegion)
#undef DS_GRID_COMBINE
void F_DsGridGet(FUNCTION_ARGS)
{
    // Result_Value is needed because a cell can hold a text or a marked value, or there may be
    // none to give.
    int32_t handle;
    if (CDS_Grid* g = GridOf(args, &handle))
        Result_Value(result, g->Get(handle, Arg_Round(args, 1), Arg_Round(args, 2)));
}
using GridRegionQuery = void (CDS_Grid::*)(SValue*, int32_t, int32_t, int32_t, int32_t);
using GridDiskQuery = void (CDS_Grid::*)(SValue*, double, double, double);
using GridRegionFind = void (CDS_Grid::*)(SValue*, int32_t, int32_t, int32_t, int32_t, const SValue*);
using GridDiskFind = void (CDS_Grid::*)(SValue*, double, double, double, const SValue*);
// Four overloads differ only in the type of member pointer they take. The compiler picks one from
// the signature of the CDS_Grid method, so region or disk and with or without a value to find need
// no flag. The method writes result itself, and on a bad handle result stays as preset.
void GridQuery(SValue* result, const SValue* args, GridRegionQuery query)
{
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        (g->*query)(result, Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4));
}
void GridQuery(SValue* result, const SValue* args, GridDiskQuery query)
{
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        (g->*query)(result, Arg_Real(args, 1), Arg_Real(args, 2), Arg_Real(args, 3));
}
void GridQuery(SValue* result, const SValue* args, GridRegionFind find)
{
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        (g->*find)(result, Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4), &args[5]);
}
void GridQuery(SValue* result, const SValue* args, GridDiskFind find)
{
    if (CDS_Grid* g = Checked(DS_GridTable, args, 0))
        (g->*find)(result, Arg_Real(args, 1), Arg_Real(args, 2), Arg_Real(args, 3), &args[4]);
}
// Name serves both as the body's suffix and as the CDS_Grid method, so the two must be spelled
// alike. A method whose signature fits none of the four pointer types fails to compile here.
#define DS_GRID_QUERY(Name) \
    void F_DsGrid##Name(FUNCTION_ARGS) \
    { \
        GridQuery(result, args, &CDS_Grid::Name); \
    }
DS_GRID_QUERY(GetSum)
DS_GRID_QUERY(GetMax)
DS_GRID_QUERY(GetMin)
DS_GRID_QUERY(GetMean)
DS_GRID_QUERY(GetDiskSum)
DS_GRID_QUERY(GetDiskMin)
DS_GRID_QUERY(GetDiskMax)
DS_GRID_QUERY(GetDiskMean)
DS_GRID_QUERY(ValueExists)
DS_GRID_QUERY(ValueX)
DS_GRID_QUERY(ValueY)
DS_GRID_QUERY(ValueDiskExists)
DS_GRID_QUERY(ValueDiskX)
DS_GRID_QUERY(ValueDiskY)
#undef DS_GRID_QUERY
void F_DsGridShuffle(FUNCTION_ARGS)
{
    CDS_Grid* g = Checked(DS_GridTable, args, 0);
    // An empty grid has no cells to swap, and leaving here keeps Random_Int from being asked for a
    // range of 0.
    if (!g || g->Width() <= 0 || g->Height() <= 0)
        return;
    // Eight swaps per cell: a 10 by 10 grid gets 800. The count is 64-bit because 20000 by 20000
    // cells need 3200000000 rounds, more than an int32_t holds.
    int64_t rounds = static_cast<int64_t>(g->Width()) * g->Height() * 8;
    for (int64_t i = 0; i < rounds; ++i)
    {
        // Four numbers are drawn per round, both x before both y. Changing the order or the count
        // changes the shuffle that a given random sequence produces, and what later users of the
        // generator receive. Both picks may hit the same cell.
        int32_t x1 = Random_Int(g->Width()), x2 = Random_Int(g->Width());
        int32_t y1 = Random_Int(g->Height()), y2 = Random_Int(g->Height());
        SValue* a = g->Cell(x1, y1);
        SValue* b = g->Cell(x2, y2);
        if (a && b)
            DS_SwapValues(a, b);
    }
}
// Nothing at all, not even a report, unless all three arguments are reals.
void F_DsGridSort(FUNCTION_ARGS)
{
    // The check on argc comes first and covers calls with the wrong number of arguments.
    if (argc != 3 || !Arg_IsReal(args, argc, 0) || !Arg_IsReal(args, argc, 1) || !Arg_IsReal(args, argc, 2))
        return;
    // Handle and second argument are truncated, not rounded as in most grid bodies, so Checked
    // cannot be used: 1.8 means grid 1 here.
    CDS_Grid* g = DS_GridTable.Get(Arg_Trunc(args, 0));
    if (!g)
    {
        Code_Error_ShowRuntime(kNoStructure, false);
        return;
    }
    // The direction is 1 for a third argument above 0.5 and -1 otherwise, so exactly 0.5 gives -1.
    g->Sort(Arg_Trunc(args, 1), Arg_Real(args, 2) > 0.5 ? 1 : -1);
}

// ---- number forms ----
// What the VM calls instead of a body when every argument is a real: the
// plain case only, giving what the body gives; anything else (no such
// container, a position outside, a text stored or met) returns false before
// anything changes, and the body runs and reports it.

// Real_RoundToInt32 in one instruction where there is one: the conversion
// rounds in the current mode, as nearbyint does, and gives INT32_MIN for NaN
// and values outside the range, as Real_ToInt32 does.
int32_t Round(double x)
{
#if defined(__SSE2__)
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4. A plain cast would truncate, and the number form could then pick another container or
    // position than the body.
    return _mm_cvtsd_si32(_mm_set_sd(x));
#else
    return Real_RoundToInt32(x);
#endif
}
// The number-form counterpart of Checked. It stays silent on a miss, because returning false makes
// the body run and report; a report here as well would show the error twice.
template <typename T>
T* Handle(CDS_HandleTable<T>& table, double handle)
{
    return table.Get(Round(handle));
}
// A stored value as the body's number result: none gives 0, a text false.
bool NumberOf(const SValue* v, double* out)
{
    // Null is a proper answer, not a failure, and matches the 0 that Result_Value gives.
    if (v == nullptr)
    {
        *out = 0;
        return true;
    }
    // A text cannot travel through a double. The output is left unwritten, and false sends the
    // call to the body, which can return it.
    if (!SValue_IsReal(v))
        return false;
    *out = v->real;
    return true;
}
// For operations with no answer of their own. A number form that returns true must have filled
// out, so it writes 0.
bool Done(double* out)
{
    *out = 0;
    return true;
}
// Needs a container with a default constructor. Grids take their sizes at construction and so have
// their own N_DsGridCreate.
template <typename T>
bool CreateNumber(CDS_HandleTable<T>& table, double* out)
{
    *out = table.Add(new T());
    return true;
}
// Destroying reports a handle with no container (stacks, queues, priority
// queues, grids), or one outside the table (lists and maps).
template <typename T>
bool DestroyNumber(CDS_HandleTable<T>& table, double handle, bool nested, double* out)
{
    // The handle is tested before anything is destroyed, since false must mean that nothing has
    // changed. For a nested kind an empty slot inside the table still counts as done, as in
    // DestroyNested; for the others it returns false, so the body reports it.
    const int32_t h = Round(handle);
    if (nested ? (h < 0 || h >= table.Count()) : table.Get(h) == nullptr)
        return false;
    table.Destroy(h);
    return Done(out);
}
template <typename T>
bool SizeNumber(CDS_HandleTable<T>& table, double handle, bool empty, double* out)
{
    T* c = Handle(table, handle);
    if (c == nullptr)
        return false;
    *out = empty ? (c->Empty() ? 1 : 0) : c->Size();
    return true;
}
// Builds the four forms these kinds share. The nested flag must agree with the body's choice
// between Destroy and DestroyNested, or the two routes would report different handles.
#define DS_NUMBER_COMMON(Kind, table, nested)              \
    bool N_Ds##Kind##Create(double* out, const double*)    \
    {                                                      \
        return CreateNumber(table, out);                   \
    }                                                      \
    bool N_Ds##Kind##Destroy(double* out, const double* a) \
    {                                                      \
        return DestroyNumber(table, a[0], nested, out);    \
    }                                                      \
    bool N_Ds##Kind##Size(double* out, const double* a)    \
    {                                                      \
        return SizeNumber(table, a[0], false, out);        \
    }                                                      \
    bool N_Ds##Kind##Empty(double* out, const double* a)   \
    {                                                      \
        return SizeNumber(table, a[0], true, out);         \
    }
// Grids are absent because they have no size or empty built-in; their create and destroy forms are
// written out below.
DS_NUMBER_COMMON(Stack, DS_StackTable, false)
DS_NUMBER_COMMON(Queue, DS_QueueTable, false)
DS_NUMBER_COMMON(List, DS_ListTable, true)
DS_NUMBER_COMMON(Map, DS_MapTable, true)
DS_NUMBER_COMMON(Priority, DS_PriorityTable, false)
#undef DS_NUMBER_COMMON

bool N_DsStackPush(double* out, const double* a)
{
    CDS_Stack* s = Handle(DS_StackTable, a[0]);
    if (s == nullptr)
        return false;
    // PushNumber takes the double directly, with no SValue built first.
    s->PushNumber(a[1]);
    return Done(out);
}
bool N_DsStackPop(double* out, const double* a)
{
    // The top is looked at first: a text is the body's to hand out.
    CDS_Stack* s = Handle(DS_StackTable, a[0]);
    if (s == nullptr || !NumberOf(s->Top(), out))
        return false;
    // The number is already in out, so the returned pointer is ignored. Popping before the test
    // would lose a text: the body would run afterwards and pop the next entry.
    s->Pop();
    return true;
}
bool N_DsStackTop(double* out, const double* a)
{
    CDS_Stack* s = Handle(DS_StackTable, a[0]);
    // False covers both a missing stack and a text on top. Nothing has been removed, so the body
    // can repeat the lookup.
    return s != nullptr && NumberOf(s->Top(), out);
}

bool N_DsQueueEnqueue(double* out, const double* a)
{
    CDS_Queue* q = Handle(DS_QueueTable, a[0]);
    if (q == nullptr)
        return false;
    q->EnqueueNumber(a[1]);
    return Done(out);
}
bool N_DsQueueDequeue(double* out, const double* a)
{
    CDS_Queue* q = Handle(DS_QueueTable, a[0]);
    // The head is read before it is removed, for the same reason as in N_DsStackPop: a text must
    // still be in the queue when the body takes over.
    if (q == nullptr || !NumberOf(q->Head(), out))
        return false;
    q->Dequeue();
    return true;
}
bool N_DsQueueHead(double* out, const double* a)
{
    CDS_Queue* q = Handle(DS_QueueTable, a[0]);
    return q != nullptr && NumberOf(q->Head(), out);
}
bool N_DsQueueTail(double* out, const double* a)
{
    CDS_Queue* q = Handle(DS_QueueTable, a[0]);
    return q != nullptr && NumberOf(q->Tail(), out);
}

bool N_DsListAdd(double* out, const double* a)
{
    CDS_List* l = Handle(DS_ListTable, a[0]);
    if (l == nullptr)
        return false;
    // The list takes an SValue pointer, so the number is wrapped in a local. It owns no text and
    // needs no freeing; the other list, map and priority forms do the same.
    const SValue v = SValue_MakeReal(a[1]);
    l->Add(&v);
    return Done(out);
}
bool N_DsListInsert(double* out, const double* a)
{
    CDS_List* l = Handle(DS_ListTable, a[0]);
    if (l == nullptr)
        return false;
    const SValue v = SValue_MakeReal(a[2]);
    // The position is rounded just as the body does it, so 1.6 inserts at position 2 by either
    // route.
    l->Insert(Round(a[1]), &v);
    return Done(out);
}
bool N_DsListReplace(double* out, const double* a)
{
    CDS_List* l = Handle(DS_ListTable, a[0]);
    if (l == nullptr)
        return false;
    const SValue v = SValue_MakeReal(a[2]);
    l->Replace(Round(a[1]), &v);
    return Done(out);
}
bool N_DsListDelete(double* out, const double* a)
{
    CDS_List* l = Handle(DS_ListTable, a[0]);
    if (l == nullptr)
        return false;
    l->Delete(Round(a[1]));
    return Done(out);
}
bool N_DsListFindIndex(double* out, const double* a)
{
    // The body takes this handle truncated.
    CDS_List* l = DS_ListTable.Get(Real_ToInt32(a[0]));
    if (l == nullptr)
        return false;
    // The search value is wrapped as a real, so this gives the body's answer for a numeric
    // argument, using the same FindIndex.
    const SValue v = SValue_MakeReal(a[1]);
    *out = l->FindIndex(&v);
    return true;
}
bool N_DsListFindValue(double* out, const double* a)
{
    CDS_List* l = Handle(DS_ListTable, a[0]);
    // When GetItem gives null, NumberOf turns it into 0 and the call succeeds, as Result_Value
    // does in the body. Only a missing list or a text item falls back.
    return l != nullptr && NumberOf(l->GetItem(Round(a[1])), out);
}

bool N_DsMapAdd(double* out, const double* a)
{
    CDS_Map* m = Handle(DS_MapTable, a[0]);
    if (m == nullptr)
        return false;
    // Key and value are both wrapped here, while the lookup forms below use ExistsReal and
    // FindReal and so build no key.
    const SValue k = SValue_MakeReal(a[1]), v = SValue_MakeReal(a[2]);
    *out = m->Add(&k, &v) ? 1 : 0;
    return true;
}
bool N_DsMapReplace(double* out, const double* a)
{
    CDS_Map* m = Handle(DS_MapTable, a[0]);
    if (m == nullptr)
        return false;
    const SValue k = SValue_MakeReal(a[1]), v = SValue_MakeReal(a[2]);
    *out = m->Replace(&k, &v) ? 1 : 0;
    return true;
}
bool N_DsMapDelete(double* out, const double* a)
{
    CDS_Map* m = Handle(DS_MapTable, a[0]);
    if (m == nullptr)
        return false;
    const SValue k = SValue_MakeReal(a[1]);
    m->Delete(&k);
    return Done(out);
}
bool N_DsMapExists(double* out, const double* a)
{
    CDS_Map* m = Handle(DS_MapTable, a[0]);
    if (m == nullptr)
        return false;
    *out = m->ExistsReal(a[1]) ? 1 : 0;
    return true;
}
bool N_DsMapFindValue(double* out, const double* a)
{
    CDS_Map* m = Handle(DS_MapTable, a[0]);
    if (m == nullptr)
        return false;
    // A key that is absent gives 0 and true. A key that holds a text gives false, and the body
    // looks it up again to return the text.
    CDS_MapElement* e = m->FindReal(a[1]);
    return NumberOf(e ? &e->value : nullptr, out);
}

bool N_DsPriorityAdd(double* out, const double* a)
{
    CDS_Priority* p = Handle(DS_PriorityTable, a[0]);
    if (p == nullptr)
        return false;
    const SValue v = SValue_MakeReal(a[1]), priority = SValue_MakeReal(a[2]);
    // As in the body, the value is passed before its priority.
    p->Add(&v, &priority);
    return Done(out);
}

bool N_DsGridCreate(double* out, const double* a)
{
    const int32_t w = Round(a[0]), h = Round(a[1]);
    // The bound is asked directly and not through GridFits, which would report. False leads to
    // F_DsGridCreate, which asks again, shows the message and answers -1.
    if (w > 0 && h > 0 && !Memory_RequestFits(static_cast<double>(w) * h, sizeof(SValue)))
        return false;
    *out = DS_GridTable.Add(new CDS_Grid(w, h));
    return true;
}
bool N_DsGridDestroy(double* out, const double* a)
{
    // Passing false for nested means that a grid already destroyed goes to the body and is
    // reported.
    return DestroyNumber(DS_GridTable, a[0], false, out);
}
bool N_DsGridWidth(double* out, const double* a)
{
    CDS_Grid* g = Handle(DS_GridTable, a[0]);
    if (g == nullptr)
        return false;
    *out = g->Width();
    return true;
}
bool N_DsGridHeight(double* out, const double* a)
{
    CDS_Grid* g = Handle(DS_GridTable, a[0]);
    if (g == nullptr)
        return false;
    *out = g->Height();
    return true;
}
// The cell of a number form's grid, x and y (a[0..2]); false for no grid
// or a place outside it.
[[gnu::always_inline]] inline bool GridCellOf(const double* a, SValue** cell)
{
    // Shared by the get, set, add and multiply forms. The cell pointer is written only on success,
    // so callers must not read it after false.
    CDS_Grid* g = Handle(DS_GridTable, a[0]);
    if (g == nullptr)
        return false;
    const int32_t x = Round(a[1]), y = Round(a[2]);
    // Inside must accept the position before At is asked for the cell. A position outside goes to
    // the body, whose OperateCell or Get deals with it.
    if (!g->Inside(x, y))
        return false;
    *cell = g->At(x, y);
    return true;
}
bool GridCellNumber(const double* a, int32_t operation, double* out)
{
    SValue* cell;
    if (!GridCellOf(a, &cell))
        return false;
    const SValue v = SValue_MakeReal(a[3]);
    // Handles cells of any kind, since the cell is passed to CombineCell unexamined; just the new
    // operand is known to be a number.
    CDS_Grid::CombineCell(operation, cell, &v);
    return Done(out);
}
// A number set over a cell that holds no number (out of line: the store
// over a number stays a leaf).
[[gnu::noinline]] void SetCellNumber(SValue* cell, double real)
{
    // Wrapping the number and going through CombineCell leaves the replacement of the old content,
    // such as a text, to the grid's own code.
    const SValue v = SValue_MakeReal(real);
    CDS_Grid::CombineCell(DS_COMBINE_SET, cell, &v);
}
bool N_DsGridSet(double* out, const double* a)
{
    SValue* cell;
    if (!GridCellOf(a, &cell))
        return false;
    // Writes the answer 0 once for both ways out; its return value is not needed here.
    Done(out);
    // A number over a number (a grid's usual store), as CombineCell sets
    // it, without the value made first.
    if (cell->kind == VALUE_REAL)
    {
        // The kind was compared whole and not through SValue_IsReal, so a number with extra bits
        // in its kind, such as a nesting mark, does not get here and goes through SetCellNumber.
        // In this branch the kind is already right and stays as it is.
        cell->pointer = nullptr;
        cell->real = a[3];
        return true;
    }
    SetCellNumber(cell, a[3]);
    return true;
}
bool N_DsGridAdd(double* out, const double* a)
{
    return GridCellNumber(a, DS_COMBINE_ADD, out);
}
bool N_DsGridMultiply(double* out, const double* a)
{
    return GridCellNumber(a, DS_COMBINE_MULTIPLY, out);
}
bool N_DsGridGet(double* out, const double* a)
{
    SValue* cell;
    // A text cell or a position outside returns false before out is written, leaving the answer to
    // F_DsGridGet.
    if (!GridCellOf(a, &cell) || !SValue_IsReal(cell))
        return false;
    *out = cell->real;
    return true;
}

// Registration order is the function id order.
const SFunctionEntry g_DsFunctions[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0, N_DsStackCreate},
    {"ds_stack_destroy", F_DsStackDestroy, 1, N_DsStackDestroy},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1, N_DsStackSize},
    {"ds_stack_empty", F_DsStackEmpty, 1, N_DsStackEmpty},
    {"ds_stack_push", F_DsStackPush, 2, N_DsStackPush},
    {"ds_stack_pop", F_DsStackPop, 1, N_DsStackPop},
    {"ds_stack_top", F_DsStackTop, 1, N_DsStackTop},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0, N_DsQueueCreate},
    {"ds_queue_destroy", F_DsQueueDestroy, 1, N_DsQueueDestroy},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1, N_DsQueueSize},
    {"ds_queue_empty", F_DsQueueEmpty, 1, N_DsQueueEmpty},
    {"ds_queue_enqueue", F_DsQueueEnqueue, 2, N_DsQueueEnqueue},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1, N_DsQueueDequeue},
    {"ds_queue_head", F_DsQueueHead, 1, N_DsQueueHead},
    {"ds_queue_tail", F_DsQueueTail, 1, N_DsQueueTail},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0, N_DsListCreate},
    {"ds_list_destroy", F_DsListDestroy, 1, N_DsListDestroy},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1, N_DsListSize},
    {"ds_list_empty", F_DsListEmpty, 1, N_DsListEmpty},
    {"ds_list_add", F_DsListAdd, 2, N_DsListAdd},
    {"ds_list_insert", F_DsListInsert, 3, N_DsListInsert},
    {"ds_list_replace", F_DsListReplace, 3, N_DsListReplace},
    {"ds_list_delete", F_DsListDelete, 2, N_DsListDelete},
    {"ds_list_find_index", F_DsListFindIndex, 2, N_DsListFindIndex},
    {"ds_list_find_value", F_DsListFindValue, 2, N_DsListFindValue},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_map_create", F_DsMapCreate, 0, N_DsMapCreate},
    {"ds_map_destroy", F_DsMapDestroy, 1, N_DsMapDestroy},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1, N_DsMapSize},
    {"ds_map_empty", F_DsMapEmpty, 1, N_DsMapEmpty},
    {"ds_map_add", F_DsMapAdd, 3, N_DsMapAdd},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3, N_DsMapReplace},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2, N_DsMapDelete},
    {"ds_map_exists", F_DsMapExists, 2, N_DsMapExists},
    {"ds_map_find_value", F_DsMapFindValue, 2, N_DsMapFindValue},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_priority_create", F_DsPriorityCreate, 0, N_DsPriorityCreate},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1, N_DsPriorityDestroy},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1, N_DsPrioritySize},
    {"ds_priority_empty", F_DsPriorityEmpty, 1, N_DsPriorityEmpty},
    {"ds_priority_add", F_DsPriorityAdd, 3, N_DsPriorityAdd},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    {"ds_grid_create", F_DsGridCreate, 2, N_DsGridCreate},
    {"ds_grid_destroy", F_DsGridDestroy, 1, N_DsGridDestroy},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1, N_DsGridWidth},
    {"ds_grid_height", F_DsGridHeight, 1, N_DsGridHeight},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4, N_DsGridSet},
    {"ds_grid_add", F_DsGridAdd, 4, N_DsGridAdd},
    {"ds_grid_multiply", F_DsGridMultiply, 4, N_DsGridMultiply},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3, N_DsGridGet},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};
}  // namespace

void InitDataStructureFunctions()
{
    // Entries with a fourth item offer the VM a number form beside the body; the rest run the body
    // in every case. Whoever adds a number form must keep its results equal to the body's, because
    // the argument types alone decide which one runs.
    Function_AddTable(g_DsFunctions);
}

// ---- helpers for other parts of the engine ----

void DS_MapAddReal(int32_t map, const char* key, double value)
{
    // The text key is a temporary made for this call and released after Add has used it. The value
    // is a number and needs no release.
    SValue k = SValue_MakeString(key);
    SValue v = SValue_MakeReal(value);
    // The pointer is used untested, so map must be the handle of a live map; a stale handle would
    // not be caught here.
    DS_MapTable.Get(map)->Add(&k, &v);
    SValue_Free(&k);
}

void DS_MapAddString(int32_t map, const char* key, const char* value)
{
    // Both key and value are texts here, so both temporaries are released, and not before Add has
    // returned.
    SValue k = SValue_MakeString(key);
    SValue v = SValue_MakeString(value);
    DS_MapTable.Get(map)->Add(&k, &v);
    SValue_Free(&k);
    SValue_Free(&v);
}

void DS_QueueDequeue(int32_t queue, SValue* out)
{
    // A negative handle returns before out is touched, so the caller sees its own earlier value
    // and not a 0.
    if (queue < 0)
        return;
    // The script body is reused by dressing the handle up as a single real argument; a double
    // holds any int32_t exactly. The caller must have initialised out, since Result_Value looks at
    // its kind before writing. A non-negative handle with no queue is reported as it would be for
    // a script.
    SValue handle = SValue_MakeReal(queue);
    F_DsQueueDequeue(out, nullptr, nullptr, 1, &handle);
}

int32_t DS_QueueSize(int32_t queue)
{
    if (queue < 0)
        return 0;
    // This goes straight to the table, so a missing queue gives 0 without the report that
    // DS_QueueDequeue and DS_QueueClear would show.
    CDS_Queue* q = DS_QueueTable.Get(queue);
    return q ? q->Size() : 0;
}

void DS_QueueClear(int32_t queue)
{
    if (queue < 0)
        return;
    SValue handle = SValue_MakeReal(queue);
    // The body's signature calls for a result even though clearing writes none. It stays a real 0,
    // so there is nothing to free afterwards.
    SValue out = SValue_MakeReal(0);
    F_DsQueueClear(&out, nullptr, nullptr, 1, &handle);
}
