// The description folder of gamedata-pack: numbers out of their field's
// range, values of the wrong JSON type and files outside the folder or not
// regular are refused with the key's name, never wrapped, clamped or ignored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "GameDataWriter.h"
#include "TestSupport.h"

using namespace testsupport;

namespace
{
// Gives each test its own temporary folder with a page file, a subfolder and two links that lead
// out of it. GoogleTest builds a new fixture per test, so game starts as a default Game and
// nothing carries over between cases.
class Description : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The content is 16 bytes long, which NumbersWithinRangeAreTakenAsWritten checks; the page
        // is expected to load although it is no real image.
        WriteFile(dir / "page.png", "not really a png");
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        // Both link targets lie outside the folder while the link names lie inside, so a check of
        // the name alone would let them through.
        ASSERT_EQ(::symlink("/etc/passwd", (dir / "escape.png").c_str()), 0);
        ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.png").c_str()), 0);
    }
    // Writes the text as the folder's game.json and loads the folder. The error is cleared first,
    // so what a test finds there comes from this load; game is not reset between calls.
    bool Load(const std::string& json)
    {
        WriteFile(dir / "game.json", json);
        error.clear();
        return gamedata::LoadDescription(dir.Path(), game, error);
    }
    TempDir dir;
    gamedata::Game game;
    std::string error;
};

struct SRefusal
{
    // Becomes the last part of the test's name, so it must be unique within its suite and hold
    // only letters, digits and underscores.
    const char* label;
    const char* json;
    const char* message;  // part of the error
};

class DescriptionRefusal : public Description, public ::testing::WithParamInterface<SRefusal>
{
};

TEST_P(DescriptionRefusal, IsRefusedNamingTheKey)
{
    const SRefusal& c = GetParam();
    EXPECT_FALSE(Load(c.json));
    // A substring match, so the rest of the error's wording may change freely; on a failure the
    // full error is printed.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// Several values would look valid if they were cut to the field's size: 4294967936 is 2^32 + 640
// and would wrap to a width of 640, 269 is 256 + 13 and would become version 13, and 70000 would
// become 4464 in 16 bits. The page region's 40000 fits an unsigned 16-bit number but not a signed
// one, whose top is 32767. 1e300 is finite as a double but far past the largest float.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, DescriptionRefusal,
    ::testing::Values(
        SRefusal{"WidthPast32Bits", R"({"general": {"width": 4294967936}})", "\"width\" is out of range"},
        SRefusal{"HugeReal", R"({"general": {"width": 1e300}})", "\"width\" is out of range"},
        SRefusal{"HexTextPast32Bits", R"({"general": {"height": "0x100000000"}})", "\"height\" is out of range"},
        SRefusal{"NegativeUnsigned", R"({"general": {"flags": -1}})", "\"flags\" is out of range"},
        SRefusal{"ByteField", R"({"general": {"version": 269}})", "\"version\" is out of range"},
        SRefusal{"Past64Bits", R"({"general": {"featureBits": "0x10000000000000000"}})",
                 "\"featureBits\" is out of range"},
        SRefusal{"RealWithAFraction", R"({"general": {"gameId": 1.5}})", "\"gameId\" is not a whole number"},
        SRefusal{"SpriteWidthThatOverflowsTheMask", R"({"sprites": [{"name": "s", "width": 2147483647, "height": 1}]})",
                 "\"width\" is out of range (0 to 32767)"},
        SRefusal{"NegativeSpriteHeight", R"({"sprites": [{"name": "s", "width": 1, "height": -8}]})",
                 "\"height\" is out of range"},
        SRefusal{"PageRegionPast16Bits",
                 R"({"pageEntries": [{"source": [0, 0, 40000, 1], "target": [0, 0, 1, 1], "page": 0}]})",
                 "\"source\" is out of range"},
        SRefusal{"FirstCharacterPast16Bits", R"({"fonts": [{"name": "f", "firstChar": 70000}]})",
                 "\"firstChar\" is out of range"},
        SRefusal{"CodePointPast16Bits", R"({"fontCodePoints": [70000]})", "\"fontCodePoints\" is out of range"},
        SRefusal{"CodePointTableShort", R"({"fontCodePoints": [32, 33]})",
                 "\"fontCodePoints\" needs 256 entries, not 2"},
        SRefusal{"RealPastFloat", R"({"paths": [{"name": "p", "points": [{"x": 1e300}]}]})",
                 "\"x\" is out of range"},
        SRefusal{"RoomOrderPast32Bits", R"({"general": {"roomOrder": [0, 3000000000]}})",
                 "\"roomOrder\" is out of range"}),
    [](const ::testing::TestParamInfo<SRefusal>& info) { return std::string(info.param.label); });

// A list of one number does not stand in for the number, nor a single object for a list of them. A
// wrong element is reported under the key of the list that holds it, and in a resource list with
// its position too. The last case has no key to name, as the whole document is a list.
INSTANTIATE_TEST_SUITE_P(
    WrongType, DescriptionRefusal,
    ::testing::Values(
        SRefusal{"NumberForText", R"({"general": {"title": 5}})", "\"title\" is not a text"},
        SRefusal{"ListForNumber", R"({"general": {"width": [640]}})", "\"width\" is not a number"},
        SRefusal{"TextForReal", R"({"rooms": [{"instances": [{"xScale": "big"}]}]})", "\"xScale\" is not a number"},
        SRefusal{"ObjectForList", R"({"sprites": {"name": "s"}})", "\"sprites\" is not a list"},
        SRefusal{"ListForObject", R"({"general": [1]})", "\"general\" is not an object"},
        SRefusal{"NumberInAResourceList", R"({"objects": [5]})", "\"objects\" entry 0 is not an object"},
        SRefusal{"TextInANumberList", R"({"sprites": [{"name": "s", "frames": ["a"]}]})", "\"frames\" is not a number"},
        SRefusal{"NumberAsAMaskRow", R"({"sprites": [{"name": "s", "width": 1, "height": 1, "masks": [[1]]}]})",
                 "\"masks\" is not a text"},
        SRefusal{"NumberAsAFileName", R"({"texturePages": [{"file": 7}]})", "\"file\" is not a text"},
        SRefusal{"TextForEvents", R"({"objects": [{"name": "o", "events": "none"}]})", "\"events\" is not an object"},
        SRefusal{"NotAnObjectAtAll", R"([1, 2])", "the description is not an object"}),
    [](const ::testing::TestParamInfo<SRefusal>& info) { return std::string(info.param.label); });

// The path is judged by where it ends up: "sub/../../x" starts in a folder that exists and still
// climbs out. zero.png gets the outside message rather than the one about regular files, because
// its target is /dev/zero. "sub" is inside the folder, so only its kind is wrong.
INSTANTIATE_TEST_SUITE_P(
    FilesOutsideTheFolder, DescriptionRefusal,
    ::testing::Values(
        SRefusal{"ClimbingOut", R"({"texturePages": [{"file": "../../etc/passwd"}]})",
                 "must name a file inside the description folder"},
        SRefusal{"ClimbingOutHalfway", R"({"audio": [{"file": "sub/../../x"}]})",
                 "must name a file inside the description folder"},
        SRefusal{"Absolute", R"({"texturePages": [{"file": "/etc/passwd"}]})",
                 "must name a file inside the description folder"},
        SRefusal{"LinkThatLeaves", R"({"texturePages": [{"file": "escape.png"}]})",
                 "must name a file inside the description folder"},
        SRefusal{"LinkToADevice", R"({"texturePages": [{"file": "zero.png"}]})",
                 "must name a file inside the description folder"},
        SRefusal{"Folder", R"({"texturePages": [{"file": "sub"}]})", "is not a regular file"}),
    [](const ::testing::TestParamInfo<SRefusal>& info) { return std::string(info.param.label); });

// A FIFO blocks an open for reading until a writer comes and a read until it
// writes: it is refused, not waited on. A helper plays the writer so that a
// reader that waits would get an empty page instead of hanging the test.
TEST_F(Description, AFifoIsNotRead)
{
    // The first pass puts the FIFO where the description names a page, the second where the
    // description itself is read. The second pass's unlink removes the regular game.json the first
    // one wrote.
    for (const char* name : {"page.fifo", "game.json"})
    {
        std::string fifo = dir / name;
        ::unlink(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        if (std::string(name) != "game.json")
            WriteFile(dir / "game.json", R"({"texturePages": [{"file": "page.fifo"}]})");
        std::atomic<bool> done{false};
        // No ASSERT may stand between here and the join: it would return from the test and destroy
        // a joinable thread, which ends the process.
        std::thread writer([&] {
            while (!done)
            {
                // Opening a FIFO for writing without blocking fails while no reader has it open,
                // so the loop tries again every 5 ms. Once a reader is there the open succeeds,
                // and closing at once gives that reader an end of file.
                int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // Load is not used here: it would write game.json, which in the second pass is the FIFO,
        // and the write would block.
        error.clear();
        bool loaded = gamedata::LoadDescription(dir.Path(), game, error);
        // When the loader refuses the FIFO without opening it, the helper finds no reader and only
        // this flag ends its loop, so it must be set before the join.
        done = true;
        writer.join();
        EXPECT_FALSE(loaded) << name;
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
        ::unlink(fifo.c_str());
    }
}

// The accepted side of the limits, mostly with values right at the edge: the top of unsigned 32
// and 64 bits, the lowest signed 32-bit number and both ends of signed 16 bits. Hex text and a
// real without a fraction count as whole numbers, so "0x280" gives 640 and 480.0 gives 480.
TEST_F(Description, NumbersWithinRangeAreTakenAsWritten)
{
    ASSERT_TRUE(Load(R"({"general": {"width": "0x280", "height": 480.0, "flags": 4294967295,
                                      "featureBits": "0xFFFFFFFFFFFFFFFF", "gameId": -2147483648, "version": 13},
                         "texturePages": [{"file": "page.png"}],
                         "pageEntries": [{"source": [0, 0, 32767, 1], "target": [-32768, 0, 1, 1], "page": 0}],
                         "sprites": [{"name": "s", "width": 16, "height": 2}]})"))
        << error;
    EXPECT_EQ(game.general.width, 640);
    EXPECT_EQ(game.general.height, 480);
    EXPECT_EQ(game.general.flags, 0xFFFFFFFFu);
    EXPECT_EQ(game.general.featureBits, ~0ull);
    EXPECT_EQ(game.general.gameId, INT32_MIN);
    // An ASSERT, since the next line indexes the list.
    ASSERT_EQ(game.texturePages.size(), 1u);
    EXPECT_EQ(game.texturePages[0]->data.size(), 16u);
    EXPECT_EQ(game.pageEntries[0]->srcW, 32767);
    EXPECT_EQ(game.pageEntries[0]->tgtX, -32768);
    // The description gives no box, so the right edge comes from the width: the last column of 16
    // is 15, counted from 0.
    EXPECT_EQ(game.sprites[0]->bboxRight, 15);
}
}  // namespace
