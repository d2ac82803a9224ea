/*
 * Checks the platform file helpers against real files in a fresh TempDir per test: capped reads,
 * refusal of anything that is not a regular file, replacement by rename, detection of a writer
 * that holds a file open, moves that never overwrite, and removal tied to the file a name still
 * holds. Entries lists a folder's contents so a test can prove that no temporary file was left
 * behind. Calls that could block on a FIFO or a held file are wrapped in RunWithin, labelled by
 * what they do.
 */
#include "platform/uRegularFile.h"

#include "tests/support/OtherFileKinds.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Lists every entry except . and .., sorted by name, so a test can compare it with an exact
// vector. QDir::System is added because AllEntries alone leaves out FIFOs, sockets and dangling
// links.
std::vector<std::string> Entries(const TempDir &dir)
{
    std::vector<std::string> names;
    for (const QString &name : QDir(QString::fromStdString(dir.path())).entryList(QDir::AllEntries | QDir::System |
                                                                                      QDir::NoDotAndDotDot,
                                                                                  QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

TEST(uRegularFile, ARegularFileIsReadUpToItsCap)
{
    TempDir dir;
    const std::string path = dir.write("a.txt", "12345");
    // The cap is inclusive. A 5-byte file reads with cap 5, and cap 4 gives nullopt.
    EXPECT_EQ(ReadRegularFile(path, 5), QByteArray("12345")) << "exactly the cap";
    EXPECT_EQ(ReadRegularFile(path, 4), std::nullopt) << "one byte over";
    // OpenRegularFile still reports the real size (5) with TooLarge, which the plain read hides
    // behind nullopt.
    const tRegularFile over = OpenRegularFile(path, 4);
    EXPECT_EQ(over.Status, tRegularOpen::TooLarge);
    EXPECT_EQ(over.Size, 5);
    // An empty file with cap 0 yields an empty array, not nullopt, so zero bytes is within a zero
    // cap.
    EXPECT_EQ(ReadRegularFile(dir.write("empty.txt", ""), 0), QByteArray(""));

    const tRegularFile missing = OpenRegularFile(dir.path("none.txt"), 100);
    EXPECT_EQ(missing.Status, tRegularOpen::Missing);
    EXPECT_EQ(ReadRegularFile(dir.path("none.txt"), 100), std::nullopt);
}

// Whatever else stands at the name is refused at once: nothing waits for a writer, nothing is read from a device.
TEST(uRegularFile, AnythingButARegularFileIsRefusedWithoutWaiting)
{
    // Each kind is built at the same name in its own folder, so no leftover from one kind meets
    // the next.
    for (const tOtherKind &other : kOtherKinds) {
        SCOPED_TRACE(other.name);
        const TempDir dir;
        const std::string path = dir.path("cache");
        ASSERT_TRUE(other.make(dir, path));
        tRegularFile opened;
        std::optional<QByteArray> read;
        RunWithin(
            [&] {
                // A cap of 1 << 20 bytes is far above anything here, so size is never the reason
                // for a refusal.
                opened = OpenRegularFile(path, 1 << 20);
                read = ReadRegularFile(path, 1 << 20);
            },
            other.name);
        // A symbolic link must be reported as Link whatever it points to; every other kind is
        // NotRegular.
        const bool link = fs::is_symlink(path);
        EXPECT_EQ(opened.Status, link ? tRegularOpen::Link : tRegularOpen::NotRegular);
        EXPECT_EQ(opened.File, nullptr);
        EXPECT_EQ(read, std::nullopt);
    }
}

// The new bytes replace what stood at the name, never what a link there points to; a FIFO there does not hold
// the writer.
TEST(uRegularFile, PutByRenameReplacesTheEntryNeverItsTarget)
{
    for (const tOtherKind &other : kOtherKinds) {
        // A folder at the name makes the put fail, as the next test shows, so it has no place in
        // this loop.
        if (std::string(other.name) == "folder")
            continue;
        SCOPED_TRACE(other.name);
        const TempDir dir;
        const std::string path = dir.path("cache");
        ASSERT_TRUE(other.make(dir, path));
        // Only the kinds that create a titok.txt link target have it. For them, the target must
        // survive untouched and be counted as one more entry.
        const bool hadSecret = TempDir::exists(dir.path("titok.txt"));
        bool put = false;
        std::string error;
        RunWithin([&] { put = PutFileByRename(path, "új", error); }, other.name);
        EXPECT_TRUE(put) << error;
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(ReadRegularFile(path, 100), QByteArray("új"));
        if (hadSecret) {
            EXPECT_EQ(TempDir::read(dir.path("titok.txt")), "titok") << "the link's target is left alone";
        }
        EXPECT_EQ(Entries(dir).size(), hadSecret ? 2u : 1u) << "no temporary file is left";
    }
}

TEST(uRegularFile, AFailedPutLeavesNothingBehind)
{
    const TempDir dir;
    std::string error;
    // With no parent folder, the put fails with a message and creates nothing at all.
    EXPECT_FALSE(PutFileByRename(dir.path("nincs/cache"), "x", error)) << "a folder that is not there";
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Entries(dir).empty());

    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.path("cache"))));
    error.clear();
    EXPECT_FALSE(PutFileByRename(dir.path("cache"), "x", error)) << "a folder at the name";
    EXPECT_FALSE(error.empty());
    // A folder at the name is refused, and no temporary sibling is left next to it.
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"cache"});

    const std::string file = dir.write("kept", "régi");
    ASSERT_TRUE(PutFileByRename(file, "új", error));
    EXPECT_EQ(TempDir::read(file), "új");
    // The replaced file ends with exactly owner read and write, whatever mode the earlier file
    // had.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A file another process holds open for writing is refused while it is held, where it is asked; once it is
// opened, no writer opens it until it is closed, and then one does at once (nothing is left holding writers off).
TEST(uRegularFile, AFileHeldOpenForWritingIsRefusedUntilItIsClosed)
{
    const TempDir dir;
    const std::string path = dir.write("STATE.LNF", "félig");
    int writer = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // With tWriters::Refuse, another process's open write descriptor makes the open return
    // BeingWritten.
    EXPECT_EQ(OpenRegularFile(path, 100, tLinks::Refuse, tWriters::Refuse).Status, tRegularOpen::BeingWritten);
    EXPECT_EQ(OpenRegularFile(path, 100).Status, tRegularOpen::Opened) << "unless asked, a writer does not count";
    // " kész" is 6 bytes because é takes two in UTF-8.
    ASSERT_EQ(::write(writer, " kész", 6), 6);
    ::close(writer);

    tRegularFile opened = OpenRegularFile(path, 100, tLinks::Refuse, tWriters::Refuse);
    ASSERT_EQ(opened.Status, tRegularOpen::Opened);
    // O_NONBLOCK turns a wait into an immediate failure, so EWOULDBLOCK shows that an open reader
    // holds writers off.
    writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(writer, -1) << "a writer that would wait is refused while the file is read";
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(opened.File->readAll(), QByteArray("félig kész"));
    opened.File->close();
    RunWithin(
        [&] {
            // The blocking open must return promptly, because close() has to release the hold.
            writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC); // one that waits: not for long
        },
        "a writer's open after the read");
    EXPECT_GE(writer, 0);
    ::close(writer);

    opened = OpenRegularFile(path, 100, tLinks::Refuse, tWriters::Refuse);
    ASSERT_EQ(opened.Status, tRegularOpen::Opened);
    // Destroying the file object must release the hold just as close() does.
    opened.File.reset(); // closed by its end as well
    RunWithin([&] { writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }, "a writer's open after the end");
    EXPECT_GE(writer, 0);
    ::close(writer);
}

// A move never replaces what stands at the new name, not even when it came a moment before.
TEST(uRegularFile, MoveWithoutReplacingLeavesWhatStandsAtTheName)
{
    const TempDir dir;
    std::string error;
    const std::string from = dir.write("STATE.LNF.taken", "régi");
    EXPECT_EQ(MoveWithoutReplacing(from, dir.path("STATE.LNF"), error), tMove::Moved);
    EXPECT_EQ(TempDir::read(dir.path("STATE.LNF")), "régi");
    EXPECT_FALSE(TempDir::exists(from));

    dir.write("STATE.LNF.taken", "régi");
    dir.write("STATE.LNF", "új");
    // Both files stay as they were when the target name is taken: the destination keeps the newer
    // content and the source stays in place.
    EXPECT_EQ(MoveWithoutReplacing(from, dir.path("STATE.LNF"), error), tMove::Occupied);
    EXPECT_EQ(TempDir::read(dir.path("STATE.LNF")), "új");
    EXPECT_EQ(TempDir::read(from), "régi");

    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.path("mappa"))));
    EXPECT_EQ(MoveWithoutReplacing(from, dir.path("mappa"), error), tMove::Occupied);
    // A missing source is Failed, not Occupied, and fills in the error text.
    EXPECT_EQ(MoveWithoutReplacing(dir.path("nincs"), dir.path("sem"), error), tMove::Failed);
    EXPECT_FALSE(error.empty());
}

// A file is removed by the name it was opened by only while that name still holds it.
TEST(uRegularFile, RemoveIfSameLeavesANewerFile)
{
    const TempDir dir;
    const std::string path = dir.write("TEXT.LNF", "első");
    tRegularFile first = OpenRegularFile(path, 100);
    ASSERT_EQ(first.Status, tRegularOpen::Opened);
    std::string error;
    ASSERT_TRUE(PutFileByRename(path, "második", error));
    // After the put, the name holds a new file, so the handle to the first one must not remove it.
    EXPECT_FALSE(RemoveIfSame(path, *first.File));
    EXPECT_EQ(TempDir::read(path), "második");
    tRegularFile second = OpenRegularFile(path, 100);
    EXPECT_TRUE(RemoveIfSame(path, *second.File));
    EXPECT_FALSE(TempDir::exists(path));
    // The open handle still reads the content after its name is unlinked.
    EXPECT_EQ(second.File->readAll(), QByteArray("második")) << "still read once its name is gone";
}

} // namespace
