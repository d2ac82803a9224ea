#include "platform/uWriterWatch.h"

#include "tests/support/HeldFile.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Scene {
    TempDir dir;
    std::string path = dir.path("STATE.LNF");
    tWriterWatch watch{dir.path()};

    bool Written()
    {
        watch.Update();
        return watch.BeingWritten("STATE.LNF");
    }
};

} // namespace

// What another program does with a file of the folder, step by step, and whether the file counts as being written
// after each step.
TEST(uWriterWatch, AFileCountsAsWrittenFromItsWritersOpenOrWriteUntilItsClose)
{
    Scene scene;
    ASSERT_TRUE(scene.watch.Watching());
    EXPECT_FALSE(scene.Written()) << "nothing there";

    {
        HeldFile writer(scene.path, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_TRUE(writer.Open());
        EXPECT_TRUE(scene.Written()) << "created, nothing written yet";
        ASSERT_TRUE(writer.Write("félig"));
        EXPECT_TRUE(scene.Written()) << "half written";
        HeldFile reader(scene.path, O_RDONLY);
        reader.Close();
        EXPECT_TRUE(scene.Written()) << "a reader's close leaves the writer";
    }
    EXPECT_FALSE(scene.Written()) << "closed by its writer";

    {
        HeldFile reader(scene.path, O_RDONLY);
        ASSERT_TRUE(reader.Open());
        EXPECT_FALSE(scene.Written()) << "held by a reader only";
        HeldFile writer(scene.path, O_WRONLY | O_APPEND);
        EXPECT_FALSE(scene.Written()) << "opened for writing, nothing written";
        ASSERT_TRUE(writer.Write(" kész"));
        EXPECT_TRUE(scene.Written()) << "written in place";
        writer.Close();
        EXPECT_FALSE(scene.Written()) << "its writer closed it";
    }
}

// Setting a file's time comes as a write from no one: it holds nothing. A writer that opened the file before the
// watch began is not seen as holding it, but its writes count as changes.
TEST(uWriterWatch, AChangeByNoOneWhoHoldsTheFileHoldsNothing)
{
    TempDir dir;
    const std::string path = dir.path("TEXT.LNF");
    HeldFile writer(path, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(writer.Open());
    tWriterWatch watch(dir.path());
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    watch.Update();
    EXPECT_FALSE(watch.BeingWritten("TEXT.LNF")) << "only its time set";
    const uint64_t before = watch.Changes("TEXT.LNF");
    ASSERT_TRUE(writer.Write("sor"));
    watch.Update();
    EXPECT_FALSE(watch.BeingWritten("TEXT.LNF"));
    EXPECT_NE(watch.Changes("TEXT.LNF"), before);
}

// A file written whole under another name and renamed into place was closed before: it is free at once. One
// renamed while its writer still holds it is held under its new name.
TEST(uWriterWatch, ANameFollowsItsFileWhenItIsRenamed)
{
    Scene scene;
    const std::string other = scene.dir.path("STATE.LNF.~lumora~a1B2c3");
    {
        HeldFile writer(other, O_WRONLY | O_CREAT | O_EXCL);
        ASSERT_TRUE(writer.Write("egész"));
    }
    ASSERT_EQ(::rename(other.c_str(), scene.path.c_str()), 0);
    EXPECT_FALSE(scene.Written());

    HeldFile writer(scene.path, O_WRONLY | O_APPEND);
    ASSERT_TRUE(writer.Write(" és még"));
    const std::string taken = scene.dir.path("STATE.LNF.taken");
    ASSERT_EQ(::rename(scene.path.c_str(), taken.c_str()), 0);
    EXPECT_FALSE(scene.Written()) << "the name is free";
    EXPECT_TRUE(scene.watch.BeingWritten("STATE.LNF.taken"));
    writer.Close();
    scene.watch.Update();
    EXPECT_FALSE(scene.watch.BeingWritten("STATE.LNF.taken"));
}

// A second name made for a file opens nothing; a file deleted while it was held leaves nothing held behind.
TEST(uWriterWatch, ALinkOrADeletedFileHoldsNothing)
{
    Scene scene;
    const std::string source = scene.dir.write("forras", "egész");
    ASSERT_EQ(::link(source.c_str(), scene.path.c_str()), 0);
    EXPECT_FALSE(scene.Written());

    HeldFile writer(scene.path, O_WRONLY | O_APPEND);
    ASSERT_TRUE(writer.Write("x"));
    EXPECT_TRUE(scene.Written());
    ASSERT_EQ(::unlink(scene.path.c_str()), 0);
    EXPECT_FALSE(scene.Written());
    writer.Close();
    {
        HeldFile reader(source, O_RDONLY);
    }
    scene.dir.write("STATE.LNF", "új");
    EXPECT_FALSE(scene.Written()) << "written whole by one who closed it";
}

// The count of changes moves with every write and replacement, not with a read.
TEST(uWriterWatch, ChangesMoveWithWritesNotWithReads)
{
    Scene scene;
    scene.dir.write("STATE.LNF", "első");
    scene.watch.Update();
    const uint64_t first = scene.watch.Changes("STATE.LNF");
    EXPECT_NE(first, 0u);
    {
        HeldFile reader(scene.path, O_RDONLY);
    }
    scene.watch.Update();
    EXPECT_EQ(scene.watch.Changes("STATE.LNF"), first);
    {
        HeldFile writer(scene.path, O_WRONLY | O_APPEND);
        ASSERT_TRUE(writer.Write("!"));
    }
    scene.watch.Update();
    const uint64_t second = scene.watch.Changes("STATE.LNF");
    EXPECT_NE(second, first);
    const std::string newer = scene.dir.write("uj", "második");
    ASSERT_EQ(::rename(newer.c_str(), scene.path.c_str()), 0);
    scene.watch.Update();
    EXPECT_NE(scene.watch.Changes("STATE.LNF"), second) << "replaced by a rename";
}

TEST(uWriterWatch, AFolderThatIsNotThereIsNotWatched)
{
    TempDir dir;
    tWriterWatch watch(dir.path("nincs"));
    EXPECT_FALSE(watch.Watching());
    EXPECT_FALSE(watch.Error().empty());
    watch.Update();
    EXPECT_FALSE(watch.BeingWritten("STATE.LNF"));
}
