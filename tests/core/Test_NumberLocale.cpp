// Number texts must not follow the process locale: Polish systems use a
// decimal comma, and the game's users run them.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/Memory/MemoryManager.h"
#include "core/Text/NumberText.h"
#include "core/Value/SValue.h"

namespace
{
struct Parse
{
    const char* text;
    bool ok;
    double value;
};
const Parse kParses[] = {
    {"12.5", true, 12.5},   {" -0.25 ", true, -0.25}, {"1e3", true, 1000},   {"+7", true, 7},
    {"12,5", false, 0},     {"abc", false, 0},        {"", false, 0},        {"1.5x", false, 0},
    {"0x10", true, 16},
};

// real() reads only what a decimal number may hold and stops at the rest.
struct Decimal
{
    const char* text;
    double value;
    size_t used;
};
const Decimal kDecimals[] = {
    {"12.5abc", 12.5, 4}, {"0x1A", 0, 1},   {"inf", 0, 0},        {"nan", 0, 0},       {"-1.5e2x", -150, 6},
    {"7e", 7, 1},         {"7e+", 7, 1},    {".5", 0.5, 2},       {"5.", 5, 2},        {"+-3", 0, 0},
    {"1,5", 1, 1},        {" 2", 2, 2},     {"0.3", 0.3, 3},      {"330.0859375", 330.0859375, 11},
};

struct Shown
{
    double value;
    const char* text;
};
const Shown kShown[] = {{0.5, "0.50"}, {1, "1"}, {-3.75, "-3.75"}, {1e20, "100000000000000000000.00"}};

// Runs the checks under the given locale, then puts "C" back.
void CheckNumbers(const char* locale)
{
    SCOPED_TRACE(locale);
    for (const Shown& s : kShown)
    {
        SValue v = SValue_MakeReal(s.value);
        char* text = SValue_ToNewText(&v);
        EXPECT_STREQ(text, s.text);
        MEM_FREE(text);
    }
    for (const Parse& p : kParses)
    {
        double out = -1;
        EXPECT_EQ(Text_ParseReal(p.text, &out), p.ok) << p.text;
        EXPECT_EQ(out, p.value) << p.text;
    }
    for (const Decimal& d : kDecimals)
    {
        const char* end = nullptr;
        EXPECT_EQ(Text_ReadDecimal(d.text, &end), d.value) << d.text;
        EXPECT_EQ(static_cast<size_t>(end - d.text), d.used) << d.text;
    }
    char* end = nullptr;
    EXPECT_EQ(Text_StrToD("3.25,7", &end), 3.25);
    EXPECT_STREQ(end, ",7");
    char buffer[64];
    Text_Format(buffer, sizeof buffer, "%.3f|%g", 1.5, 0.25);
    EXPECT_STREQ(buffer, "1.500|0.25");
}

class PolishLocale : public ::testing::Test
{
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};
}  // namespace

TEST_F(PolishLocale, NumbersKeepTheDecimalPoint)
{
    CheckNumbers("C");
    if (std::setlocale(LC_ALL, "pl_PL.UTF-8") == nullptr)
        GTEST_SKIP() << "locale pl_PL.UTF-8 is not installed (tools/install-deps generates it)";
    // The C library itself now writes a comma, so the test means something.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
    CheckNumbers("pl_PL.UTF-8");
}
