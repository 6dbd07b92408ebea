/*
 * Gives the game's events their access to the runtime: variable slots, built-in variables and
 * functions, and the text and comparison helpers around them. Slot reads and writes pass through
 * Global and Slot, which check the number and hand out one shared spare value when it does not
 * exist. Built-ins are reached through the ids in g_Vars and g_Fns, which must be resolved from
 * their names before use. Texts returned as char* are memory-manager blocks that the caller frees,
 * or gives away through SetSlotTextOwned.
 */
#include "game/Code/Game_Code.h"

#include <cmath>
#include <cstring>

#include "builtins/Builtins.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/MathEpsilon.h"
#include "core/State/State.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/CInstance.h"

namespace ohmling
{
const char* const kMakersPage = "https://ohmling.example.org/";
const char* const kMakersMail = "ohmling@example.org";

// Indexed by EBuiltinVar, so the rows must keep the order of that enum: a swapped pair would still
// compile and read the wrong variable. The id of -1 is the value before the name is resolved.
SCompiledNameRef g_Vars[V_Count] = {
    {"x", -1},           {"y", -1},           {"mouse_x", -1},     {"mouse_y", -1},
    {"os_type", -1},     {"room_width", -1},  {"room_height", -1}, {"view_xview", -1},
    {"view_wview", -1},  {"view_wport", -1},  {"image_index", -1}, {"image_speed", -1},
    {"working_directory", -1}, {"sprite_index", -1},
};

// Indexed by EBuiltinFn under the same rule: a new function goes at the same place in the enum and
// here.
SCompiledNameRef g_Fns[FN_Count] = {
    {"show_message", -1},     {"show_question", -1},      {"get_string", -1},
    {"string", -1},           {"room_goto", -1},          {"url_open", -1},
    {"draw_sprite", -1},      {"draw_rectangle", -1},     {"draw_text", -1},
    {"ini_write_string", -1}, {"ini_read_string", -1},    {"ini_section_exists", -1},
    {"ini_section_delete", -1}, {"ini_close", -1},
    {"place_meeting", -1},    {"instance_place", -1},     {"collision_point", -1},
    {"ds_queue_create", -1},  {"ds_queue_size", -1},      {"ds_queue_dequeue", -1},
    {"ds_queue_enqueue", -1}, {"ds_list_create", -1},     {"ds_list_add", -1},
    {"ds_list_size", -1},     {"ds_list_find_value", -1}, {"file_find_first", -1},
    {"file_find_next", -1},   {"file_find_close", -1},    {"file_delete", -1},
    {"mouse_wheel_up", -1},   {"mouse_wheel_down", -1},   {"mouse_check_button", -1},
    {"mouse_check_button_pressed", -1}, {"keyboard_check_pressed", -1}, {"string_width", -1},
    {"ds_list_clear", -1},    {"file_exists", -1},
};

namespace
{
struct SGameCodeState
{
    SValue noSlot{};  // what a read of a missing slot sees and a write lands in

    void Reset() { SValue_SetReal(&noSlot, 0); }
};
TLayerState<SGameCodeState> g_GameCode(EStateLayer::Game, "ohmling code");
}  // namespace

SValue* Global(int32_t slot)
{
    SValue* globals = Compiled_GlobalSlots();
    // The upper bound is the runtime's own slot count, not G_Count, so the check follows what was
    // really allocated.
    if (globals == nullptr || slot < 0 || slot >= Compiled_GlobalSlotCount())
    {
        Compiled_Error("global variable slot %d does not exist", slot);
        // Set back to 0 on each miss, because an earlier write to a missing slot may have left a
        // value here that the next read would see.
        SValue_SetReal(&g_GameCode.noSlot, 0);
        return &g_GameCode.noSlot;
    }
    return &globals[slot];
}

SValue* Slot(CInstance* self, int32_t slot)
{
    // A null instance and one without slots take the same way out as a bad number, so callers get
    // a usable pointer in every case.
    if (self == nullptr || self->GetSlots() == nullptr || slot < 0 || slot >= self->GetSlotCount())
    {
        Compiled_Error("instance variable slot %d does not exist", slot);
        SValue_SetReal(&g_GameCode.noSlot, 0);
        return &g_GameCode.noSlot;
    }
    return &self->GetSlots()[slot];
}

double GlobalReal(int32_t slot)
{
    return SValue_AsReal(Global(slot));
}

double SlotReal(CInstance* self, int32_t slot)
{
    return SValue_AsReal(Slot(self, slot));
}

void SetGlobal(int32_t slot, double value)
{
    SValue_SetReal(Global(slot), value);
}

void SetGlobalText(int32_t slot, const char* text)
{
    SValue_SetString(Global(slot), text ? text : "");
}

void SetSlot(CInstance* self, int32_t slot, double value)
{
    SValue_SetReal(Slot(self, slot), value);
}

void SetSlotText(CInstance* self, int32_t slot, const char* text)
{
    SValue_SetString(Slot(self, slot), text ? text : "");
}

void SetSlotTextOwned(CInstance* self, int32_t slot, char* block)
{
    SValue_SetStringOwned(Slot(self, slot), block);
}

double BuiltinReal(CInstance* self, EBuiltinVar var, int32_t arrayIndex)
{
    Val v;
    Variable_GetValue(self, g_Vars[var].id, arrayIndex, &v);
    return v.Real();
}

void BuiltinText(CInstance* self, EBuiltinVar var, Val& out)
{
    // Cleared first, so a read that writes nothing leaves real 0 and not what the caller had in it
    // before.
    SValue_SetReal(&out, 0);
    Variable_GetValue(self, g_Vars[var].id, -1, &out);
}

void SetBuiltin(CInstance* self, EBuiltinVar var, double value, int32_t arrayIndex)
{
    Val v(value);
    Variable_SetValue(self, g_Vars[var].id, arrayIndex, &v);
}

void Call(EBuiltinFn fn, CInstance* self, CInstance* other, Val& result, int32_t argc, SValue** args)
{
    SValue_SetReal(&result, 0);
    Compiled_CallBuiltin(g_Fns[fn].id, self, other, &result, argc, args);
}

char* StringOf(CInstance* self, CInstance* other, const SValue* value)
{
    Val arg;
    // The built-in takes non-const arguments, so it is given a copy and not the caller's value.
    SValue_Copy(&arg, value);
    Val text;
    CallWith(FN_string, self, other, text, &arg);
    // Duplicated because text is freed when this function returns.
    return MEM_STRDUP(text.Text());
}

char* StringOfReal(CInstance* self, CInstance* other, double value)
{
    Val arg(value);
    return StringOf(self, other, &arg);
}

char* Join(std::initializer_list<const char*> parts)
{
    // Measures first, then copies into one block of the exact size: "a", null and "bc" need 3
    // characters and a terminator, 4 bytes.
    size_t length = 0;
    for (const char* p : parts)
        length += p ? std::strlen(p) : 0;
    char* joined = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    char* at = joined;
    for (const char* p : parts)
        if (p)
        {
            size_t n = std::strlen(p);
            std::memcpy(at, p, n);
            at += n;
        }
    *at = '\0';
    return joined;
}

char* Literal(const char* text)
{
    // Every "#" costs one extra byte for its backslash, so "a#b" takes 3 + 1 + 1 = 5 bytes with
    // the terminator.
    size_t hashes = 0;
    for (const char* c = text; *c; ++c)
        hashes += *c == '#';
    char* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(std::strlen(text) + hashes + 1));
    char* at = out;
    for (const char* c = text; *c; ++c)
    {
        if (*c == '#')
            *at++ = '\\';
        *at++ = *c;
    }
    *at = '\0';
    return out;
}

bool ProjectExists(CInstance* self, CInstance* other, const char* name)
{
    Val folder;
    BuiltinText(self, V_working_directory, folder);
    char* path = Join({folder.Text(), "/Obwody/", name, ".ohl"});
    Val pathValue(path), exists;
    MEM_FREE(path);
    CallWith(FN_file_exists, self, other, exists, &pathValue);
    return Truth(exists.Real());
}

bool Eq(double a, double b)
{
    // A gap below the epsilon counts as equal, while Lt and Gt need one above it, so no pair of
    // numbers passes two of the three tests.
    return std::fabs(a - b) < Math_Epsilon;
}

bool Lt(double a, double b)
{
    return a - b < -Math_Epsilon;
}

bool Gt(double a, double b)
{
    return a - b > Math_Epsilon;
}

bool TextIs(const SValue* value, const char* text)
{
    // The type is tested first: a real 0 does not match "0", nor does an unset number match "".
    return SValue_IsString(value) && std::strcmp(SValue_AsText(value), text) == 0;
}

double Snap(double value)
{
    // For 70 the division gives 2 and the result is 64.
    return Compiled_Div(value, 32) * 32;
}

double CallReal(EBuiltinFn fn, CInstance* self, CInstance* other, std::initializer_list<double> args)
{
    // Room for eight arguments; the loop below stops there and drops the rest. The second array
    // exists because Call takes pointers to the values.
    SValue values[8];
    SValue* list[8];
    int32_t n = 0;
    for (double a : args)
    {
        if (n == 8)
            break;
        values[n] = SValue_MakeReal(a);
        list[n] = &values[n];
        ++n;
    }
    Val result;
    Call(fn, self, other, result, n, list);
    // Plain SValues have no owner like Val to release them, so the n that were filled are freed
    // here, after the call has used them.
    for (int32_t i = 0; i < n; ++i)
        SValue_Free(&values[i]);
    return result.Real();
}

void DestroyAll(CInstance* self, CInstance* other, int32_t object)
{
    // The iteration moves self and other from instance to instance. Both are this function's own
    // copies, so the caller's pointers stay as they were. The end call also runs when no instance
    // was found.
    SWithIterator it{};
    if (Compiled_WithBegin(&it, &self, &other, object) > 0)
        do
            Compiled_InstanceDestroy(self);
        while (Compiled_WithNext(&it, &self));
    Compiled_WithEnd(&it, &self, &other);
}

char* ProjectPath(CInstance* self, CInstance* other)
{
    Val folder;
    BuiltinText(self, V_working_directory, folder);
    char* base = Join({folder.Text(), "/Obwody/"});
    char* path;
    // A G_plik1 of just ".ohl" means that no file is open, and the name then comes from G_nowy,
    // which lacks the extension. So "a.ohl" in G_plik1 ends the path in "/Obwody/a.ohl", while
    // ".ohl" with "b" in G_nowy ends it in "/Obwody/b.ohl".
    if (!TextIs(Global(G_plik1), ".ohl"))
    {
        char* name = StringOf(self, other, Global(G_plik1));
        path = Join({base, name});
        MEM_FREE(name);
    }
    else
    {
        char* name = StringOf(self, other, Global(G_nowy));
        path = Join({base, name, ".ohl"});
        MEM_FREE(name);
    }
    MEM_FREE(base);
    return path;
}
}  // namespace ohmling
