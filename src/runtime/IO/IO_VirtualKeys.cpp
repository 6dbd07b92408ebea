/*
 * Turns touches on rectangular on-screen keys into live key and mouse-button state. The options
 * file or a save fills the key table, and IO_GetTouch hands out the touch records.
 * IO_UpdateVirtualKeys tests the new touches against the table and compares the result with the
 * previous call to tell a press from a hold or a release. Drawing and saving read the same table.
 * A record takes part in touches only while its in-use flag is set, and deleting one clears just
 * its flags, so its other fields keep old values until it is filled again.
 */
#include "runtime/IO/IO_VirtualKeys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Buffer/IBuffer.h"
#include "core/Ini/IniFile.h"
#include "core/Operator/IntConvert.h"
#include "core/Value/SValue_Serialise.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/DebugText/DebugText.h"
#include "runtime/IO/IO_State.h"
#include "script/Constant/Code_Constant.h"

namespace
{
bool StartsWith(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// An unknown name or a constant that isn't a number gives 0, which the update treats as no key.
int32_t ConstantOf(const char* name)
{
    const SValue* v = Code_Constant_Lookup(name);
    return v && SValue_IsReal(v) ? Real_ToInt32(SValue_AsReal(v)) : 0;
}

bool HasSpace(const char* s)
{
    for (; *s; ++s)
        if (std::isspace(static_cast<unsigned char>(*s)))
            return true;
    return false;
}

// VK_ names go through the constant table. MB_ names and text with white space give 0, which
// leaves the record free to act as a mouse button. Other text gives its first byte with no change
// of case: "A" and "Abc" are both 65, "a" is 97, and empty text is 0.
int32_t KeyOf(const char* text)
{
    if (StartsWith(text, "VK_"))
        return ConstantOf(text);
    if (StartsWith(text, "MB_") || HasSpace(text))
        return 0;
    return static_cast<unsigned char>(text[0]);
}

// The GUI space is the window's own size here.
void GuiSize(int32_t* w, int32_t* h)
{
    *w = g_DeviceState.windowClientWidth;
    *h = g_DeviceState.windowClientHeight;
}
}  // namespace

void IO_LoadVirtualButtons(const IniFile* ini)
{
    if (!ini)
        return;
    const int32_t count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    if (const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr))
    {
        // The name is copied into the state, so it doesn't depend on how long the options file
        // stays loaded.
        g_Input.virtualKeys.texture = texture;
        g_Input.virtualKeys.hasTexture = true;
    }
    for (int32_t n = 0; n < count; ++n)
    {
        // The slot is not claimed until its flags are set at the end of the loop body; only then
        // does the next search pass over it.
        const int32_t free = IO_FindFreeVirtualKey();
        if (free < 0)
            break;  // no record is left for this or any later button
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", n);
        SVirtualKey& k = g_Input.virtualKeys.keys[free];
        k.x = ini->ReadInt(section, "X", 0);
        k.y = ini->ReadInt(section, "Y", 0);
        k.w = ini->ReadInt(section, "W", 0);
        k.h = ini->ReadInt(section, "H", 0);
        k.u = ini->ReadInt(section, "U", 0);
        k.v = ini->ReadInt(section, "V", 0);
        // Right and bottom are exclusive: X 10 with W 20 gives 30 and covers 10 to 29. The sum is
        // unsigned because huge values from the file would overflow a signed one, which is
        // undefined.
        k.right = static_cast<int32_t>(static_cast<uint32_t>(k.x) + static_cast<uint32_t>(k.w));
        k.bottom = static_cast<int32_t>(static_cast<uint32_t>(k.y) + static_cast<uint32_t>(k.h));
        const char* key = ini->ReadString(section, "KEY", nullptr);
        k.key = key ? KeyOf(key) : 0;
        const char* button = ini->ReadString(section, "BUTTON", nullptr);
        // The button only takes effect when the key came out as 0; a record with both acts as the
        // key.
        k.button = button && StartsWith(button, "MB_") ? ConstantOf(button) : 0;
        k.index = static_cast<int16_t>(free);
        // In use but not shown: the key reacts to touches, yet is drawn only once
        // VIRTUAL_KEY_SHOWN is set too.
        k.flags = VIRTUAL_KEY_IN_USE;
    }
}

const char* IO_VirtualButtonTexture()
{
    // Points into the stored string, so it must not be kept across a new texture name or a reset
    // of the keys.
    return g_Input.virtualKeys.hasTexture ? g_Input.virtualKeys.texture.c_str() : nullptr;
}

int32_t IO_FindFreeVirtualKey()
{
    for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
        if (!(g_Input.virtualKeys.keys[i].flags & VIRTUAL_KEY_IN_USE))
            return i;
    return -1;
}

SVirtualKey* IO_GetVirtualKey(int32_t index)
{
    return index >= 0 && index < IO_VIRTUAL_KEYS ? &g_Input.virtualKeys.keys[index] : nullptr;
}

void IO_DeleteVirtualKey(int32_t index)
{
    if (SVirtualKey* k = IO_GetVirtualKey(index))
        k->flags = 0;
}

void IO_ClearVirtualKeys()
{
    for (SVirtualKey& k : g_Input.virtualKeys.keys)
        k.flags = 0;
}

void IO_InitVirtualKeys()
{
    for (STouch& t : g_Input.virtualKeys.touches)
        t = STouch{};
    for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
        g_Input.virtualKeys.keys[i].index = static_cast<int16_t>(i);
}

void IO_ResetVirtualKeys()
{
    g_Input.virtualKeys.Reset();
}

STouch* IO_GetTouch(int32_t index)
{
    return index >= 0 && index < IO_TOUCHES ? &g_Input.virtualKeys.touches[index] : nullptr;
}

// Only ever sets live flags to 1 and clears none. A key touched in two calls running and then let
// go gets pressed in the first, down in the second and released in the third.
void IO_UpdateVirtualKeys()
{
    uint8_t touched[IO_VIRTUAL_KEYS] = {};
    int32_t guiW, guiH;
    GuiSize(&guiW, &guiH);
    const int32_t winW = g_DeviceState.windowClientWidth, winH = g_DeviceState.windowClientHeight;
    for (STouch& t : g_Input.virtualKeys.touches)
    {
        if (!(t.flags & TOUCH_NEW))
            continue;
        // The product is taken in 64 bits, since two large 32-bit values could overflow. A window
        // of zero size passes the touch through unscaled instead of dividing by 0.
        const int64_t gx = winW > 0 ? static_cast<int64_t>(guiW) * t.x / winW : t.x;
        const int64_t gy = winH > 0 ? static_cast<int64_t>(guiH) * t.y / winH : t.y;
        for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
        {
            const SVirtualKey& k = g_Input.virtualKeys.keys[i];
            // The inner loop doesn't stop at a hit, so one touch works every key it lies on where
            // keys overlap.
            if ((k.flags & VIRTUAL_KEY_IN_USE) && gx >= k.x && gx < k.right && gy >= k.y && gy < k.bottom)
                touched[i] = 1;
        }
        // A touch counts for one call. A finger that stays down must be flagged new again before
        // the next one, or the key reads as released.
        t.flags &= ~TOUCH_NEW;
    }
    SInputCopy& live = g_Input.live;
    for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
    {
        const SVirtualKey& k = g_Input.virtualKeys.keys[i];
        if (!(k.flags & VIRTUAL_KEY_IN_USE))
            continue;
        const bool now = touched[i] != 0, changed = touched[i] != g_Input.virtualKeys.touchedBefore[i];
        uint8_t *down, *pressed, *released;
        // Keys 1 to 255 write the key arrays. Key 0 with button 1 to 3 writes entries 0 to 2 of
        // mouse device 0. Any other pair has no effect.
        if (k.key > 0 && k.key < IO_KEY_COUNT)
        {
            down = &live.keyDown[k.key];
            pressed = &live.keyPressed[k.key];
            released = &live.keyReleased[k.key];
        }
        else if (k.key == 0 && k.button >= 1 && k.button <= 3)
        {
            down = &live.buttonDown[0][k.button - 1];
            pressed = &live.buttonPressed[0][k.button - 1];
            released = &live.buttonReleased[0][k.button - 1];
        }
        else
            continue;
        if (now && changed)
            *pressed = 1;
        else if (now)
            *down = 1;
        else if (changed)
            *released = 1;
    }
    // Stored only after the loop, which needs the old set to see what changed.
    std::memcpy(g_Input.virtualKeys.touchedBefore, touched, sizeof touched);
}

void IO_DrawVirtualKeys()
{
    bool any = false;
    for (const SVirtualKey& k : g_Input.virtualKeys.keys)
        any = any || (k.flags & VIRTUAL_KEY_SHOWN);
    if (!any || !g_DeviceState.device)
        return;
    int32_t guiW, guiH;
    GuiSize(&guiW, &guiH);
    const float sx = guiW > 0 ? static_cast<float>(g_DeviceState.windowClientWidth) / static_cast<float>(guiW) : 1.0f;
    const float sy = guiH > 0 ? static_cast<float>(g_DeviceState.windowClientHeight) / static_cast<float>(guiH) : 1.0f;
    DebugText_BeginDraw();
    for (const SVirtualKey& k : g_Input.virtualKeys.keys)
    {
        if (!(k.flags & VIRTUAL_KEY_SHOWN))
            continue;
        const float l = static_cast<float>(k.x) * sx, t = static_cast<float>(k.y) * sy;
        const float r = static_cast<float>(k.right) * sx, b = static_cast<float>(k.bottom) * sy;
        // Two triangles of three 16-byte vertices, without a texture. When the batch has no room
        // the loop stops, but DebugText_EndDraw still runs to match the begin.
        auto* v = static_cast<SVertexPC*>(GR_Batch_Alloc(gfx9::PT_TRIANGLELIST, nullptr, 16, 6));
        if (!v)
            break;
        constexpr uint32_t kWhite = 0xFFFFFFFFu;
        v[0] = {l, t, 0.5f, kWhite};
        v[1] = {r, t, 0.5f, kWhite};
        v[2] = {r, b, 0.5f, kWhite};
        v[3] = {r, b, 0.5f, kWhite};
        v[4] = {l, b, 0.5f, kWhite};
        v[5] = {l, t, 0.5f, kWhite};
    }
    DebugText_EndDraw();
}

// Writes every slot, used or not, so a record's place in the save is its index. Field order and
// number types must match IO_LoadVirtualKeys.
void IO_SaveVirtualKeys(IBuffer* buffer)
{
    ValueSerial::WriteNumber(buffer, ValueSerial::TYPE_S32, VIRTUAL_KEYS_SAVE_MARK);
    ValueSerial::WriteNumber(buffer, ValueSerial::TYPE_S32, IO_VIRTUAL_KEYS);
    for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
    {
        const SVirtualKey& k = *IO_GetVirtualKey(i);
        ValueSerial::WriteNumber(buffer, 4, k.flags);
        ValueSerial::WriteNumber(buffer, 4, k.index);
        for (int32_t value : {k.x, k.y, k.right, k.bottom, k.w, k.h, k.u, k.v, k.key, k.button})
            ValueSerial::WriteNumber(buffer, ValueSerial::TYPE_S32, value);
    }
}

bool IO_LoadVirtualKeys(IBuffer* buffer)
{
    double number = 0;
    int32_t count = 0;
    if (!ValueSerial::ReadNumber(buffer, ValueSerial::TYPE_S32, &number) || number != VIRTUAL_KEYS_SAVE_MARK ||
        !ValueSerial::ReadCount(buffer, &count))
        return false;
    // The count comes from the save. Fewer records than the table holds leave the remaining slots
    // as they are.
    for (int32_t i = 0; i < count; ++i)
    {
        // A whole record is read before any of it is stored, so data that ends midway leaves that
        // slot alone. The slots before it have already been replaced by then.
        double f[12];
        for (int32_t j = 0; j < 12; ++j)
            if (!ValueSerial::ReadNumber(buffer, j < 2 ? 4 : ValueSerial::TYPE_S32, &f[j]))
                return false;
        SVirtualKey* k = IO_GetVirtualKey(i);
        // Reading on past the table keeps the buffer in step for whatever follows these records in
        // the save.
        if (!k)
            continue;  // beyond the table: read and dropped
        k->flags = static_cast<int16_t>(Real_ToInt32(f[0]));
        k->index = static_cast<int16_t>(Real_ToInt32(f[1]));
        int32_t* fields[] = {&k->x, &k->y, &k->right, &k->bottom, &k->w, &k->h, &k->u, &k->v, &k->key, &k->button};
        for (int32_t j = 0; j < 10; ++j)
            *fields[j] = Real_ToInt32(f[j + 2]);
    }
    return true;
}
