#include "platform/uInstanceLock.h"

#include "platform/uRegistry.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// PID_MAX_LIMIT of a 64-bit kernel, less one: no process id is ever larger.
constexpr long kKernelLargestPid = 4194303;

// The number text holds as a process id is written: decimal digits without a leading zero, one line end after
// them at most; 0 unless it lies in 1..max. So no text longer than max's digits counts.
long DecimalUpTo(std::string_view text, long max)
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (text.empty() || text.front() == '0')
        return 0;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > max)
            return 0; // also keeps a long run of digits from overflowing
    }
    return value;
}

// Up to capacity bytes from the start of fd, read only when it is a regular file; false when it holds more.
bool ReadSmall(int fd, char *text, size_t capacity, size_t &length)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const ssize_t n = ::pread(fd, text, capacity, 0);
    if (n < 0 || size_t(n) == capacity)
        return false;
    length = size_t(n);
    return true;
}

// The largest process id of this system: one below the kernel's pid_max.
long LargestPid()
{
    const int fd = ::open("/proc/sys/kernel/pid_max", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return kKernelLargestPid;
    char text[24];
    size_t length = 0;
    const bool read = ReadSmall(fd, text, sizeof text, length);
    ::close(fd);
    const long pidMax = read ? DecimalUpTo({text, length}, kKernelLargestPid + 1) : 0;
    return pidMax > 1 ? pidMax - 1 : kKernelLargestPid;
}

// The process the lock file names; 0 when its text is not a process id of this system (a stale lock).
long ReadPid(int fd)
{
    char text[32];
    size_t length = 0;
    return ReadSmall(fd, text, sizeof text, length) ? DecimalUpTo({text, length}, LargestPid()) : 0;
}

// The pid only tells a second start whom it met; the hold on the file is what locks.
void WritePid(int fd)
{
    const std::string text = std::to_string(long(::getpid())) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        qWarning("Instance lock: the process id could not be written: %s", std::strerror(errno));
}

// What stands in the way when the lock file cannot be opened, as the operator is told.
std::string OpenFailure(int error)
{
    switch (error) {
    case ELOOP:
        return "a zárolófájl szimbolikus link, ilyet a program nem használ";
    case EISDIR:
        return "a zárolófájl helyén egy mappa van";
    case EACCES:
    case EPERM:
        return "a zárolófájl nem nyitható meg írásra: a fájl vagy a mappa másé, vagy nincs rá írási jog";
    case EROFS:
        return "a mappa csak olvasható lemezen van";
    default:
        return "a zárolófájl nem nyitható meg";
    }
}

bool ProcessRuns(long pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The descriptor still names the file at path. A copy that ends removes its lock file; a hold taken on a file
// removed meanwhile would lock nothing.
bool NamesTheFile(int fd, const std::string &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

tInstanceLock::tInstanceLock(std::string file) : m_file(std::move(file)) {}

tInstanceLock::~tInstanceLock()
{
    Release();
}

std::string tInstanceLock::FileBeside(const std::string &settingsFile)
{
    return QFileInfo(QString::fromStdString(settingsFile)).absolutePath().toStdString() + "/lumora.lock";
}

tInstanceLock::tState tInstanceLock::Fail(const std::string &what, int error)
{
    m_lastError = m_file + "\n" + what + (error != 0 ? " (" + std::string(std::strerror(error)) + ")" : "");
    return m_state = tState::Unavailable;
}

int tInstanceLock::LockFile(int fd) const
{
    if (m_lockRefusal != 0)
        return m_lockRefusal;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

tInstanceLock::tState tInstanceLock::Acquire()
{
    if (m_state == tState::Owned)
        return m_state;
    m_holderPid = 0;
    m_lastError.clear();
    std::string folderError;
    if (!MakeSettingsFolder(QFileInfo(QString::fromStdString(m_file)).absolutePath().toStdString(), folderError)) {
        std::replace(folderError.begin(), folderError.end(), '\n', ' ');
        return Fail(folderError, 0);
    }
    // A few rounds at most: each one lost only to a copy that ended and removed its file at that moment.
    for (int round = 0; round < 10; ++round) {
        // Never waits (on a FIFO put in its place) and follows no link.
        const int fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (fd < 0) {
            const int error = errno;
            return Fail(OpenFailure(error), error);
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return Fail("a zárolófájl nem közönséges fájl", 0);
        }
        if (const int error = LockFile(fd); error != 0) {
            if (error == EWOULDBLOCK) {
                m_holderPid = ReadPid(fd);
                ::close(fd);
                return m_state = tState::Held;
            }
            m_fd = fd;
            if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP)
                return TakeWithoutFileLock();
            Release();
            return Fail("a zárolófájl nem zárolható", error);
        }
        if (!NamesTheFile(fd, m_file)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        WritePid(fd);
        return m_state = tState::Owned;
    }
    return Fail("a zárolófájl nem tartható meg: újra és újra eltűnik", 0);
}

// A file system that keeps no locks: the process id in the file decides, the way it would be read by hand.
tInstanceLock::tState tInstanceLock::TakeWithoutFileLock()
{
    const long pid = ReadPid(m_fd);
    if (pid != long(::getpid()) && ProcessRuns(pid)) {
        ::close(m_fd);
        m_fd = -1;
        m_holderPid = pid;
        return m_state = tState::Held;
    }
    WritePid(m_fd);
    return m_state = tState::Owned;
}

void tInstanceLock::Release()
{
    if (m_fd < 0)
        return;
    if (m_state == tState::Owned && NamesTheFile(m_fd, m_file))
        ::unlink(m_file.c_str()); // still held, so no other copy can take it between the two calls
    ::close(m_fd);
    m_fd = -1;
    m_state = tState::Free;
}
