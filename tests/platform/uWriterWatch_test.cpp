#include "platform/uWriterWatch.h"

#include "platform/uTickClock.h"
#include "tests/links/LogCapture.h"
#include "tests/support/HeldFile.h"
#include "tests/support/NoticeFlood.h"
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

class StepClock final : public tTickClock {
public:
    uint64_t now = 1000;
    uint64_t NowMs() const override { return now; }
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

// A file whose writer may have gone unseen is held until it has stayed the same (size and change time) for the
// settling pause, or its writer's close is seen; a write starts the pause again. Each row makes such a file, and
// starts the watch when the row says.
TEST(uWriterWatch, AFileWhoseWriterMayHaveGoneUnseenIsHeldUntilItStaysTheSameOrItsWriterCloses)
{
    using tStart = std::function<void()>;
    const auto writeWhole = [](const std::string &path) {
        HeldFile writer(path, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_TRUE(writer.Write("egész"));
    };
    const struct {
        const char *name;
        std::function<void(const std::string &path, const tStart &start, std::unique_ptr<HeldFile> &writer)> make;
    } rows[] = {
        {"a writer that opened it before the watch began",
         [](const std::string &path, const tStart &start, std::unique_ptr<HeldFile> &writer) {
             writer = std::make_unique<HeldFile>(path, O_WRONLY | O_CREAT | O_TRUNC);
             ASSERT_TRUE(writer->Write("félig"));
             start();
         }},
        {"a file there before the watch began",
         [&](const std::string &path, const tStart &start, std::unique_ptr<HeldFile> &) {
             writeWhole(path);
             start();
         }},
        {"its time set by no one who holds it",
         [&](const std::string &path, const tStart &start, std::unique_ptr<HeldFile> &) {
             start();
             writeWhole(path);
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        {"cut through its name",
         [&](const std::string &path, const tStart &start, std::unique_ptr<HeldFile> &) {
             start();
             writeWhole(path);
             ASSERT_EQ(::truncate(path.c_str(), 2), 0);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.path("STATE.LNF");
        StepClock clock;
        std::optional<tWriterWatch> watch;
        std::unique_ptr<HeldFile> writer;
        row.make(path, [&] { watch.emplace(dir.path(), clock); }, writer);
        ASSERT_TRUE(watch && watch->Watching());
        const auto written = [&] {
            watch->Update();
            return watch->BeingWritten("STATE.LNF");
        };

        EXPECT_TRUE(written());
        clock.now += tWriterWatch::kSettleMs - 1;
        EXPECT_TRUE(written()) << "not yet the whole pause";
        if (writer) {
            ASSERT_TRUE(writer->Write(" még"));
            clock.now += 1;
            EXPECT_TRUE(written()) << "written: the pause starts again";
            clock.now += tWriterWatch::kSettleMs - 1;
            EXPECT_TRUE(written());
            writer->Close();
            EXPECT_FALSE(written()) << "its writer's close";
        } else {
            clock.now += 1;
            EXPECT_FALSE(written()) << "the same for the whole pause";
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
    StepClock clock;
    tWriterWatch watch(dir.path("nincs"), clock);
    EXPECT_FALSE(watch.Watching());
    EXPECT_FALSE(watch.Error().empty());
    watch.Update();
    EXPECT_FALSE(watch.BeingWritten("STATE.LNF"));
}
