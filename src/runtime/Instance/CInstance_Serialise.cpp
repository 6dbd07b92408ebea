/*
 * Writes one instance to a buffer as a flat run of numbers followed by its variables, and reads
 * such a run back into an existing instance. The numbers carry no names here, so the writer and
 * the reader must list the same fields in the same order with the same types; a field added to one
 * has to be added to the other at the same place. Variables come last, either as a counted run of
 * slots or through the variable list's own routines. Both directions return false at the first
 * failure that is reported to them, leaving the work done so far in place.
 */
#include "runtime/Instance/CInstance_Serialise.h"

#include <cstdint>
#include <initializer_list>

#include "core/Buffer/IBuffer.h"
#include "core/Console/Console.h"
#include "core/Operator/IntConvert.h"
#include "core/Text/NumberText.h"
#include "core/Value/SValue.h"
#include "core/Variable/CVariableList_Serialise.h"
#include "runtime/Instance/Instance_Main.h"

namespace
{
using namespace InstanceSerial;

void Put(IBuffer* b, int type, double v)
{
    ValueSerial::WriteNumber(b, type, v);
}

// The reader's chains of tests stop on a false result from here.
bool Get(IBuffer* b, int type, double* v)
{
    return ValueSerial::ReadNumber(b, type, v);
}
}  // namespace

bool CInstance_Serialise(CInstance* inst, IBuffer* b)
{
    // The box is written below, so a stale one is recomputed first.
    inst->RefreshBoundingBox();
    // Identity, activity and object lead the run because the reader binds the instance to its
    // object before it takes the rest.
    Put(b, TYPE_S32, inst->id);
    Put(b, TYPE_S32, inst->deactivated);
    Put(b, TYPE_S32, inst->object_index);
    Put(b, TYPE_S32, inst->sprite_index);
    for (float v : {inst->image_index, inst->image_speed, inst->image_xscale, inst->image_yscale, inst->image_angle,
                    inst->image_alpha})
        Put(b, TYPE_F32, v);
    // Written unsigned, unlike the indices around it; the reader asks for the same type.
    Put(b, TYPE_U32, inst->image_blend);
    Put(b, TYPE_S32, inst->mask_index);
    Put(b, TYPE_F32, inst->depth);
    Put(b, TYPE_S32, inst->precise);
    for (float v : {inst->x, inst->y, inst->xstart, inst->ystart, inst->xprevious, inst->yprevious, inst->direction,
                    inst->speed, inst->friction, inst->gravity_direction, inst->gravity, inst->hspeed, inst->vspeed})
        Put(b, TYPE_F32, v);
    // The order is left, right, top, bottom, which differs from the order of declaration; the
    // reader's box array follows this one.
    for (int32_t v : {inst->bbox_left, inst->bbox_right, inst->bbox_top, inst->bbox_bottom})
        Put(b, TYPE_S32, v);
    for (bool v : {inst->visible, inst->solid, inst->persistent})
        Put(b, TYPE_S32, v);
    for (int32_t a : inst->alarm)
        Put(b, TYPE_S32, a);
    Put(b, TYPE_S32, inst->marked);
    Put(b, TYPE_S32, inst->path_index);
    for (float v : {inst->path_position, inst->path_positionprevious, inst->path_speed, inst->path_scale,
                    inst->path_orientation})
        Put(b, TYPE_F32, v);
    Put(b, TYPE_S32, inst->path_endaction);
    Put(b, TYPE_F32, inst->path_xstart);
    Put(b, TYPE_F32, inst->path_ystart);
    Put(b, TYPE_S32, inst->timeline_index);
    Put(b, TYPE_F32, inst->timeline_position);
    Put(b, TYPE_F32, inst->timeline_speed);
    for (bool v : {inst->timeline_running, inst->timeline_loop, inst->outside_room})
        Put(b, TYPE_S32, v);
    // Slots are written as a count and then the values, so a reader with a different number of
    // slots can still step through them.
    if (inst->slots)
    {
        Put(b, TYPE_S32, inst->slot_count);
        for (int32_t i = 0; i < inst->slot_count; ++i)
            if (!SValue_WriteToBuffer(&inst->slots[i], b))
            {
                char what[64];
                Text_Format(what, sizeof what, "slot %d of instance %d", i, inst->id);
                Variable_ReportUnsaveable(what);
                // What was already written stays in the buffer, so the caller has to discard it.
                return false;
            }
        return true;
    }
    return CVariableList_Save(inst->variables, b);
}

bool CInstance_Deserialise(CInstance* inst, IBuffer* b)
{
    double v[16];
    // Each of these three helpers reads n numbers into the fields pointed to, in array order. On a
    // failed read the fields already filled keep their new values.
    auto ints = [&](int32_t* const* out, int n) {
        for (int i = 0; i < n; ++i)
        {
            if (!Get(b, TYPE_S32, &v[0]))
                return false;
            *out[i] = Real_ToInt32(v[0]);
        }
        return true;
    };
    auto floats = [&](float* const* out, int n) {
        for (int i = 0; i < n; ++i)
        {
            if (!Get(b, TYPE_F32, &v[0]))
                return false;
            *out[i] = static_cast<float>(v[0]);
        }
        return true;
    };
    auto flags = [&](bool* const* out, int n) {
        for (int i = 0; i < n; ++i)
        {
            if (!Get(b, TYPE_S32, &v[0]))
                return false;
            *out[i] = v[0] != 0.0;
        }
        // Flags travel as whole numbers, and any value other than zero reads as true.
        return true;
    };
    int32_t objectIndex = 0, precise = 0;
    bool deactivated = false;
    {
        int32_t* id[] = {&inst->id};
        bool* d[] = {&deactivated};
        int32_t* o[] = {&objectIndex};
        if (!ints(id, 1) || !flags(d, 1) || !ints(o, 1))
            return false;
    }
    // The id comes from the buffer and was not handed out here, so it is reported as in use.
    Instance_NoteIdTaken(inst->id);
    inst->deactivated = deactivated;
    // A deactivated instance is bound to its object without joining the object's instance lists.
    // Binding comes this early so that saved values read below overwrite whatever it sets in those
    // fields.
    inst->SetObjectIndex(objectIndex, !deactivated);
    int32_t* sprite[] = {&inst->sprite_index};
    float* image[] = {&inst->image_index, &inst->image_speed, &inst->image_xscale, &inst->image_yscale,
                      &inst->image_angle, &inst->image_alpha};
    if (!ints(sprite, 1) || !floats(image, 6) || !Get(b, TYPE_U32, &v[0]))
        return false;
    inst->image_blend = Real_ToUInt32Wrap(v[0]);
    int32_t* mask[] = {&inst->mask_index};
    float* depth[] = {&inst->depth};
    int32_t* prec[] = {&precise};
    // Speed, direction and both components are all in the data, so they are stored directly; going
    // through the setters would recompute some from others halfway through the read.
    float* motion[] = {&inst->x, &inst->y, &inst->xstart, &inst->ystart, &inst->xprevious, &inst->yprevious,
                       &inst->direction, &inst->speed, &inst->friction, &inst->gravity_direction, &inst->gravity,
                       &inst->hspeed, &inst->vspeed};
    int32_t* box[] = {&inst->bbox_left, &inst->bbox_right, &inst->bbox_top, &inst->bbox_bottom};
    bool* state[] = {&inst->visible, &inst->solid, &inst->persistent};
    int32_t* alarms[INSTANCE_ALARM_COUNT];
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i)
        alarms[i] = &inst->alarm[i];
    // The field is a CMarkedFlag, which a bool pointer cannot address, so the value passes through
    // a local.
    bool markedFlag = false;
    bool* marked[] = {&markedFlag};
    int32_t* path[] = {&inst->path_index};
    float* pathf[] = {&inst->path_position, &inst->path_positionprevious, &inst->path_speed, &inst->path_scale,
                      &inst->path_orientation};
    int32_t* endAction[] = {&inst->path_endaction};
    float* pathStart[] = {&inst->path_xstart, &inst->path_ystart};
    int32_t* timeline[] = {&inst->timeline_index};
    float* timelinef[] = {&inst->timeline_position, &inst->timeline_speed};
    bool* tail[] = {&inst->timeline_running, &inst->timeline_loop, &inst->outside_room};
    // The && chain evaluates left to right, and that fixes the reading order: 51 numbers, from the
    // mask index to the outside_room flag. Reordering the tests would put values in the wrong
    // fields.
    if (!ints(mask, 1) || !floats(depth, 1) || !ints(prec, 1) || !floats(motion, 13) || !ints(box, 4) ||
        !flags(state, 3) || !ints(alarms, INSTANCE_ALARM_COUNT) || !flags(marked, 1) || !ints(path, 1) ||
        !floats(pathf, 5) || !ints(endAction, 1) || !floats(pathStart, 2) || !ints(timeline, 1) ||
        !floats(timelinef, 2) || !flags(tail, 3))
        return false;
    // Assigning through the flag's operator keeps the count of marked instances right.
    inst->marked = markedFlag;
    inst->precise = precise != 0;
    // Position, sprite and scale were set without their setters, so the box is computed again at
    // the next refresh even though one was read.
    inst->bbox_dirty = true;
    Instance_NoteMotion();
    // The storage this instance has now decides how the rest is read; the data holds no sign of
    // which form was written.
    if (!inst->slots)
        return CVariableList_Load(inst->variables, b);
    int32_t count = 0;
    if (!ValueSerial::ReadCount(b, &count))
        return false;
    // A mismatch only warns. With 3 slots and a count of 5, three are filled and two values are
    // read and dropped; with a count of 2, the third slot keeps its present value.
    if (count != inst->slot_count)
        DebugConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    for (int32_t i = 0; i < count; ++i)
    {
        // Read in place, so arrays are owned by their slot as written.
        if (i < inst->slot_count)
        {
            // Releases the old value before the read overwrites the slot.
            SValue_Free(&inst->slots[i]);
            if (!SValue_ReadFromBuffer(&inst->slots[i], b))
                return false;
            continue;
        }
        // A surplus value is still read in full, so the buffer ends up past this instance's data,
        // and it is freed whether or not the read succeeded.
        SValue value = SValue_MakeReal(0);
        bool ok = SValue_ReadFromBuffer(&value, b);
        SValue_Free(&value);
        if (!ok)
            return false;
    }
    return true;
}
