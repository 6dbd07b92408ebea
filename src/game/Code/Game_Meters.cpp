// The meters: each keeps a queue of the markers that arrived on it, counts
// those still lying on it every step and derives its reading from the count;
// hovering copies the reading into the status line, and a press while the
// circuit runs shows it in a message box.
#include "builtins/Builtins.h"
#include "core/Memory/MemoryManager.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"
#include "runtime/Instance/CInstance.h"

using namespace ohmling;

namespace
{
// Turns the markers lying on a meter into a reading. The create handler saves the part and sets up
// its queue and slots; the step handler then cycles the queue, recounts the markers still touching
// the meter and recomputes the reading after each hit. The enter and leave handlers switch the
// nakierowany flag, and while it is 1 each step copies the reading to a status global. The enum
// value is carried through these functions as an index into kMeters, so enum, table and the object
// list in Meters_ForgetHovered must keep one order.
enum EMeter
{
    M_Volt,       // o_Woltomierz
    M_Volt1,      // o_Woltomierz1
    M_Amper,      // o_Amperomierz
    M_Amper1,     // o_Amperomierz1
};

// What sets one meter object apart, held as data so that the handlers can be shared. The reading
// and status fields hold slot numbers, not values: MeterStep looks them up at run time.
struct SMeterKind
{
    double frame;
    const char* savedName;
    int32_t successor;
    bool voltmeter;
    int32_t reading;  // the slot shown: napiecie or natezenie
    int32_t status;   // the status-line global: volt or amper
    const char* messageHead;
    const char* messageTail;
};

// Indexed directly by EMeter, so the rows must stay in enum order. The two rows of a pair name
// each other as successor, which makes repeated rotation swap between them.
const SMeterKind kMeters[] = {
    {0, "o_Woltomierz", O_Woltomierz1, true, I_napiecie, G_volt, "Napięcie w tym miejscu jest równe: ", " Woltów"},
    {1, "o_Woltomierz1", O_Woltomierz, true, I_napiecie, G_volt, "Napięcie w tym miejscu jest równe: ", " Woltów"},
    {0, "o_Amperomierz", O_Amperomierz1, false, I_natezenie, G_amper, "Natężenie w tym miejscu jest równe: ",
     " Amperów"},
    {1, "o_Amperomierz1", O_Amperomierz, false, I_natezenie, G_amper, "Natężenie w tym miejscu jest równe: ",
     " Amperów"},
};

// target = dividend / divisor, as "/=" on a copy of the dividend.
void DivideInto(CInstance* self, int32_t target, int32_t dividend, double divisor)
{
    const SValue* d = Slot(self, dividend);
    // A dividend that is not a real raises the error and leaves the target slot as it was.
    if (!SValue_IsReal(d))
    {
        Compiled_Error("invalid type for /=");
        return;
    }
    SetSlot(self, target, SValue_AsReal(d) / divisor);
}

// Called from MeterStep just after ladunek has been raised, so the count is at least 1 there and
// the voltmeter divisions do not meet a zero.
void Recompute(CInstance* self, EMeter meter)
{
    double ladunek = SlotReal(self, I_ladunek);
    switch (meter)
    {
    case M_Volt:
        // praca has to be written before the division, which reads it back from its slot. Four
        // markers give 4 * 0.5 = 2, then 2 / 4 = 0.5.
        SetSlot(self, I_praca, Eq(ladunek, 0) ? 0 : ladunek * 0.5);
        DivideInto(self, I_napiecie, I_praca, ladunek);
        break;
    case M_Volt1:
        // praca is not touched here, so it stays at the 10 set by MeterCreate: four markers give
        // 10 / 4 = 2.5.
        DivideInto(self, I_napiecie, I_praca, ladunek);
        break;
    case M_Amper:
    case M_Amper1:
        // With czas at the 1 set by MeterCreate, the reading equals the marker count.
        DivideInto(self, I_natezenie, I_ladunek, SlotReal(self, I_czas));
        break;
    }
}

void MeterCreate(CInstance* self, CInstance* other, EMeter meter)
{
    const SMeterKind& k = kMeters[meter];
    SetBuiltin(self, V_image_speed, 0);
    SetBuiltin(self, V_image_index, k.frame);
    Part_Save(self, other, k.savedName);
    if (k.voltmeter)
    {
        SetSlot(self, I_napiecie, 0);
        SetSlot(self, I_praca, 10);
    }
    else
    {
        SetSlot(self, I_natezenie, 0);
        SetSlot(self, I_czas, 1);
    }
    SetSlot(self, I__amperid, CallReal(FN_ds_queue_create, self, other, {}));
    SetSlot(self, I_ladunek, 0);
    SetSlot(self, I_nakierowany, 0);
}

// Kept ids go back to the tail; the bound is the queue's size at each test.
void MeterStep(CInstance* self, CInstance* other, EMeter meter)
{
    // Example with queue A, B, C where B has left: A is counted and requeued (B, C, A; iti 1), B
    // is dropped (C, A; iti 2), and 2 < 2 ends the pass with a count of 1. C is now at the head
    // and is tested first in the next step.
    const SMeterKind& k = kMeters[meter];
    SetSlot(self, I_ladunek, 0);
    SetSlot(self, I_iti, 0);
    double queue = SlotReal(self, I__amperid);
    while (Lt(SlotReal(self, I_iti), CallReal(FN_ds_queue_size, self, other, {queue})))
    {
        SetSlot(self, I__idn, CallReal(FN_ds_queue_dequeue, self, other, {queue}));
        double id = SlotReal(self, I__idn);
        // Existence is tested first, so place_meeting is not asked about a marker that is already
        // gone. An id that fails either test is not put back, which removes it from the queue for
        // good.
        if (Truth(Compiled_InstanceExists(self, other, static_cast<int32_t>(id))) &&
            Truth(CallReal(FN_place_meeting, self, other, {BuiltinReal(self, V_x), BuiltinReal(self, V_y), id})))
        {
            SetSlot(self, I_ladunek, SlotReal(self, I_ladunek) + 1);
            // Runs once per hit, so the last call sees the full count. A pass without hits does
            // not reach it, and the reading slot keeps its previous value.
            Recompute(self, meter);
            CallReal(FN_ds_queue_enqueue, self, other, {queue, id});
        }
        SetSlot(self, I_iti, SlotReal(self, I_iti) + 1);
    }
    if (meter == M_Amper && Eq(GlobalReal(G_run), 0))
        SetSlot(self, I_natezenie, 0);
    // Comes after the recount so that the status line gets this step's reading.
    if (Eq(SlotReal(self, I_nakierowany), 1))
        SetGlobal(k.status, SlotReal(self, k.reading));
}

void MeterLeave(CInstance* self, EMeter meter)
{
    // The flag must drop along with the status text; left at 1, the next MeterStep would write the
    // reading back.
    SetSlot(self, I_nakierowany, 0);
    SetGlobalText(kMeters[meter].status, "");
}

void MeterPress(CInstance* self, CInstance* other, EMeter meter)
{
    const SMeterKind& k = kMeters[meter];
    // Part_Press acts only when run is 0 and the message below needs run to be 1, so a press that
    // rotates or deletes does not also open the box.
    Part_Press(self, other, k.successor);
    // A deleted meter gets no leave event: its reading goes with it.
    if (self->marked && Eq(SlotReal(self, I_nakierowany), 1))
        MeterLeave(self, meter);
    if (!Eq(GlobalReal(G_run), 1))
        return;
    char* number = StringOf(self, other, Slot(self, k.reading));
    char* text = Join({k.messageHead, number, k.messageTail});
    Val message(text), ignored;
    // Both buffers belong to this function and are released before the box opens, which relies on
    // the Val holding its own copy of the text.
    MEM_FREE(number);
    MEM_FREE(text);
    CallWith(FN_show_message, self, other, ignored, &message);
}

void MeterEnter(CInstance* self)
{
    SetSlot(self, I_nakierowany, 1);
}

}  // namespace

namespace ohmling
{
void Meters_ForgetHovered(CInstance* self, CInstance* other)
{
    // The index m is cast to EMeter below, so this order must match the enum.
    constexpr int32_t kObjects[] = {O_Woltomierz, O_Woltomierz1, O_Amperomierz, O_Amperomierz1};
    for (int32_t m = 0; m < 4; ++m)
    {
        // Local copies, because the iteration redirects these pointers to the instances it visits;
        // the caller's self and other stay unchanged.
        CInstance* meter = self;
        CInstance* o = other;
        SWithIterator it{};
        if (Compiled_WithBegin(&it, &meter, &o, kObjects[m]) > 0)
            do
                if (Eq(SlotReal(meter, I_nakierowany), 1))
                    MeterLeave(meter, static_cast<EMeter>(m));
            while (Compiled_WithNext(&it, &meter));
        Compiled_WithEnd(&it, &meter, &o);
    }
}
}  // namespace ohmling

// Stamps out the five event handlers of one meter object. The suffixes follow GameMaker's event
// numbers: Mouse_4 is left pressed, Mouse_10 is enter and Mouse_11 is leave. The names built here
// must match the entries in Ohmling_Table.cpp.
#define OHMLING_METER(object, kind)                                          \
    void tql_Object_##object##_Create_0(CInstance* self, CInstance* other)   \
    {                                                                        \
        MeterCreate(self, other, kind);                                      \
    }                                                                        \
    void tql_Object_##object##_Step_0(CInstance* self, CInstance* other)     \
    {                                                                        \
        MeterStep(self, other, kind);                                        \
    }                                                                        \
    void tql_Object_##object##_Mouse_4(CInstance* self, CInstance* other)    \
    {                                                                        \
        MeterPress(self, other, kind);                                       \
    }                                                                        \
    void tql_Object_##object##_Mouse_10(CInstance* self, CInstance*)         \
    {                                                                        \
        MeterEnter(self);                                                    \
    }                                                                        \
    void tql_Object_##object##_Mouse_11(CInstance* self, CInstance*)         \
    {                                                                        \
        MeterLeave(self, kind);                                              \
    }

OHMLING_METER(o_Woltomierz, M_Volt)
OHMLING_METER(o_Woltomierz1, M_Volt1)
OHMLING_METER(o_Amperomierz, M_Amper)
OHMLING_METER(o_Amperomierz1, M_Amper1)
#undef OHMLING_METER
