/*
 * Runs MoveAtPathFiles in a temporary current directory, where each @ in a file name stands for a
 * folder separator, then checks where the content ended up. A file whose name or destination is
 * refused stays in place under its old name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "runner/Runner/Runner_MoveAtPath.h"

using namespace testsupport;

namespace
{
TEST(MoveAtPathFiles, Table)
{
    // The refused names all have a part that is empty or starts with a dot.
    struct Case
    {
        const char* file;
        const char* expectedAt;  // where the file's content ends up
        bool moved;
    } cases[] = {
        {"a@b", "a/b", true},
        {"gfx@ui@icon.png", "gfx/ui/icon.png", true},
        {"..@escape", "..@escape", false},
        {"a@..@b", "a@..@b", false},
        {"@rooted", "@rooted", false},
        {"a@@b", "a@@b", false},
        {"trailing@", "trailing@", false},
        {".hidden@x", ".hidden@x", false},
    };
    for (const Case& c : cases)
    {
        // A fresh directory per row keeps the folder a made for a@b out of later rows.
        TempDir dir;
        ScopedChdir cd(dir.Path());
        // The content is the file's own name, which identifies it after a move.
        WriteFile(c.file, c.file);
        MoveAtPathFiles();
        EXPECT_EQ(ReadFile(dir / c.expectedAt), c.file) << c.file;
        EXPECT_EQ(!FileExists(dir / c.file), c.moved) << c.file;
    }
}

TEST(MoveAtPathFiles, NeverReplacesAnExistingFile)
{
    TempDir dir;
    ScopedChdir cd(dir.Path());
    mkdir("a", 0777);
    WriteFile("a/b", "keep me");
    // A plain POSIX rename would silently replace a/b.
    WriteFile("a@b", "newcomer");
    MoveAtPathFiles();
    EXPECT_EQ(ReadFile("a/b"), "keep me");
    EXPECT_EQ(ReadFile("a@b"), "newcomer");
}

TEST(MoveAtPathFiles, DoesNotFollowALinkedFolderOut)
{
    TempDir dir, outside;
    ScopedChdir cd(dir.Path());
    ASSERT_EQ(symlink(outside.Path().c_str(), "link"), 0);
    WriteFile("link@x", "data");
    MoveAtPathFiles();
    EXPECT_FALSE(FileExists(outside / "x"));
    EXPECT_TRUE(FileExists(dir / "link@x"));
}

TEST(MoveAtPathFiles, ReadOnlyFileStays)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root can write to read-only files, so the read-only case cannot be shown here";
    TempDir dir;
    ScopedChdir cd(dir.Path());
    WriteFile("a@b", "x");
    // Renaming depends on the folder's permissions, not the file's, so the mode alone would not
    // stop a move.
    chmod("a@b", 0444);
    MoveAtPathFiles();
    EXPECT_TRUE(FileExists(dir / "a@b"));
}
}  // namespace
