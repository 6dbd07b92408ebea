// The per-step input state: pending window messages latched once per step,
// and a recording that replays to the same frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestSupport.h"
#include "platform/sdl/SDLInput.h"
#include "runtime/IO/IO_Main.h"

namespace
{
using testsupport::ReadFile;
using testsupport::TempDir;

// Every test drives the input state the same way: messages go in through IO_WindowMessage, and the
// queries show them only after the next IO_StartStep. A check made before that step would still
// read the old state.
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A recording test can leave its file name set when it ends. Dropping it before IO_Init
        // makes these tests start on live input, whatever ran before them.
        IO_SetInputFile(nullptr, false, false);
        IO_Init();
    }
    void TearDown() override { IO_Shutdown(); }

    // `side` is a second code reported along with `key`; 0 means the key has none. `repeat` marks
    // the auto-repeat messages a held key sends.
    static void Key(EPlatformMessage kind, int32_t key, int32_t side = 0, bool repeat = false)
    {
        SPlatformMessage m;
        m.kind = kind;
        m.key = key;
        m.sideKey = side;
        m.repeat = repeat;
        IO_WindowMessage(m);
    }
    static void Mouse(EPlatformMessage kind, int32_t button, int32_t x = 0, int32_t y = 0)
    {
        SPlatformMessage m;
        m.kind = kind;
        m.button = button;
        m.x = x;
        m.y = y;
        IO_WindowMessage(m);
    }
    static void Char(uint32_t c)
    {
        SPlatformMessage m;
        m.kind = EPlatformMessage::Char;
        m.character = c;
        IO_WindowMessage(m);
    }
};

TEST_F(InputTest, AHeldKeyIsPressedOnceDownThroughoutAndReleasedAfter)
{
    // This step comes before any message, so the key-down below falls cleanly between two steps.
    IO_StartStep();
    Key(EPlatformMessage::KeyDown, 65);
    struct
    {
        bool down, pressed, released;
    } expect[] = {{true, true, false}, {true, false, false}, {true, false, false}};
    // Each pass sends a repeat after its checks, so the second and third rows are read with a
    // fresh KeyDown pending. `pressed` must stay false there, or a held key would fire again at
    // every repeat.
    for (auto& e : expect)
    {
        IO_StartStep();
        EXPECT_EQ(IO_KeyDown(65), e.down);
        EXPECT_EQ(IO_KeyPressed(65), e.pressed);
        EXPECT_EQ(IO_KeyReleased(65), e.released);
        Key(EPlatformMessage::KeyDown, 65, 0, true);  // auto-repeat
    }
    // The last repeat is still pending when this key-up arrives, so one step takes both. It must
    // report a release and no new press.
    Key(EPlatformMessage::KeyUp, 65);
    IO_StartStep();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_FALSE(IO_KeyPressed(65));
    EXPECT_TRUE(IO_KeyReleased(65));
    // The current key falls back to 0 with the release, while the last key keeps 65 until another
    // key replaces it.
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 65);
    IO_StartStep();
    EXPECT_FALSE(IO_KeyReleased(65));
}

// The keyboard pass visits only the keys NextKeyInUse gives: it must give
// every key that is down, pressed or released, at word edges too.
TEST_F(InputTest, NextKeyInUseGivesEveryKeyWithAState)
{
    // The reference answer: it asks all three queries for every code, without using
    // IO_NextKeyInUse.
    auto expected = [] {
        std::vector<int32_t> keys;
        for (int32_t k = 0; k < IO_KEY_COUNT; ++k)
            if (IO_KeyDown(k) || IO_KeyPressed(k) || IO_KeyReleased(k))
                keys.push_back(k);
        return keys;
    };
    // Starts again at k + 1 after each hit, as a start at k would give the same key forever. The
    // walk ends because IO_NextKeyInUse returns IO_KEY_COUNT when nothing is left.
    auto given = [] {
        std::vector<int32_t> keys;
        for (int32_t k = IO_NextKeyInUse(0); k < IO_KEY_COUNT; k = IO_NextKeyInUse(k + 1))
            keys.push_back(k);
        return keys;
    };
    // The codes sit on both sides of possible word edges: 15 and 16, 63 and 64. 127 and 255 are
    // last bits of a word, where a wrong shift or mask would lose a key.
    const int32_t held[] = {8, 15, 16, 63, 64, 65, 127, 200, 255};
    IO_StartStep();
    EXPECT_TRUE(given().empty());
    for (int32_t k : held)
        Key(EPlatformMessage::KeyDown, k);
    IO_StartStep();  // pressed and down
    EXPECT_EQ(given(), expected());
    // Two empty lists would also compare equal, so this proves that the comparison above had keys
    // in it.
    EXPECT_FALSE(given().empty());
    Key(EPlatformMessage::KeyUp, 15);
    Key(EPlatformMessage::KeyUp, 255);
    IO_StartStep();  // two released, the rest down
    EXPECT_EQ(given(), expected());
    // The clear must show at once, with no step between it and the next comparison.
    IO_ClearKey(64);
    EXPECT_EQ(given(), expected());
    // A start below zero counts as 0, and a start at the end gives the end again, so callers can
    // pass k + 1 without a range check.
    EXPECT_EQ(IO_NextKeyInUse(-5), given().front());
    EXPECT_EQ(IO_NextKeyInUse(IO_KEY_COUNT), IO_KEY_COUNT);
    IO_ClearKeys();
    EXPECT_EQ(IO_NextKeyInUse(0), IO_KEY_COUNT);
}

// A tap shorter than a step (a quick click, a touchpad tap) is pressed and
// released in the next step, not held, and gone in the step after.
TEST_F(InputTest, ATapBetweenStepsIsPressedAndReleasedButNotHeld)
{
    // The function pointers let one sequence of messages and checks run for a key and for both
    // mouse buttons. `code` is a key code or a button number, depending on the row.
    struct STap
    {
        const char* name;
        EPlatformMessage down, up;
        int32_t code;
        bool (*pressed)(int32_t), (*released)(int32_t), (*held)(int32_t);
    } taps[] = {
        {"key", EPlatformMessage::KeyDown, EPlatformMessage::KeyUp, 32, IO_KeyPressed, IO_KeyReleased, IO_KeyDown},
        {"left button", EPlatformMessage::ButtonDown, EPlatformMessage::ButtonUp, 1, IO_ButtonPressed,
         IO_ButtonReleased, IO_ButtonDown},
        {"right button", EPlatformMessage::ButtonDown, EPlatformMessage::ButtonUp, 2, IO_ButtonPressed,
         IO_ButtonReleased, IO_ButtonDown},
    };
    for (const STap& t : taps)
    {
        SCOPED_TRACE(t.name);
        // Picks the helper by message kind, as a key travels in the `key` field and a button in
        // `button`.
        auto send = [&](EPlatformMessage kind) {
            if (kind == EPlatformMessage::KeyDown || kind == EPlatformMessage::KeyUp)
                Key(kind, t.code);
            else
                Mouse(kind, t.code);
        };
        IO_StartStep();
        send(t.down);
        send(t.up);
        IO_StartStep();
        EXPECT_TRUE(t.pressed(t.code));
        EXPECT_TRUE(t.released(t.code));
        EXPECT_FALSE(t.held(t.code));
        IO_StartStep();
        EXPECT_FALSE(t.pressed(t.code));
        EXPECT_FALSE(t.released(t.code));
        EXPECT_FALSE(t.held(t.code));

        // Held into one step, then up and down again before the next: that
        // step sees it released, pressed anew and held.
        send(t.down);
        IO_StartStep();
        send(t.up);
        send(t.down);
        IO_StartStep();
        EXPECT_TRUE(t.pressed(t.code));
        EXPECT_TRUE(t.released(t.code));
        EXPECT_TRUE(t.held(t.code));
        // Lets go again so that the next row starts with nothing held and the checks after the
        // loop can expect 0.
        send(t.up);
        IO_StartStep();
        EXPECT_FALSE(t.pressed(t.code));
        EXPECT_FALSE(t.held(t.code));
    }
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
}

// A single message carries both codes: key 16 with side 161 sets both, and one key-up releases
// both. Code 160 is checked to show that no other side code is set along with them.
TEST_F(InputTest, ModifiersGiveTheGenericAndTheSideCode)
{
    IO_StartStep();
    Key(EPlatformMessage::KeyDown, 16, 161);
    IO_StartStep();
    EXPECT_TRUE(IO_KeyDown(16));
    EXPECT_TRUE(IO_KeyDown(161));
    EXPECT_FALSE(IO_KeyDown(160));
    Key(EPlatformMessage::KeyUp, 16, 161);
    IO_StartStep();
    EXPECT_TRUE(IO_KeyReleased(16));
    EXPECT_TRUE(IO_KeyReleased(161));
}

TEST_F(InputTest, TheKeyMapRedirectsOrDropsKeys)
{
    // Key 65 now arrives as 66 and no longer as itself. The map works on incoming messages, so it
    // is set before they are sent.
    IO_SetKeyMap(65, 66);
    IO_SetKeyMap(67, 300);
    IO_StartStep();
    Key(EPlatformMessage::KeyDown, 65);
    Key(EPlatformMessage::KeyDown, 67);
    IO_StartStep();
    EXPECT_TRUE(IO_KeyDown(66));
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_FALSE(IO_KeyDown(67));
    // Key 67 was sent later but dropped, so it must not become the last key; the mapped 66 stays.
    EXPECT_EQ(IO_GetLastKey(), 66);
    // A code with no entry of its own comes back unchanged.
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap(65), 65);
}

TEST_F(InputTest, MouseButtonsAndWheel)
{
    IO_StartStep();
    Mouse(EPlatformMessage::ButtonDown, 1);
    Mouse(EPlatformMessage::ButtonDown, 2);
    SPlatformMessage wheel;
    wheel.kind = EPlatformMessage::Wheel;
    wheel.wheel = 1;
    IO_WindowMessage(wheel);
    IO_StartStep();
    EXPECT_TRUE(IO_ButtonPressed(1));
    EXPECT_TRUE(IO_ButtonDown(2));
    // Both buttons are down, and the single current button is the one pressed last.
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_TRUE(IO_WheelUp());
    EXPECT_FALSE(IO_WheelDown());
    // Releasing the right button while the left is held leaves no button.
    Mouse(EPlatformMessage::ButtonUp, 2);
    IO_StartStep();
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    // The last button still names 2 after the current one has gone to 0.
    EXPECT_EQ(IO_GetMouseLastButton(0), 2);
    EXPECT_TRUE(IO_ButtonDown(1));
    EXPECT_FALSE(IO_ButtonPressed(1));
    EXPECT_TRUE(IO_ButtonReleased(2));
    // The wheel has no held state: a turn counts for one step and is gone in the next.
    EXPECT_FALSE(IO_WheelUp());
    IO_SetMouseButton(0, 0);  // ignored
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    // Button 1 is still held, so the false comes from the second argument: there is no device 5.
    EXPECT_FALSE(IO_MouseButtonDown(1, 5));
}

// What happens between two steps, and where the mouse is in the step that
// follows and in the step after it.
struct SPointerCase
{
    const char* what;
    std::vector<SPlatformMessage> messages;
    int32_t x, y;          // in the step that follows
    int32_t nextX, nextY;  // in the step after, with no messages between
};

// Builds a message without sending it, so that the case table can hold whole sequences.
SPlatformMessage Pointer(EPlatformMessage kind, int32_t x, int32_t y, int32_t button = 1)
{
    SPlatformMessage m;
    m.kind = kind;
    m.button = button;
    m.x = x;
    m.y = y;
    return m;
}

TEST_F(InputTest, AStepThatTakesAPressSeesTheMouseWhereThePressWasMade)
{
    using K = EPlatformMessage;
    // Take "press, move, release": the press is at (10, 20) and the mouse ends at (300, 400). The
    // next step must read (10, 20), so a click hits what was under it, and the step after catches
    // up to (300, 400). With two presses, (1, 2) wins over (500, 400).
    const SPointerCase cases[] = {
        {"moves only", {Pointer(K::MouseMove, 5, 6), Pointer(K::MouseMove, 70, 80)}, 70, 80, 70, 80},
        {"press, move, release",
         {Pointer(K::MouseMove, 10, 20), Pointer(K::ButtonDown, 10, 20), Pointer(K::MouseMove, 300, 400),
          Pointer(K::ButtonUp, 300, 400)},
         10, 20, 300, 400},
        {"press, move, still held", {Pointer(K::ButtonDown, 40, 50), Pointer(K::MouseMove, 90, 100)}, 40, 50, 90, 100},
        {"a press with no move before it", {Pointer(K::ButtonDown, 33, 44), Pointer(K::ButtonUp, 33, 44)}, 33, 44, 33,
         44},
        {"two presses: the first is taken",
         {Pointer(K::ButtonDown, 1, 2), Pointer(K::ButtonUp, 1, 2), Pointer(K::ButtonDown, 500, 400, 2),
          Pointer(K::MouseMove, 600, 450)},
         1, 2, 600, 450},
    };
    for (const SPointerCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, so that its position or press cannot be read as this
        // one's.
        IO_Clear();
        IO_StartStep();
        for (const SPlatformMessage& m : c.messages)
            IO_WindowMessage(m);
        IO_StartStep();
        EXPECT_EQ(IO_MouseWindowX(), c.x);
        EXPECT_EQ(IO_MouseWindowY(), c.y);
        // Nothing was sent since the last step, so a changed position here can only be the one
        // that the press held back.
        IO_StartStep();
        EXPECT_EQ(IO_MouseWindowX(), c.nextX);
        EXPECT_EQ(IO_MouseWindowY(), c.nextY);
        // Some cases end with a button down. Both are released, since a button still held would
        // not count as a new press in the next case.
        for (int button = 1; button <= 2; ++button)
            IO_WindowMessage(Pointer(K::ButtonUp, c.nextX, c.nextY, button));
    }
}

TEST_F(InputTest, TypedTextFollowsBackspaceAndTheLengthLimit)
{
    IO_StartStep();
    Char(8);  // on an empty string
    Char(9);  // control characters are not added
    Char('h');
    Char('i');
    Char(0x105);
    IO_StartStep();
    EXPECT_STREQ(IO_GetKeyboardString(), "hi\xc4\x85");
    // The last character keeps only the low byte: 0x105 gives 0x05. The string above holds the
    // full character as the two UTF-8 bytes C4 85.
    EXPECT_EQ(IO_GetLastChar(), 0x05);
    // One backspace must remove both bytes of the last character; taking one would leave broken
    // UTF-8.
    Char(8);
    IO_StartStep();
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");

    IO_SetKeyboardString("");
    for (int i = 0; i < 1023; ++i)
        Char('a' + i % 26);
    Char('!');
    IO_StartStep();
    // The last letter of the loop is 'a' + 1022 % 26, which is 'a' + 8 = 'i', so the expected text
    // is "i!". At the limit the string starts over with the new character instead of refusing it.
    std::string expect = {static_cast<char>('a' + 1022 % 26), '!'};
    EXPECT_EQ(std::string(IO_GetKeyboardString()), expect);
}

TEST_F(InputTest, ClearEmptiesBothCopies)
{
    IO_StartStep();
    Key(EPlatformMessage::KeyDown, 65);
    Char('x');
    Mouse(EPlatformMessage::ButtonDown, 1);
    // This step takes the messages over, so the clear that follows has both the pending state and
    // the step's state to empty.
    IO_StartStep();
    IO_Clear();
    // Without this second step a clear that missed the pending copy would go unseen, as the held
    // key would come back only here.
    IO_StartStep();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_FALSE(IO_ButtonDown(1));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastKey(), 0);
}

// Feeds a fixed script of messages: step s gets its own keys and mouse.
void Inject(int step)
{
    SPlatformMessage m;
    if (step % 7 == 1)
    {
        m.kind = EPlatformMessage::KeyDown;
        m.key = 65 + step % 26;
        IO_WindowMessage(m);
    }
    // The release comes three steps after its press and uses step - 3 to name the same key: step 1
    // presses 65 + 1 = 66, and step 4 releases 65 + 1 = 66.
    if (step % 7 == 4)
    {
        m.kind = EPlatformMessage::KeyUp;
        m.key = 65 + (step - 3) % 26;
        IO_WindowMessage(m);
    }
    // Starts a fresh message so the key code does not travel along. The button messages below
    // reuse this one on purpose and so carry the mouse position.
    m = {};
    m.kind = EPlatformMessage::MouseMove;
    m.x = step * 3;
    m.y = 400 - step;
    IO_WindowMessage(m);
    if (step % 11 == 5)
    {
        m.kind = EPlatformMessage::ButtonDown;
        m.button = 1 + step % 3;
        IO_WindowMessage(m);
    }
    // Pairs with the press three steps earlier: step 5 presses button 1 + 5 % 3 = 3, and step 8
    // releases 1 + 5 % 3 = 3.
    if (step % 11 == 8)
    {
        m.kind = EPlatformMessage::ButtonUp;
        m.button = 1 + (step - 3) % 3;
        IO_WindowMessage(m);
    }
    if (step % 13 == 0)
    {
        m = {};
        m.kind = EPlatformMessage::Char;
        m.character = 'a' + step % 26;
        IO_WindowMessage(m);
    }
}

TEST(InputRecording, ARecordingReplaysToTheSameFrames)
{
    TempDir dir;
    const std::string file = dir / "input.rec";
    const int steps = 100;
    std::vector<std::vector<uint8_t>> recorded;

    // The second argument asks for recording, the third for playback. The file is named before
    // IO_Init, as in every test here.
    IO_SetInputFile(file.c_str(), true, false);
    IO_Init();
    for (int s = 0; s < steps; ++s)
    {
        Inject(s);
        if (s == 97)
        {
            SPlatformMessage m;
            m.kind = EPlatformMessage::KeyDown;
            m.key = 90;  // still held at the end
            IO_WindowMessage(m);
        }
        // The messages of step s go in before this call, so frame s holds their effect.
        IO_StartStep();
        std::vector<uint8_t> frame(IO_FRAME_SIZE);
        IO_WriteFrame(frame.data());
        recorded.push_back(frame);
    }
    IO_Shutdown();
    const std::string bytes = ReadFile(file);
    // 100 steps of 2939 bytes each. The frames lie back to back with no header, so frame 99 starts
    // at 99 * IO_FRAME_SIZE.
    ASSERT_EQ(bytes.size(), 293900u);
    EXPECT_EQ(std::memcmp(bytes.data() + 99 * IO_FRAME_SIZE, recorded[99].data(), IO_FRAME_SIZE), 0);

    // Playback wins over recording, and live input is not consulted.
    IO_SetInputFile(file.c_str(), true, true);
    IO_Init();
    for (int s = 0; s < steps; ++s)
    {
        // The script never presses key 81, so if live input leaked into the playback, the frame
        // comparison would fail.
        SPlatformMessage noise;
        noise.kind = EPlatformMessage::KeyDown;
        noise.key = 81;
        IO_WindowMessage(noise);
        IO_StartStep();
        std::vector<uint8_t> frame(IO_FRAME_SIZE);
        IO_WriteFrame(frame.data());
        ASSERT_EQ(frame, recorded[s]) << "step " << s;
    }
    IO_StartStep();  // past the end: held keys stay, nothing new
    EXPECT_TRUE(IO_KeyDown(90));
    EXPECT_FALSE(IO_KeyPressed(90));
    EXPECT_FALSE(IO_KeyDown(81));
    IO_Shutdown();
    // Recording was asked for as well, yet the playback must neither cut the file short nor add to
    // it.
    EXPECT_EQ(ReadFile(file).size(), 293900u);
}

TEST(InputRecording, AFileThatCannotBeOpenedLeavesInputLive)
{
    // Playback is asked for from a path that cannot be opened, so the messages sent below must
    // still count.
    IO_SetInputFile("/nonexistent/dir/input.rec", false, true);
    IO_Init();
    IO_StartStep();
    SPlatformMessage m;
    m.kind = EPlatformMessage::KeyDown;
    m.key = 65;
    IO_WindowMessage(m);
    IO_StartStep();
    EXPECT_TRUE(IO_KeyDown(65));
    IO_Shutdown();
    IO_SetInputFile(nullptr, false, false);
}
}  // namespace
