// External functions against a shared object built by the test into a
// temporary program folder. The object counts its own loads; the decorated
// names it cannot spell pass through a link-time wrapper of the symbol
// look-up (tests/CMakeLists.txt wraps it for this program).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "script/External/External.h"

namespace
{
namespace fs = std::filesystem;

const char* const kLibrary = R"(
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
static char buffer[256];
// Each load (not each open of a loaded library) counts in the environment.
__attribute__((constructor)) static void loaded(void)
{
    const char* n = getenv("TQ_TEST_LIBRARY_LOADS");
    char count[16];
    snprintf(count, sizeof count, "%d", (n ? atoi(n) : 0) + 1);
    setenv("TQ_TEST_LIBRARY_LOADS", count, 1);
}
double add(double a, double b) { return a + b; }
const char* echo(const char* s) { snprintf(buffer, sizeof buffer, "%s", s); return buffer; }
const char* mix(double a, const char* b, double c, const char* d)
{
    snprintf(buffer, sizeof buffer, "%g|%s|%g|%s", a, b, c, d);
    return buffer;
}
double sum16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
             double a10, double a11, double a12, double a13, double a14, double a15, double a16)
{
    return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10 + 11 * a11 +
           12 * a12 + 13 * a13 + 14 * a14 + 15 * a15 + 16 * a16;
}
const char* nothing(void) { return 0; }
double length(const char* s) { return s ? (double)strlen(s) : -1; }
double twice(double a) { return 2 * a; }
double _stdtwo_at_16(double a, double b) { return a - b; }
double _stdmix_at_12(double a, const char* b) { return a + (double)strlen(b); }
)";

int Loads()
{
    const char* n = std::getenv("TQ_TEST_LIBRARY_LOADS");
    return n ? std::atoi(n) : 0;
}

class DLLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("tq_dll_" + std::to_string(getpid()));
        fs::create_directories(s_Root / "program");
        fs::create_directories(s_Root / "save");
        fs::path source = s_Root / "lib.c";
        std::ofstream(source) << kLibrary;
        std::string command = "cc -shared -fPIC -o '" + (s_Root / "program" / "libtq.so").string() + "' '" +
                              source.string() + "'";
        s_Built = std::system(command.c_str()) == 0;
        if (s_Built)
            fs::copy_file(s_Root / "program" / "libtq.so", s_Root / "save" / "saved.so");
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(s_Root, ignored);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Built) << "cc could not build the test library";
        LoadSave_SetProgramDirectory((s_Root / "program").string().c_str());
        LoadSave_SetSaveDirectory((s_Root / "save").string().c_str());
        m_LoadsBefore = Loads();
    }
    void TearDown() override
    {
        for (const char* name : {"libtq.so"})
            DLL_Free(name);
        DLL_Shutdown();
        DLL_SetCallsDisabled(false);
        LoadSave_SetProgramDirectory(nullptr);
        LoadSave_SetSaveDirectory(nullptr);
    }

    static int32_t Define(const char* dll, const char* name, std::vector<int32_t> kinds, int32_t result = 0)
    {
        return DLL_Define(dll, name, 0, static_cast<int32_t>(kinds.size()), kinds.data(), result);
    }
    // Calls with the values; the result shown as a number, "text" or null.
    static std::string Call(int32_t id, std::vector<SValue> args)
    {
        SValue result = SValue_MakeString("stale");
        DLL_Call(id, static_cast<int32_t>(args.size()), args.data(), &result);
        std::string shown;
        if (SValue_IsString(&result))
            shown = result.str ? "\"" + std::string(result.str) + "\"" : "null";
        else
        {
            char text[64];
            std::snprintf(text, sizeof text, "%.15g", result.real);
            shown = text;
        }
        SValue_Free(&result);
        for (SValue& a : args)
            SValue_Free(&a);
        return shown;
    }
    static SValue R(double r) { return SValue_MakeReal(r); }
    static SValue T(const char* t) { return SValue_MakeString(t); }

    static fs::path s_Root;
    static bool s_Built;
    int LoadsHere() const { return Loads() - m_LoadsBefore; }
    int m_LoadsBefore = 0;
};
fs::path DLLTest::s_Root;
bool DLLTest::s_Built = false;

TEST_F(DLLTest, Definitions)
{
    std::vector<int32_t> seventeen(17, 0);
    struct SCase
    {
        const char* dll;
        const char* name;
        std::vector<int32_t> kinds;
        bool defined;
    } cases[] = {
        {"libtq.so", "add", {0, 0}, true},
        {"libtq.dll", "add", {0, 0}, true},  // the Windows name finds the shared object
        {"libtq.so", "sum16", std::vector<int32_t>(16, 0), true},
        {"libtq.so", "sum16", seventeen, false},
        {"libtq.so", "mix", {0, 1, 0, 1}, true},
        {"libtq.so", "add", {0, 0, 0, 0, 1}, false},  // texts only up to 4 arguments
        {"libtq.so", "stdtwo", {0, 0}, true},         // found as _stdtwo@16
        {"libtq.so", "stdmix", {0, 1}, true},         // found as _stdmix@12
        {"libtq.so", "stdmix", {0, 0}, false},        // _stdmix@16 does not exist
        {"libtq.so", "no_such_function", {}, false},
        {"missing.so", "add", {0, 0}, false},
        {"saved.so", "add", {0, 0}, false},  // only in the save area, which scripts write
        {"libc.so.6", "strlen", {1}, false},  // never through the system's search path
        {"../program/libtq.so", "add", {0, 0}, false},
        {"", "add", {0, 0}, false},
    };
    for (const SCase& c : cases)
    {
        int32_t id = Define(c.dll, c.name, c.kinds);
        EXPECT_EQ(id >= 0, c.defined) << c.dll << " " << c.name << " " << c.kinds.size();
    }
    std::string absolute = (s_Root / "save" / "saved.so").string();
    EXPECT_EQ(Define(absolute.c_str(), "add", {0, 0}), -1);
    // The extension packages name the program folder's file by its path.
    std::string inProgram = (s_Root / "program" / "libtq.so").string();
    EXPECT_GE(Define(inProgram.c_str(), "add", {0, 0}), 0);
}

TEST_F(DLLTest, CallsPassRealsAndTextsInOrder)
{
    int32_t add = Define("libtq.so", "add", {0, 0});
    int32_t echo = Define("libtq.so", "echo", {1}, 1);
    int32_t mix = Define("libtq.so", "mix", {0, 1, 0, 1}, 1);
    int32_t sum = Define("libtq.so", "sum16", std::vector<int32_t>(16, 0));
    int32_t nothing = Define("libtq.so", "nothing", {}, 1);
    int32_t stdtwo = Define("libtq.so", "stdtwo", {0, 0});
    int32_t stdmix = Define("libtq.so", "stdmix", {0, 1});
    EXPECT_EQ(LoadsHere(), 1);  // one library, loaded once
    std::vector<SValue> sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen.push_back(R(i));
    EXPECT_EQ(Call(add, {R(1.5), R(2.25)}), "3.75");
    EXPECT_EQ(Call(echo, {T("héllo")}), "\"héllo\"");
    EXPECT_EQ(Call(mix, {R(1), T("two"), R(3.5), T("four")}), "\"1|two|3.5|four\"");
    EXPECT_EQ(Call(sum, sixteen), "1496");
    EXPECT_EQ(Call(nothing, {}), "null");
    EXPECT_EQ(Call(stdtwo, {R(5), R(3)}), "2");
    EXPECT_EQ(Call(stdmix, {R(1), T("abc")}), "4");
}

TEST_F(DLLTest, TextResultIsACopy)
{
    int32_t echo = Define("libtq.so", "echo", {1}, 1);
    SValue arg = T("first");
    SValue result = SValue_MakeReal(0);
    DLL_Call(echo, 1, &arg, &result);
    ASSERT_TRUE(SValue_IsString(&result) && result.str);
    Call(echo, {T("second overwrites the library's buffer")});
    EXPECT_STREQ(result.str, "first");
    EXPECT_NE(MemoryManager::GetSize(result.str), 0u);  // a block of our own
    SValue_Free(&result);
    SValue_Free(&arg);
}

TEST_F(DLLTest, CallsThatGiveRealZero)
{
    int32_t add = Define("libtq.so", "add", {0, 0});
    int32_t length = Define("libtq.so", "length", {1});
    int32_t twice = Define("libtq.so", "twice", {0});
    EXPECT_EQ(Call(add, {R(1), R(2), R(3)}), "0");  // wrong count
    EXPECT_EQ(Call(add, {R(1)}), "0");
    EXPECT_EQ(Call(99, {}), "0");  // no such id
    EXPECT_EQ(Call(-1, {}), "0");
    EXPECT_EQ(Call(length, {R(5)}), "0");  // a real where a text is declared passes ""
    EXPECT_EQ(Call(twice, {T("7")}), "0");  // a text where a real is declared passes 0
    DLL_SetCallsDisabled(true);
    EXPECT_GE(Define("libtq.so", "echo", {1}, 1), 0);  // definitions still succeed
    EXPECT_EQ(Call(add, {R(1), R(2)}), "0");
    DLL_SetCallsDisabled(false);
    EXPECT_EQ(Call(add, {R(1), R(2)}), "3");
    // Freeing the library clears every function of it; their ids stay.
    DLL_Free("libtq.so");
    EXPECT_EQ(Call(add, {R(1), R(2)}), "0");
    EXPECT_EQ(Call(twice, {R(2)}), "0");
    int32_t again = Define("libtq.so", "add", {0, 0});
    EXPECT_GT(again, twice);
    EXPECT_EQ(LoadsHere(), 2);  // unloaded by the free, loaded again
    EXPECT_EQ(Call(again, {R(1), R(2)}), "3");
}
}  // namespace

// ELF names cannot hold "@": the library spells the decorated names with
// "_at_", and the look-up of this program translates.
extern "C" void* __real__Z16NativeLib_SymbolPvPKc(void* module, const char* name);
extern "C" void* __wrap__Z16NativeLib_SymbolPvPKc(void* module, const char* name)
{
    std::string spelled = name ? name : "";
    size_t at = spelled.find('@');
    if (at != std::string::npos)
        spelled.replace(at, 1, "_at_");
    return __real__Z16NativeLib_SymbolPvPKc(module, spelled.c_str());
}
