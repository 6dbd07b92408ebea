// On-screen buttons that act as keys or mouse buttons: defined by the
// options file or by built-ins, touched through the touch table.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/Value/SValue.h"
#include "core/Value/SValue_Serialise.h"

class IniFile;

constexpr int32_t IO_VIRTUAL_KEYS = 128;
constexpr int32_t IO_TOUCHES = 128;
constexpr int16_t VIRTUAL_KEY_IN_USE = 1;
constexpr int16_t VIRTUAL_KEY_SHOWN = 2;
constexpr int32_t TOUCH_NEW = 1;

struct SVirtualKey
{
    int16_t flags;
    int16_t index;
    int32_t x, y, right, bottom, w, h, u, v;
    int32_t key;     // 0: the key acts as a mouse button
    int32_t button;
};

struct STouch
{
    int32_t flags;
    int32_t x, y;  // window coordinates
};

// Section IO_VIRTUAL_BUTTONS and IO_BUTTON_n of the options file.
void IO_LoadVirtualButtons(const IniFile* ini);
const char* IO_VirtualButtonTexture();  // null when none was named
// -1 when all are taken.
int32_t IO_FindFreeVirtualKey();
SVirtualKey* IO_GetVirtualKey(int32_t index);  // null out of range
void IO_DeleteVirtualKey(int32_t index);
void IO_ClearVirtualKeys();
// Input start-up keeps the buttons the options file gave before it.
void IO_InitVirtualKeys();
void IO_ResetVirtualKeys();  // shutdown: none in use
STouch* IO_GetTouch(int32_t index);
void IO_UpdateVirtualKeys();
void IO_DrawVirtualKeys();

// Game saves: 851, the count, then each record's fields in order.
constexpr int32_t VIRTUAL_KEYS_SAVE_MARK = 851;

template <class Buffer>
void IO_SaveVirtualKeys(Buffer* buffer)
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

// False when the mark is wrong or the records run short.
template <class Buffer>
bool IO_LoadVirtualKeys(Buffer* buffer)
{
    double number = 0;
    int32_t count = 0;
    if (!ValueSerial::ReadNumber(buffer, ValueSerial::TYPE_S32, &number) || number != VIRTUAL_KEYS_SAVE_MARK ||
        !ValueSerial::ReadCount(buffer, &count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        double f[12];
        for (int32_t j = 0; j < 12; ++j)
            if (!ValueSerial::ReadNumber(buffer, j < 2 ? 4 : ValueSerial::TYPE_S32, &f[j]))
                return false;
        SVirtualKey* k = IO_GetVirtualKey(i);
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
