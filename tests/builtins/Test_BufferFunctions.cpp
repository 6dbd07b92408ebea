// The buffer built-ins: their argument checks and texts, and what they do
// with buffers by id.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/SandboxFixture.h"
#include "MathTestSupport.h"
#include "core/Buffer/IBuffer.h"

using namespace mathtest;

namespace
{
// Exercises the buffer built-ins through CallArgs, which yields a result with its kind, number and
// text. Buffers live in the global table g_Buffers and are named by slot number, so both fixtures
// empty it after each test. One group of tests checks refusals, statuses and contents in memory;
// the other saves and loads files inside a sandbox.
class BufferFunctions : public GroupTest
{
protected:
    void TearDown() override
    {
        // Walks every slot, including ones a test has already deleted. Leftover buffers would
        // shift the ids that later tests expect, such as the first buffer being 0.
        for (int32_t i = 0; i < g_Buffers.length; ++i)
            Buffer_Delete(i);
        GroupTest::TearDown();
    }
    double R(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
    std::string T(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).text; }
    // Clears the error while reading it, so each check sees only the message of the call just
    // made.
    std::string TakeError()
    {
        std::string e = LastError();
        Code_Error_Reset();
        return e;
    }
};

// One refused call: the function, its arguments, a part of the expected message and the value it
// must return.
struct CheckCase
{
    const char* name;
    std::vector<Arg> args;
    const char* error;
    double result;  // the preset the report leaves (NaN: the empty text)
};
}  // namespace

TEST_F(BufferFunctions, ArgumentChecksReportAndKeepThePreset)
{
    double b = R("buffer_create", {16, 1, 1});
    ASSERT_EQ(b, 0);
    // NaN marks the rows whose function answers with text. It never compares equal, even to
    // itself, so the loop tests it with isnan.
    const double text = std::nan("");
    // Only buffer 0 exists while these rows run, so ids such as 3, 5, 7 and 9 are unknown. Type 11
    // holds text and type 5 a number, which is why the two mismatched writes are refused.
    const CheckCase cases[] = {
        {"buffer_create", {0, 1, 1}, "buffer_create: Illegal size", -1},
        {"buffer_create", {16, 1, 2048}, "buffer_create: Illegal alignment size", -1},
        {"buffer_create", {16, 1, 0.5}, "buffer_create: Illegal alignment size", -1},
        {"buffer_create", {16, 1}, "buffer_create: Illegal argument count", -1},
        {"buffer_create", {"16", 1, 1}, "buffer_create: Illegal argument type", -1},
        {"buffer_write", {b, 11, 5}, "Wrong tql type for buffer type", -1},
        {"buffer_write", {b, 5, "x"}, "Wrong tql type for buffer type", -1},
        {"buffer_write", {b, 5}, "Illegal argument count", -1},
        {"buffer_write", {7, 5, 1}, "Illegal Buffer Index", -1},
        {"buffer_poke", {b, 0, 1, "x"}, "Illegal argument type", 0},
        {"buffer_fill", {b, 0, 1, "x", 4}, "Illegal argument type", 0},
        {"buffer_md5", {9, 0, -1}, "Illegal Buffer Index", text},
        {"buffer_sha1", {"b", 0, -1}, "Illegal argument type", text},
        {"buffer_seek", {-1, 0, 0}, "Illegal Buffer Index", -1},
        {"buffer_get_size", {3}, "Illegal Buffer Index", -1},
        {"buffer_save", {b, 5}, "Illegal argument type", 0},
        {"buffer_load", {5}, "Illegal argument type", -1},
        {"buffer_load", {"nothing_here.bin"}, "Cannot load buffer file", -1},
        {"buffer_base64_decode", {1}, "Illegal argument type", -1},
        {"buffer_copy", {b, 0, -1, b, 0}, "Source and Destination buffers can't be the same", 0},
        {"buffer_copy", {b, 0, -1, 5, 0}, "Illegal Source Buffer Index", 0},
        {"buffer_resize", {b, -1}, "buffer_resize: Illegal size", 0},
        {"buffer_get_surface", {0, 0, 0, 0, 0}, "Error in buffer_get_surface(): Not yet implemented.", -1},
        {"buffer_set_surface", {0, 0, 0, 0, 0}, "Error in buffer_set_surface(): Not yet implemented.", -1},
    };
    for (const CheckCase& c : cases)
    {
        Result r = CallArgs(c.name, c.args);
        std::string error = TakeError();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // A refused argument must be reported as an ordinary error, not one that ends the game.
        EXPECT_EQ(error.find("FATAL"), std::string::npos) << c.name;
        if (std::isnan(c.result))
            EXPECT_EQ(r.kind, VALUE_STRING) << c.name;
        else
            EXPECT_EQ(r.real, c.result) << c.name;
    }
    // No table slot went to the failed loads.
    EXPECT_EQ(R("buffer_create", {4, 0, 1}), 1);
    // The refused resize to -1 left the size as it was created.
    EXPECT_EQ(R("buffer_get_size", {b}), 16);
    // Deleting twice deletes once, then nothing.
    R("buffer_delete", {b});
    R("buffer_delete", {b});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(R("buffer_get_size", {b}), -1);
    EXPECT_NE(TakeError().find("Illegal Buffer Index"), std::string::npos);
}

TEST_F(BufferFunctions, WritesReadsAndTheirStatuses)
{
    // Kind 1 grows on demand, so four bytes are enough to start with although fifteen get written.
    double grow = R("buffer_create", {4, 1, 1});
    EXPECT_EQ(R("buffer_write", {grow, 5, -1}), 0);
    EXPECT_EQ(R("buffer_write", {grow, 11, "zażółć"}), 0);
    EXPECT_EQ(R("buffer_write", {grow, 7, 1}), -1);
    // Four bytes for the number, then eleven for the text: ten in UTF-8, since four of its six
    // letters take two bytes, and a closing zero. The refused type 7 write did not move the
    // position.
    EXPECT_EQ(R("buffer_tell", {grow}), 4 + 11);
    EXPECT_EQ(R("buffer_seek", {grow, 0, 0}), 0);
    EXPECT_EQ(R("buffer_read", {grow, 5}), 4294967295.0);
    EXPECT_EQ(T("buffer_read", {grow, 11}), "zażółć");
    // The bytes at offset 0 are all 0xFF, so type 2 reads them as signed -1 where type 5 gave
    // 4294967295.
    EXPECT_EQ(R("buffer_peek", {grow, 0, 2}), -1);

    double fixed = R("buffer_create", {4, 0, 1});
    // Base 0 counts from the start, so the position becomes 1 and three bytes remain. That is too
    // few for a four-byte value, and the write and the read each have their own status for it.
    EXPECT_EQ(R("buffer_seek", {fixed, 0, 1}), 1);
    EXPECT_EQ(R("buffer_write", {fixed, 5, 1}), -2);
    EXPECT_EQ(R("buffer_read", {fixed, 5}), -3);

    double fast = R("buffer_create", {2, 3, 1});
    EXPECT_EQ(R("buffer_write", {fast, 5, 1}), -4);
    // Type 1 keeps the low byte: 300 - 256 = 44.
    EXPECT_EQ(R("buffer_write", {fast, 1, 300}), 0);
    EXPECT_EQ(R("buffer_peek", {fast, 0, 1}), 44);

    EXPECT_EQ(R("buffer_sizeof", {9}), 8);
    EXPECT_EQ(R("buffer_sizeof", {12}), 0);
    // Base 2 counts from the end, and offset 0 lands on the last byte, not one past it.
    EXPECT_EQ(R("buffer_seek", {grow, 2, 0}), R("buffer_get_size", {grow}) - 1);
}

TEST_F(BufferFunctions, DigestsAndBase64)
{
    double b = R("buffer_create", {3, 0, 1});
    for (int i = 0; i < 3; ++i)
        R("buffer_write", {b, 1, static_cast<double>("abc"[i])});
    // Length -1 takes everything from the offset to the end, here the three bytes of "abc".
    EXPECT_EQ(T("buffer_md5", {b, 0, -1}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(T("buffer_sha1", {b, 0, -1}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(T("buffer_base64_encode", {b, 0, -1}), "YWJj");
    EXPECT_EQ(T("buffer_base64_encode", {b, 1, 1}), "Yg==");

    // Four characters decode to three bytes and four zeros after them.
    double d = R("buffer_base64_decode", {"Zm9v"});
    ASSERT_GE(d, 0);
    EXPECT_EQ(R("buffer_get_size", {d}), 7);
    // Reading as text stops at the first of the added zeros.
    EXPECT_EQ(T("buffer_read", {d, 11}), "foo");
    EXPECT_EQ(R("buffer_peek", {d, 6, 1}), 0);
    // Decodes into an existing buffer at offset 1, replacing the first "o" of "foo".
    R("buffer_base64_decode_ext", {d, "YQ==", 1});
    EXPECT_EQ(R("buffer_peek", {d, 1, 1}), 'a');
}

TEST_F(BufferFunctions, CopyIntoAnEmptyGrowBuffer)
{
    double src = R("buffer_create", {8, 0, 1});
    R("buffer_fill", {src, 0, 1, 7, -1});
    double dst = R("buffer_create", {1, 1, 1});
    // Creating a buffer with size 0 is refused, so an empty one is made by shrinking.
    R("buffer_resize", {dst, 0});
    R("buffer_copy", {src, 0, 8, dst, 0});
    EXPECT_EQ(R("buffer_get_size", {dst}), 8);
    // The last byte shows that the fill with length -1 reached the end of the source and that the
    // copy grew the target to hold all eight.
    EXPECT_EQ(R("buffer_peek", {dst, 7, 1}), 7);
}

class BufferFiles : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        Code_Error_Reset();
        // Held by pointer so that the table is built after the sandbox is set up and freed before
        // it is torn down; a plain member would be built before SetUp runs.
        table = new builtinstest::RegisteredTable();
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < g_Buffers.length; ++i)
            Buffer_Delete(i);
        delete table;
        Code_Error_Reset();
        SandboxFixture::TearDown();
    }
    builtinstest::RegisteredTable* table = nullptr;
};

TEST_F(BufferFiles, SaveAndLoadThroughTheSandbox)
{
    double b = CallArgs("buffer_create", {4, 0, 1}).real;
    CallArgs("buffer_write", {b, 6, 0x01020304});
    CallArgs("buffer_save", {b, "data/out.bin"});
    // The number is stored low byte first, as 04 03 02 01, so two bytes from offset 1 are 03 02.
    CallArgs("buffer_save_ext", {b, "part.bin", 1, 2});
    EXPECT_TRUE(std::filesystem::exists(m_Save + "data/out.bin"));
    EXPECT_EQ(std::filesystem::file_size(m_Save + "part.bin"), 2u);
    double back = CallArgs("buffer_load", {"data/out.bin"}).real;
    ASSERT_GE(back, 0);
    EXPECT_EQ(CallArgs("buffer_read", {back, 6}).real, 0x01020304);
    // Overwrites bytes 2 and 3 with 03 02. Byte 2 held 02 before, so reading 3 there proves the
    // load landed at the offset.
    CallArgs("buffer_load_ext", {back, "part.bin", 2});
    EXPECT_EQ(CallArgs("buffer_peek", {back, 2, 1}).real, 3);
    // Web addresses are never file names.
    EXPECT_EQ(CallArgs("buffer_load", {"http://example.com/x"}).real, -1);
    EXPECT_NE(LastError().find("Cannot load buffer file"), std::string::npos);
}
