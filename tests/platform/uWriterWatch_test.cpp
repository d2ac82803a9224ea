#include "platform/uWriterWatch.h"

#include "platform/uTickClock.h"
#include "tests/links/LogCapture.h"
#include "tests/support/AgedFile.h"
#include "tests/support/BindMount.h"
#include "tests/support/HeldFile.h"
#include "tests/support/NoticeFlood.h"
#include "tests/support/SteppedTickClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QString>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using StepClock = SteppedTickClock;

// A watch that a row starts when it says, before or after it makes the file.
struct LateScene {
    TempDir dir;
    std::string path = dir.path("STATE.LNF");
    StepClock clock;
    std::optional<tWriterWatch> watch;

    void Start() { watch.emplace(dir.path(), clock); }
    bool Written()
    {
        watch->Update();
        return watch->BeingWritten("STATE.LNF");
    }
};

struct Scene {
    TempDir dir;
    std::string path = dir.path("STATE.LNF");
    StepClock clock;
    tWriterWatch watch{dir.path(), clock};

    bool Written()
    {
        watch.Update();
        return watch.BeingWritten("STATE.LNF");
    }
    // Whether the file still counts as being written once it has stayed the same for the settling pause.
    bool WrittenAfterThePause()
    {
        Written(); // the pause starts at the first look
        clock.now += tWriterWatch::kSettleMs;
        return Written();
    }
};

} // namespace

// What another program does with a file of the folder, step by step, and whether the file counts as written after
// each step.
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

// The system merges an open with an identical one still unread: a second process that opens the file right after
// its writer did (an indexer, a virus scanner, a script's cat) comes as no open of its own, and its close must not
// end the writer's hold. Each row: how the writer opens the file, with the second opener right after it and no
// look at the notices between.
TEST(uWriterWatch, AReadersCloseRightAfterTheWritersOpenLeavesTheFileHeld)
{
    const struct {
        const char *name;
        bool exists;
        int flags;
    } rows[] = {
        {"created", false, O_WRONLY | O_CREAT | O_TRUNC},
        {"truncated", true, O_WRONLY | O_CREAT | O_TRUNC},
        {"opened to append", true, O_WRONLY | O_APPEND},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        if (row.exists) {
            scene.dir.write("STATE.LNF", "régi");
            ASSERT_FALSE(scene.Written());
        }
        HeldFile writer(scene.path, row.flags);
        ASSERT_TRUE(writer.Open());
        {
            HeldFile second(scene.path, O_RDONLY);
            ASSERT_TRUE(second.Open());
        }
        ASSERT_TRUE(writer.Write("félig"));
        EXPECT_TRUE(scene.Written());
        EXPECT_TRUE(scene.WrittenAfterThePause()) << "a writer's hold does not end by waiting";
        {
            HeldFile third(scene.path, O_RDONLY);
        }
        ASSERT_TRUE(writer.Write(" kész"));
        EXPECT_TRUE(scene.Written());
        writer.Close();
        EXPECT_FALSE(scene.Written()) << "closed by its writer";
    }
}

// A file whose writer may have gone unseen is held until it last changed the settling pause ago, or its writer's
// close is seen; a write starts the pause again. Each row makes such a file just now, and starts the watch when the
// row says.
TEST(uWriterWatch, AFileWhoseWriterMayHaveGoneUnseenIsHeldUntilItStaysTheSameOrItsWriterCloses)
{
    const auto writeWhole = [](const std::string &path) {
        HeldFile writer(path, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_TRUE(writer.Write("egész"));
    };
    const struct {
        const char *name;
        std::function<void(LateScene &scene, std::unique_ptr<HeldFile> &writer)> make;
    } rows[] = {
        {"a writer that opened it before the watch began",
         [](LateScene &scene, std::unique_ptr<HeldFile> &writer) {
             writer = std::make_unique<HeldFile>(scene.path, O_WRONLY | O_CREAT | O_TRUNC);
             ASSERT_TRUE(writer->Write("félig"));
             scene.Start();
         }},
        {"a file there before the watch began",
         [&](LateScene &scene, std::unique_ptr<HeldFile> &) {
             writeWhole(scene.path);
             scene.Start();
         }},
        {"its time set by no one who holds it",
         [&](LateScene &scene, std::unique_ptr<HeldFile> &) {
             scene.Start();
             writeWhole(scene.path);
             const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
             ASSERT_EQ(::utimensat(AT_FDCWD, scene.path.c_str(), times, 0), 0);
         }},
        {"given a second name",
         [&](LateScene &scene, std::unique_ptr<HeldFile> &) {
             scene.Start();
             const std::string elsewhere = scene.path + ".masik";
             writeWhole(elsewhere);
             ASSERT_EQ(::link(elsewhere.c_str(), scene.path.c_str()), 0);
         }},
        {"cut through its name",
         [&](LateScene &scene, std::unique_ptr<HeldFile> &) {
             scene.Start();
             writeWhole(scene.path);
             ASSERT_EQ(::truncate(scene.path.c_str(), 2), 0);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LateScene scene;
        std::unique_ptr<HeldFile> writer;
        row.make(scene, writer);
        ASSERT_TRUE(scene.watch && scene.watch->Watching());

        EXPECT_TRUE(scene.Written());
        scene.clock.now += tWriterWatch::kSettleMs - 1;
        EXPECT_TRUE(scene.Written()) << "not yet the whole pause";
        if (writer) {
            ASSERT_TRUE(writer->Write(" még"));
            scene.clock.now += 1;
            EXPECT_TRUE(scene.Written()) << "written: the pause starts again";
            scene.clock.now += tWriterWatch::kSettleMs - 1;
            EXPECT_TRUE(scene.Written());
            writer->Close();
            EXPECT_FALSE(scene.Written()) << "its writer's close";
        } else {
            scene.clock.now += 1;
            EXPECT_FALSE(scene.Written()) << "the same for the whole pause";
        }
    }
}

// After notices were lost, every file may have a writer that is no longer seen: a writer that still holds its file
// keeps it held while it writes, and it is free at the writer's close; a file no one writes is free once it has
// stayed the same. The loss is logged once.
TEST(uWriterWatch, AfterLostNoticesAFileIsHeldUntilItStaysTheSameOrItsWriterCloses)
{
    LogCapture log;
    Scene scene;
    scene.dir.write("TEXT.LNF", "kész");
    HeldFile writer(scene.path, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(writer.Write("félig"));
    ASSERT_TRUE(scene.Written());
    ASSERT_FALSE(scene.watch.BeingWritten("TEXT.LNF"));
    const uint64_t changes = scene.watch.Changes("STATE.LNF");

    FloodWithNotices(scene.dir.path());
    ASSERT_TRUE(writer.Write(" még"));
    EXPECT_TRUE(scene.Written());
    EXPECT_NE(scene.watch.Changes("STATE.LNF"), changes) << "a read meanwhile may have been cut";
    EXPECT_TRUE(scene.watch.BeingWritten("TEXT.LNF")) << "its writer may have gone unseen";
    scene.clock.now += tWriterWatch::kSettleMs / 2;
    ASSERT_TRUE(writer.Write(" és még"));
    EXPECT_TRUE(scene.Written());
    scene.clock.now += tWriterWatch::kSettleMs / 2;
    EXPECT_TRUE(scene.Written()) << "written within the pause";
    EXPECT_FALSE(scene.watch.BeingWritten("TEXT.LNF")) << "the same for the whole pause";
    writer.Close();
    EXPECT_FALSE(scene.Written()) << "its writer's close";

    FloodWithNotices(scene.dir.path());
    scene.watch.Update();
    EXPECT_EQ(LogCapture::Count("dropped change notices"), 1u) << LogCapture::All();
}

// The folder deleted or renamed away and made again at its name: the watch follows it to the new one, says so once,
// and sees a writer there from its first open; while no folder stands at the name, it says so once and holds
// nothing.
TEST(uWriterWatch, TheWatchFollowsTheFolderMadeAgainAtItsName)
{
    const struct {
        const char *name;
        bool renamed;
        bool lookedWhileGone;
    } rows[] = {
        {"deleted, looked at while gone", false, true},
        {"renamed away, looked at while gone", true, true},
        {"deleted and made again at once", false, false},
        {"renamed away and made again at once", true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        TempDir parent;
        const std::string folder = parent.path("lnf"), path = folder + "/STATE.LNF";
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
        StepClock clock;
        tWriterWatch watch(folder, clock);
        const auto written = [&] {
            watch.Update();
            return watch.BeingWritten("STATE.LNF");
        };
        ASSERT_TRUE(watch.Watching());
        if (row.renamed)
            ASSERT_EQ(::rename(folder.c_str(), parent.path("regi").c_str()), 0);
        else
            ASSERT_EQ(::rmdir(folder.c_str()), 0);
        if (row.lookedWhileGone) {
            EXPECT_FALSE(written());
            EXPECT_FALSE(watch.Watching());
            EXPECT_FALSE(written());
        }
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
        EXPECT_FALSE(written());
        EXPECT_TRUE(watch.Watching());

        HeldFile writer(path, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_TRUE(writer.Write("félig"));
        EXPECT_TRUE(written());
        if (row.renamed) {
            HeldFile old(parent.path("regi/STATE.LNF"), O_WRONLY | O_CREAT | O_TRUNC);
        }
        EXPECT_TRUE(written()) << "the old folder's notices are not the new one's";
        writer.Close();
        EXPECT_FALSE(written());
        EXPECT_EQ(LogCapture::Count("was made anew; the new folder is watched"), 1u) << LogCapture::All();
        EXPECT_EQ(LogCapture::Count("no folder stands at"), row.lookedWhileGone ? 1u : 0u) << LogCapture::All();
    }
}

// A file that a writer of this PC may hold, and that it has not written for the settling pause by its own time, is
// free at the first look: a message that waited in the folder is taken at once. Nor is a reader's later open taken
// for the open of its writer. Each row makes such a file and starts the watch when the row says.
TEST(uWriterWatch, AFileThatLastChangedAPauseAgoIsFreeAtTheFirstLook)
{
    const struct {
        const char *name;
        std::function<void(LateScene &scene)> make;
    } rows[] = {
        {"there before the watch began",
         [](LateScene &scene) {
             scene.dir.write("STATE.LNF", "régi");
             Age(scene.path, 2);
             scene.Start();
         }},
        {"given a second name",
         [](LateScene &scene) {
             scene.Start();
             const std::string elsewhere = scene.dir.write("forras", "régi");
             Age(elsewhere, 2);
             ASSERT_EQ(::link(elsewhere.c_str(), scene.path.c_str()), 0);
         }},
        {"after lost notices",
         [](LateScene &scene) {
             scene.Start();
             scene.dir.write("STATE.LNF", "régi");
             Age(scene.path, 2);
             FloodWithNotices(scene.dir.path());
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LateScene scene;
        row.make(scene);
        ASSERT_TRUE(scene.watch && scene.watch->Watching());
        EXPECT_FALSE(scene.Written());
        {
            HeldFile reader(scene.path, O_RDONLY);
            ASSERT_TRUE(reader.Open());
            EXPECT_FALSE(scene.Written()) << "a reader's open";
        }
        scene.clock.now += 10 * tWriterWatch::kSettleMs;
        EXPECT_FALSE(scene.Written());
    }
}

// A file written whole and moved in by a rename, from another folder as well as from within, is free at once; one
// renamed while its writer still holds it is held under its new name.
TEST(uWriterWatch, ANameFollowsItsFileWhenItIsRenamed)
{
    Scene scene;
    TempDir elsewhere;
    const std::string other = scene.dir.path("STATE.LNF.~lumora~a1B2c3"), outside = elsewhere.path("STATE.LNF");
    for (const std::string &from : {other, outside}) {
        SCOPED_TRACE(from);
        {
            HeldFile writer(from, O_WRONLY | O_CREAT | O_TRUNC);
            ASSERT_TRUE(writer.Write("egész"));
        }
        ASSERT_EQ(::rename(from.c_str(), scene.path.c_str()), 0);
        EXPECT_FALSE(scene.Written());
    }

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

// A file deleted while it was held leaves nothing held behind.
TEST(uWriterWatch, ADeletedFileHoldsNothing)
{
    Scene scene;
    HeldFile writer(scene.path, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(writer.Write("x"));
    EXPECT_TRUE(scene.Written());
    ASSERT_EQ(::unlink(scene.path.c_str()), 0);
    EXPECT_FALSE(scene.Written());
    writer.Close();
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
    StepClock clock;
    tWriterWatch watch(dir.path("nincs"), clock);
    EXPECT_FALSE(watch.Watching());
    EXPECT_FALSE(watch.Error().empty());
    watch.Update();
    EXPECT_FALSE(watch.BeingWritten("STATE.LNF"));
}

// Through a mount the writers behind it are not seen (a folder mounted from another PC): nothing is watched and
// nothing held, not even a file just written or one its writer still holds, and the log says so once.
TEST(uWriterWatch, AFolderThroughAMountIsNotWatchedAndHoldsNothing)
{
    if (const std::string why = BindMount::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    LogCapture log;
    TempDir dir;
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.path("behind"))));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.path("mount"))));
    const BindMount mount(dir.path("behind"), dir.path("mount"));
    ASSERT_TRUE(mount.Mounted()) << mount.Output();
    StepClock clock;
    tWriterWatch watch(dir.path("mount"), clock);
    EXPECT_FALSE(watch.Watching());
    HeldFile writer(dir.path("behind/STATE.LNF"), O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(writer.Write("félig"));
    for (int poll = 0; poll < 3; ++poll) {
        watch.Update();
        EXPECT_FALSE(watch.BeingWritten("STATE.LNF"));
    }
    EXPECT_EQ(LogCapture::Count("does not tell of other computers' writes"), 1u) << LogCapture::All();
}
