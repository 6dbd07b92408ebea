/*
 * Drives an ini document through its cycle: text is parsed or values are written, lookups run on
 * the result, and Flush turns it back into text and, where the document has a usable file name,
 * into a file. New sections and keys go to the front of their lists, so parsing and flushing once
 * reverses the order, and many expected texts below rest on that. The first tests work in memory;
 * the later ones use a sandbox with separate program and save folders.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "SandboxFixture.h"
#include "TestSupport.h"
#include "core/Ini/IniFile.h"
#include "core/Memory/MemoryManager.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace
{
// Flush hands over a block that the caller must release with MEM_FREE, so the text is copied
// before the block goes. Calling this also clears the document's changed flag.
std::string FlushText(IniFile& ini)
{
    char* text = ini.Flush();
    std::string out = text;
    MEM_FREE(text);
    return out;
}

// Parsing a text and serialising it shows every name, value and the order.
struct ParseCase
{
    // The label becomes part of the test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    std::string text;
    std::string flushed;
};

class IniParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(IniParse, SerialisesWhatTheScannerKept)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenString(GetParam().text.c_str()));
    EXPECT_EQ(FlushText(ini), GetParam().flushed);
}

const std::string BOM = "\xEF\xBB\xBF";

// A name runs up to the equals sign even across line ends, so "foo\nbar=1" gives one key called
// "foo\nbar". After the equals sign blanks are skipped: meeting a line feed or a comment drops the
// key, while meeting the end of the text keeps it with an empty value. Quotes protect blanks and
// comment signs, and what follows the closing quote is ignored. Output lines end in CR LF whatever
// the input used.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniParse,
    ::testing::Values(
        ParseCase{"BlanksAroundEqualsAndComment", "[s]\r\n  a  =  1  ;note\r\n", "[s]\r\na=1\r\n"},
        ParseCase{"InnerSpaceInName", "[s]\n\t my key=v\n", "[s]\r\nmy key=v\r\n"},
        ParseCase{"DoubleQuotesKeepCommentsAndLeadingBlanks", "[s]\nk=\"  a;b#c  \" tail\n",
                  "[s]\r\nk=  a;b#c\r\n"},
        ParseCase{"SingleQuotes", "[s]\nk='x;y'z\n", "[s]\r\nk=x;y\r\n"},
        ParseCase{"UnclosedQuoteEndsAtLineEnd", "[s]\nk=\"abc\nj=2\n", "[s]\r\nj=2\r\nk=abc\r\n"},
        ParseCase{"ValueOnNextLineDropsKey", "[s]\nk=   \nj=1\n", "[s]\r\nj=1\r\n"},
        ParseCase{"CommentAfterEqualsDropsKey", "[s]\nk= ;c\nj=1\n", "[s]\r\nj=1\r\n"},
        ParseCase{"BlanksToEndOfTextGiveEmptyValue", "[s]\nk=   ", "[s]\r\nk=\r\n"},
        ParseCase{"LoneCRIsNoLineEnd", "[s]\nk=\r1\n", "[s]\r\nk=1\r\n"},
        ParseCase{"EmptyName", "[s]\n=v\n", "[s]\r\n=v\r\n"},
        ParseCase{"LineWithoutEqualsJoinsNextKey", "[s]\nfoo\nbar=1\n", "[s]\r\nfoo\nbar=1\r\n"},
        ParseCase{"TextAfterHeaderJoinsNextKey", "[s] x\ny=1", "[s]\r\nx\ny=1\r\n"},
        ParseCase{"KeysBeforeFirstSectionIgnored", "a=1\n[s]\nb=2", "[s]\r\nb=2\r\n"},
        ParseCase{"NoSectionAtAll", "a=1\nb=2\n", ""},
        ParseCase{"CommentLineWithLF", "[s]\n;c\nk=1\n", "[s]\r\nk=1\r\n"},
        ParseCase{"HashComment", "[s]\n# c = 3\nk=1 # tail\n", "[s]\r\nk=1\r\n"},
        ParseCase{"OrderReversed", "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n", "[b]\r\nz=3\r\n[a]\r\ny=2\r\nx=1\r\n"},
        ParseCase{"UnterminatedHeaderEndsParse", "[s]\nk=1\n[t\nj=2", "[s]\r\nk=1\r\n"},
        ParseCase{"HeaderNameUntrimmed", "[ a b=c ]\nk=1", "[ a b=c ]\r\nk=1\r\n"},
        ParseCase{"EmptyHeader", "[]\nk=1", "[]\r\nk=1\r\n"},
        ParseCase{"BomSkipped", BOM + "[s]\nk=1", "[s]\r\nk=1\r\n"},
        ParseCase{"BomElsewhereIsText", "[s]\n" + BOM + "k=1", "[s]\r\n" + BOM + "k=1\r\n"},
        ParseCase{"NoEqualsAtEnd", "[s]\nk=1\ndangling", "[s]\r\nk=1\r\n"},
        ParseCase{"Utf8PassesThrough", "[ob\xC5\xBA]\nn=\xC4\x85\xC4\x99\n", "[ob\xC5\xBA]\r\nn=\xC4\x85\xC4\x99\r\n"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.label; });

// Parsing puts k=2 in front of k=1, and a lookup stops at the first match, so it finds 2. Flush
// writes k=2 and then k=1; parsing that text puts k=1 in front, and the same lookup now finds 1.
TEST(IniFile, DuplicateKeyFindsLaterThenEarlierAfterRewrite)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenString("[s]\nk=1\nk=2\n"));
    EXPECT_EQ(ini.ReadInt("s", "k", -1), 2);
    std::string text = FlushText(ini);
    IniFile again;
    ASSERT_TRUE(again.OpenString(text.c_str()));
    EXPECT_EQ(again.ReadInt("s", "k", -1), 1);
}

// The later [s] stands first and a lookup does not go on to the second one, so key a is out of
// reach although Flush still writes it.
TEST(IniFile, DuplicateSectionFindsLaterOnlyButWritesBoth)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenString("[s]\na=1\n[s]\nb=2\n"));
    EXPECT_STREQ(ini.ReadString("s", "a", "none"), "none");
    EXPECT_STREQ(ini.ReadString("s", "b", "none"), "2");
    EXPECT_EQ(FlushText(ini), "[s]\r\nb=2\r\n[s]\r\na=1\r\n");
}

TEST(IniFile, ReadIntConversions)
{
    struct Case
    {
        const char* value;
        int32_t expected;
    };
    // Blanks and a sign may lead, reading stops at the first character that is no digit, and
    // values beyond 32 bits are clamped. Text without a number gives 0, not the default of 5,
    // which is for a missing key.
    const std::vector<Case> cases = {
        {" 42", 42},         {"-7", -7},  {"+3x", 3}, {"abc", 0}, {"", 0}, {"12.9", 12},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases)
    {
        IniFile ini;
        // Written directly because the parser would strip the blank in front of " 42".
        ini.WriteString("s", "k", c.value);
        EXPECT_EQ(ini.ReadInt("s", "k", 5), c.expected) << c.value;
    }
    IniFile ini;
    EXPECT_EQ(ini.ReadInt("s", "missing", 5), 5);
    EXPECT_STREQ(ini.ReadString("s", "missing", "def"), "def");
}

TEST(IniFile, NamesAreCaseSensitive)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenString("[A]\nKey=1\n"));
    EXPECT_NE(ini.FindSection("A"), nullptr);
    EXPECT_EQ(ini.FindSection("a"), nullptr);
    EXPECT_EQ(ini.FindKey("A", "key"), nullptr);
}

TEST(IniFile, WriteStringPrependsAndReplaces)
{
    IniFile ini;
    EXPECT_TRUE(ini.WriteString("a", "x", "1"));
    EXPECT_TRUE(ini.WriteString("b", "y", "2"));
    EXPECT_TRUE(ini.WriteString("a", "z", "3"));
    // Replacing a value keeps the key where it is, so x stays behind z; only new names go to the
    // front.
    EXPECT_TRUE(ini.WriteString("a", "x", "changed"));
    EXPECT_EQ(FlushText(ini), "[b]\r\ny=2\r\n[a]\r\nz=3\r\nx=changed\r\n");
}

TEST(IniFile, ChangedFlagRules)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenString("[s]\nk=1\n"));
    EXPECT_FALSE(ini.Changed());
    EXPECT_FALSE(ini.DeleteKey("s", "absent"));
    EXPECT_FALSE(ini.DeleteSection("absent"));
    EXPECT_FALSE(ini.Changed());
    EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
    EXPECT_TRUE(ini.Changed());  // set before the names are checked
    // Flush resets the flag even for a document that has no file.
    MEM_FREE(ini.Flush());
    EXPECT_FALSE(ini.Changed());
    EXPECT_TRUE(ini.DeleteKey("s", "k"));
    EXPECT_TRUE(ini.Changed());
}

TEST(IniFile, SystemCommandStoresNothing)
{
    IniFile ini;
    // The section name alone marks a command: an unknown key also reports success and leaves no
    // section behind.
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "OTHER", "x"));
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_EQ(FlushText(ini), "");
}

class IniFileOnDisk : public SandboxFixture
{
};

TEST_F(IniFileOnDisk, OhmlingProjectRoundTrip)
{
    const std::string name = "Obwody\\projekt.ohl";
    {
        IniFile ini(name.c_str(), false);
        EXPECT_EQ(ini.Sections(), nullptr);
        ini.WriteString("obj0_0", "nazwa", "bateria");
        // The letter a is written as \x61 because a plain a after \xBC would be read as one more
        // hex digit of that escape.
        ini.WriteString("obj1_0", "nazwa", "\xC5\xBC\x61r\xC3\xB3wka");  // UTF-8
        ini.WriteString("obj2_0", "nazwa", "opornik");
        ini.WriteString("obj2_0", "kat", "90");
        ini.WriteString("obj1_3", "nazwa", "przewod");
        ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    }
    const std::string written = m_Save + "Obwody/projekt.ohl";
    const std::string t1 = ReadFile(written);
    EXPECT_EQ(t1,
              "[obj1_3]\r\nnazwa=przewod\r\n"
              "[obj2_0]\r\nkat=90\r\nnazwa=opornik\r\n"
              "[obj1_0]\r\nnazwa=\xC5\xBC\x61r\xC3\xB3wka\r\n"
              "[obj0_0]\r\nnazwa=bateria\r\n");
    EXPECT_FALSE(testsupport::FileExists(m_Program + "Obwody"));  // nothing beside the game

    // Reading reverses the lists, so one rewrite reverses the file and a
    // second gives back the first bytes.
    std::string t2;
    for (int pass = 0; pass < 2; ++pass)
    {
        IniFile ini(name.c_str(), false);
        EXPECT_STREQ(ini.ReadString("obj2_0", "nazwa", ""), "opornik");
        // The pass has only read, and a plain Flush of an unchanged document writes nothing, yet
        // this command rewrites the file. The reversal depends on that.
        ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
        if (pass == 0)
        {
            t2 = ReadFile(written);
            EXPECT_EQ(t2,
                      "[obj0_0]\r\nnazwa=bateria\r\n"
                      "[obj1_0]\r\nnazwa=\xC5\xBC\x61r\xC3\xB3wka\r\n"
                      "[obj2_0]\r\nnazwa=opornik\r\nkat=90\r\n"
                      "[obj1_3]\r\nnazwa=przewod\r\n");
        }
    }
    EXPECT_EQ(ReadFile(written), t1);

    {
        // The file is back in its first order here, so this read and flush reverse it once more,
        // now without obj2_0.
        IniFile ini(name.c_str(), false);
        EXPECT_TRUE(ini.DeleteSection("obj2_0"));
        MEM_FREE(ini.Flush());
    }
    EXPECT_EQ(ReadFile(written),
              "[obj0_0]\r\nnazwa=bateria\r\n"
              "[obj1_0]\r\nnazwa=\xC5\xBC\x61r\xC3\xB3wka\r\n"
              "[obj1_3]\r\nnazwa=przewod\r\n");
}

TEST_F(IniFileOnDisk, ProjectNamedUnderWorkingDirectoryLandsInSaveArea)
{
    std::string name = m_Program + "Obwody/a.ohl";
    // The absolute name lies under the program folder, so the part below that folder is kept and
    // moved to the save folder.
    IniFile ini(name.c_str(), false);
    ini.WriteString("obj0_0", "nazwa", "x");
    MEM_FREE(ini.Flush());
    EXPECT_EQ(ReadFile(m_Save + "Obwody/a.ohl"), "[obj0_0]\r\nnazwa=x\r\n");
}

TEST_F(IniFileOnDisk, SaveAreaShadowsProgramFolder)
{
    WriteFile(m_Program + "options.ini", "[DEFAULT]\r\nsource=program\r\n");
    {
        IniFile ini("options.ini", true);
        EXPECT_STREQ(ini.ReadString("DEFAULT", "source", ""), "program");
        MEM_FREE(ini.Flush());  // unchanged: nothing written
    }
    EXPECT_FALSE(testsupport::FileExists(m_Save + "options.ini"));
    std::filesystem::create_directories(m_Save);
    WriteFile(m_Save + "options.ini", "[DEFAULT]\r\nsource=save\r\n");
    // The same name now finds the copy in the save folder first, although the program's file is
    // still there.
    IniFile ini("options.ini", false);
    EXPECT_STREQ(ini.ReadString("DEFAULT", "source", ""), "save");
}

TEST_F(IniFileOnDisk, DocumentFromTextNeverWritten)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenString("[s]\nk=1\n"));
    ini.WriteString("s", "k", "2");
    ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    // Without a file name neither the command nor Flush has a place to write, so not even the save
    // folder is created.
    MEM_FREE(ini.Flush());
    EXPECT_FALSE(testsupport::FileExists(m_Save));
}

TEST_F(IniFileOnDisk, NameOutsideTheSandboxIsNeitherReadNorWritten)
{
    WriteFile(Root() + "/secret.ini", "[s]\nk=1\n");
    IniFile ini("../secret.ini", false);
    EXPECT_EQ(ini.FindSection("s"), nullptr);
    // The write changes the document in memory only; Flush still returns text to release, but the
    // file outside keeps its bytes.
    ini.WriteString("s", "k", "2");
    MEM_FREE(ini.Flush());
    EXPECT_EQ(ReadFile(Root() + "/secret.ini"), "[s]\nk=1\n");
}
}  // namespace
