// The lock file of a settings folder: on a file system that keeps no file locks the process id written in it
// decides, and only a real process id of this system counts; a lock file that is not a regular file of the
// folder cannot be used, and says why.
#include "platform/uInstanceLock.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A process that runs for the whole test, stopped by its own pid.
class RunningChild {
public:
    RunningChild()
    {
        m_process.start("sleep", {"600"});
        m_process.waitForStarted(10000);
    }
    ~RunningChild()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    long Pid() const { return long(m_process.processId()); }

private:
    QProcess m_process;
};

long PidMax()
{
    QFile file("/proc/sys/kernel/pid_max");
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLong() : 0;
}

// "$RUN" stands for the pid of a process that runs, "$PIDMAX" for the kernel's pid_max (one above the largest pid).
struct PidCase {
    const char *name;
    std::string text;
    bool heldByTheRunningProcess;
};

void PrintTo(const PidCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string Expand(std::string text, long running)
{
    for (const auto &[mark, value] : {std::pair<std::string, long>{"$RUN", running}, {"$PIDMAX", PidMax()}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), std::to_string(value));
    return text;
}

class InstanceLockWithoutFileLocks : public ::testing::TestWithParam<PidCase> {};

} // namespace

TEST_P(InstanceLockWithoutFileLocks, TakesEveryLockButThatOfARunningProcess)
{
    const PidCase &c = GetParam();
    const RunningChild child;
    ASSERT_GT(child.Pid(), 0);
    ASSERT_GT(PidMax(), 1);
    TempDir dir;
    const std::string file = dir.write("settings/lumora.lock", Expand(c.text, child.Pid()));

    tInstanceLock lock(file);
    lock.InjectLockRefusal(ENOLCK);
    if (c.heldByTheRunningProcess) {
        EXPECT_EQ(lock.Acquire(), tInstanceLock::tState::Held);
        EXPECT_EQ(lock.HolderPid(), child.Pid());
        EXPECT_EQ(TempDir::read(file), Expand(c.text, child.Pid())) << "the holder's lock stays as it was";
    } else {
        EXPECT_EQ(lock.Acquire(), tInstanceLock::tState::Owned) << "a stale lock is taken over";
        EXPECT_EQ(TempDir::read(file), std::to_string(::getpid()) + "\n");
        lock.Release();
        EXPECT_FALSE(TempDir::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(
    LockFileTexts, InstanceLockWithoutFileLocks,
    ::testing::Values(
        PidCase{"RunningProcess", "$RUN\n", true}, PidCase{"RunningProcessWithoutLineEnd", "$RUN", true},
        // 2^32 - 1 is -1 as a pid_t: "every process" to kill(), which always answers.
        PidCase{"UnsignedMinusOne", "4294967295\n", false},
        // 2^32 + 1 is pid 1 as a pid_t, which always runs.
        PidCase{"WrapsToInit", "4294967297\n", false}, PidCase{"LongMax", "9223372036854775807\n", false},
        PidCase{"AboveLongMax", "9223372036854775808\n", false},
        PidCase{"FarAboveLongMax", "18446744073709551617000000000000\n", false},
        PidCase{"PidMaxItself", "$PIDMAX\n", false}, PidCase{"MinusOne", "-1\n", false},
        PidCase{"Zero", "0\n", false}, PidCase{"Empty", "", false}, PidCase{"PlusSign", "+$RUN\n", false},
        PidCase{"LeadingSpace", " $RUN\n", false}, PidCase{"LeadingZero", "0$RUN\n", false},
        PidCase{"TrailingWord", "$RUN abc\n", false}, PidCase{"TwoLineEnds", "$RUN\n\n", false},
        PidCase{"Hexadecimal", "0x10\n", false},
        // Past the 32 bytes read: a text the program never writes, whatever comes after the number.
        PidCase{"LongerThanAnyPid", "$RUN\n" + std::string(40, ' '), false}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

enum class Kind { Folder, LinkToAFile, DanglingLink, Fifo, FolderCannotBeMade };

struct UnusableCase {
    const char *name;
    Kind kind;
    const char *reason; // in the operator's words
};

void PrintTo(const UnusableCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstanceLockUnusable : public ::testing::TestWithParam<UnusableCase> {};

} // namespace

TEST_P(InstanceLockUnusable, IsUnavailableAndSaysWhy)
{
    const UnusableCase &c = GetParam();
    TempDir dir;
    std::string file = dir.path("settings/lumora.lock");
    QDir().mkpath(QString::fromStdString(dir.path("settings")));
    const std::string target = dir.write("target", "12\n");
    switch (c.kind) {
    case Kind::Folder:
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file)));
        break;
    case Kind::LinkToAFile:
        ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
        break;
    case Kind::DanglingLink:
        ASSERT_EQ(::symlink(dir.path("nowhere").c_str(), file.c_str()), 0);
        break;
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
    case Kind::FolderCannotBeMade:
        file = dir.path("target/settings/lumora.lock");
        break;
    }

    tInstanceLock lock(file);
    EXPECT_EQ(lock.Acquire(), tInstanceLock::tState::Unavailable);
    EXPECT_EQ(lock.State(), tInstanceLock::tState::Unavailable);
    EXPECT_NE(lock.LastError().find(c.reason), std::string::npos) << lock.LastError();
    lock.Release();
    EXPECT_EQ(TempDir::read(target), "12\n") << "nothing is written through a link";
    EXPECT_FALSE(TempDir::exists(dir.path("nowhere"))) << "a dangling link makes no file";
}

INSTANTIATE_TEST_SUITE_P(
    LockFileKinds, InstanceLockUnusable,
    ::testing::Values(UnusableCase{"Folder", Kind::Folder, "a zárolófájl helyén egy mappa van"},
                      UnusableCase{"LinkToAFile", Kind::LinkToAFile, "szimbolikus link"},
                      UnusableCase{"DanglingLink", Kind::DanglingLink, "szimbolikus link"},
                      UnusableCase{"Fifo", Kind::Fifo, "nem közönséges fájl"},
                      UnusableCase{"FolderCannotBeMade", Kind::FolderCannotBeMade, "mappa nem hozható létre"}),
    [](const auto &info) { return std::string(info.param.name); });
