// On-screen buttons from the options file: how their key and button texts
// read, the table's limit, touches turning into key and button states, and
// their place in a game save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Ini/IniFile.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "SaveBufferSupport.h"
#include "script/Constant/Code_Constant.h"

namespace
{
// The button table is global and outlives a single test, so both ends of each test shut input
// down. Tests fill the table from options text and read it back slot by slot.
class VirtualKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Code_Constant_Init(false);
        IO_SetInputFile(nullptr, false, false);
        IO_Shutdown();  // no buttons left from another test
    }
    void TearDown() override
    {
        IO_Shutdown();
        Code_Constant_Free();
    }
    // A failed ASSERT here only leaves this helper, not the calling test. `ini` ends with the
    // call, so the tests look at the table after the options are gone.
    static void Load(const std::string& text)
    {
        IniFile ini;
        ASSERT_TRUE(ini.OpenString(text.c_str()));
        IO_LoadVirtualButtons(&ini);
    }
    static std::string Button(int n, const std::string& keys)
    {
        return "[IO_BUTTON_" + std::to_string(n) + "]\n" + keys;
    }
    // Writes straight into the touch slot and marks it new. The mark has to be set again before
    // every step in which the finger is to stay down.
    static void Touch(int32_t slot, int32_t x, int32_t y)
    {
        STouch* t = IO_GetTouch(slot);
        t->x = x;
        t->y = y;
        t->flags |= TOUCH_NEW;
    }
};

TEST_F(VirtualKeys, KeyAndButtonTextsFromTheOptionsFile)
{
    // Names count only in their exact case: "VK_LEFT" gives 37, while "vk_left" gives the letter
    // 'v'. An unknown VK_ name gives 0, and so does a mouse name in KEY or "LEFT" without its
    // prefix in BUTTON.
    struct
    {
        const char* key;
        const char* button;
        int32_t wantKey, wantButton;
    } cases[] = {
        {"VK_LEFT", "", 37, 0},   {"vk_left", "", 'v', 0},     {"VK_NOSUCHKEY", "", 0, 0},
        {"Q", "", 'Q', 0},        {"q and more", "", 0, 0},    {"MB_LEFT", "MB_RIGHT", 0, 2},
        {"", "MB_MIDDLE", 0, 3},  {"X", "LEFT", 'X', 0},
    };
    std::string text = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=" + std::to_string(std::size(cases)) +
                       "\nTEXTURE=buttons.png\n";
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        text += Button(static_cast<int>(i), std::string("X=10\nY=20\nW=30\nH=40\nU=5\nV=6\n"));
        // An empty text leaves the whole line out, so these rows test a missing entry, not an
        // empty one.
        if (*cases[i].key)
            text += std::string("KEY=") + cases[i].key + "\n";
        if (*cases[i].button)
            text += std::string("BUTTON=") + cases[i].button + "\n";
    }
    Load(text);
    ASSERT_NE(IO_VirtualButtonTexture(), nullptr);
    EXPECT_STREQ(IO_VirtualButtonTexture(), "buttons.png");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const SVirtualKey* k = IO_GetVirtualKey(static_cast<int32_t>(i));
        EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE) << "in use, not shown";
        EXPECT_EQ(k->key, cases[i].wantKey);
        EXPECT_EQ(k->button, cases[i].wantButton);
        // The file gives a size and the table keeps edges: right is 10 + 30 = 40 and bottom is 20
        // + 40 = 60.
        EXPECT_EQ(k->right, 40);
        EXPECT_EQ(k->bottom, 60);
        EXPECT_EQ(k->u, 5);
        EXPECT_EQ(k->v, 6);
    }
    EXPECT_EQ(IO_FindFreeVirtualKey(), static_cast<int32_t>(std::size(cases)));
}

TEST_F(VirtualKeys, ButtonsBeyondTheTableAreSkipped)
{
    // None of the 130 buttons has a section of its own, yet they fill the table to the last slot,
    // and -1 says that no slot is free.
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=130\n");
    EXPECT_EQ(IO_FindFreeVirtualKey(), -1);
    // With the table full, the deleted slot is the only one that can be found.
    IO_DeleteVirtualKey(77);
    EXPECT_EQ(IO_FindFreeVirtualKey(), 77);
    IO_ClearVirtualKeys();
    EXPECT_EQ(IO_FindFreeVirtualKey(), 0);
}

TEST_F(VirtualKeys, ButtonsLoadedBeforeInputStartSurviveIt)
{
    // The options file is read when the game is found, before input starts.
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n" + Button(0, "KEY=Z\nW=5\nH=5\n"));
    IO_Init();
    EXPECT_EQ(IO_GetVirtualKey(0)->key, 'Z');
    EXPECT_EQ(IO_FindFreeVirtualKey(), 1);
    // A slot that no button uses still knows its own position.
    EXPECT_EQ(IO_GetVirtualKey(5)->index, 5);
}

TEST_F(VirtualKeys, TouchesPressHoldAndReleaseKeysAndButtons)
{
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n" + Button(0, "X=0\nY=0\nW=10\nH=10\nKEY=K\n") +
         Button(1, "X=20\nY=0\nW=10\nH=10\nKEY=MB_LEFT\nBUTTON=MB_LEFT\n"));
    IO_Init();
    // Each row is one step. A new touch reads as pressed but not yet down, a touch that goes on
    // reads as down only, and the first step without it reads as released. The button runs one row
    // behind the key, so the two overlap without disturbing each other.
    struct
    {
        bool touchKey, touchButton;
        bool keyPressed, keyDown, keyReleased, buttonPressed, buttonDown, buttonReleased;
    } steps[] = {
        {true, false, true, false, false, false, false, false},
        {true, true, false, true, false, true, false, false},
        {false, true, false, false, true, false, true, false},
        {false, false, false, false, false, false, false, true},
        {false, false, false, false, false, false, false, false},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        if (s.touchKey)
            Touch(0, 9, 9);
        if (s.touchButton)
            Touch(1, 20, 0);
        Touch(2, 10, 10);  // on the right and bottom edges: outside both
        IO_StartStep();
        EXPECT_EQ(IO_KeyPressed('K'), s.keyPressed);
        EXPECT_EQ(IO_KeyDown('K'), s.keyDown);
        EXPECT_EQ(IO_KeyReleased('K'), s.keyReleased);
        EXPECT_EQ(IO_MouseButtonPressed(1, 0), s.buttonPressed);
        EXPECT_EQ(IO_MouseButtonDown(1, 0), s.buttonDown);
        EXPECT_EQ(IO_MouseButtonReleased(1, 0), s.buttonReleased);
    }
}

TEST_F(VirtualKeys, SavedKeysLoadBackAndExtraRecordsAreDropped)
{
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n" + Button(0, "X=-3\nY=4\nW=5\nH=6\nKEY=VK_SPACE\n"));
    SaveTape saved;
    IO_SaveVirtualKeys(&saved.buffer);
    // The mark and count, then per key two 16-bit and ten 32-bit fields.
    constexpr int kRecord = 2 * 2 + 10 * 4;
    // Every slot is written, used or not: 8 + 128 * 44 = 5640 bytes.
    ASSERT_EQ(saved.buffer.m_Position, 8 + 128 * kRecord);
    SValue peek = SValue_MakeReal(0);
    saved.buffer.Peek(0, 6, &peek);
    EXPECT_EQ(SValue_AsReal(&peek), 851.0);
    saved.buffer.Peek(8, 4, &peek);
    EXPECT_EQ(SValue_AsReal(&peek), VIRTUAL_KEY_IN_USE) << "flags are 16-bit";
    saved.buffer.Peek(12, 6, &peek);
    EXPECT_EQ(SValue_AsReal(&peek), -3.0) << "x follows the 16-bit index";

    // Two more records than the table holds: read and dropped.
    SValue count = SValue_MakeReal(130), one = SValue_MakeReal(1), tail = SValue_MakeReal(999);
    // Raises the stored count at offset 4 from 128 to 130, to match the two records appended next.
    saved.buffer.Poke(4, 6, &count);
    for (int extra = 0; extra < 2; ++extra)
        for (int j = 0; j < 12; ++j)
            saved.buffer.Write(j < 2 ? 4 : 6, &one);
    saved.buffer.Write(6, &tail);  // whatever follows stays unread
    // Empties the table, so what is read after the load can only come from the save.
    IO_Shutdown();
    EXPECT_EQ(IO_GetVirtualKey(0)->flags, 0);
    std::unique_ptr<Buffer_Standard> back = saved.Written();
    ASSERT_TRUE(IO_LoadVirtualKeys(back.get()));
    // Stopping 4 bytes before the end shows that both extra records were read in full and the
    // 32-bit tail was left alone. Stopping earlier would shift whatever is read next.
    EXPECT_EQ(back->m_Position, back->m_Size - 4);
    const SVirtualKey* k = IO_GetVirtualKey(0);
    EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE);
    EXPECT_EQ(k->x, -3);
    // The edges come back as well: -3 + 5 = 2.
    EXPECT_EQ(k->right, 2);
    EXPECT_EQ(k->key, 32);

    SaveTape wrong;
    // One off the expected 851, so the load must fail on the mark alone, even with a count of 0.
    SValue mark = SValue_MakeReal(850), none = SValue_MakeReal(0);
    wrong.buffer.Write(6, &mark);
    wrong.buffer.Write(6, &none);
    EXPECT_FALSE(IO_LoadVirtualKeys(wrong.Written().get()));
    // A record cut short fails.
    EXPECT_FALSE(IO_LoadVirtualKeys(saved.Written(8 + kRecord + 10).get()));
}
}  // namespace
