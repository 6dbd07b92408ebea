// Joining, trimming and message-text helpers shared by many modules.
#pragma once
#include <cstddef>
#include <cstdint>

// Joins the non-empty texts into dest grown to fit (a null dest gets a new
// block) and returns it; callers replace their pointer with the result. When
// every text is null or empty the result is null and dest is left alone. A
// text may be dest itself; it contributes what it held on entry.
char* String_Concat(char* dest, const char* t1, const char* t2 = nullptr, const char* t3 = nullptr,
                    const char* t4 = nullptr, const char* t5 = nullptr, const char* t6 = nullptr,
                    const char* t7 = nullptr, const char* t8 = nullptr, const char* t9 = nullptr,
                    const char* t10 = nullptr);

// The value of a hexadecimal digit (either case), or -1.
inline int Text_HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// *holder (owning a memory-manager block or null) becomes a copy of the
// length bytes at text and a terminator. The old block is written in place
// when it holds them (through MemoryManager::Room, which ends what is kept
// of its old text), else replaced by a new one.
void String_CopyInto(char** holder, const char* text, size_t length);
// The same for a whole text; a null text releases the block.
void String_Set(char** holder, const char* text);

// "#" becomes a carriage return and "\#" a literal "#", in place. Returns the
// number of characters of the result.
int32_t VCL_HashToNewline(char* text);

// *holder (owning a memory-manager block or null) becomes a copy of text
// without leading and trailing bytes whose signed value is 32 or less.
void VCL_Trim(char** holder, const char* text);

// A top-most message box with the window caption and an OK button; returns
// the box's answer. The dialog layer installs the box; until then the text
// goes to the output console and the answer is OK (1).
int ShowMessage(const char* text);
using ShowMessageProc = int (*)(const char* text);
void ShowMessage_SetHandler(ShowMessageProc proc);
