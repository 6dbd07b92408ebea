// On-screen buttons that act as keys or mouse buttons: defined by the
// options file or by built-ins, touched through the touch table.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/Value/SValue.h"

class IBuffer;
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

void IO_SaveVirtualKeys(IBuffer* buffer);
// False when the mark is wrong or the records run short.
bool IO_LoadVirtualKeys(IBuffer* buffer);
