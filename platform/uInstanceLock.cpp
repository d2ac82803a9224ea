#include "platform/uInstanceLock.h"

#include "platform/uRegistry.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long ReadPid(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}

// The pid only tells a second start whom it met; the hold on the file is what locks.
void WritePid(int fd)
{
    const std::string text = std::to_string(long(::getpid())) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        qWarning("Instance lock: the process id could not be written: %s", std::strerror(errno));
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
    m_lastError = what + " " + m_file + ": " + std::strerror(error);
    return m_state = tState::Unavailable;
}

tInstanceLock::tState tInstanceLock::Acquire()
{
    if (m_state == tState::Owned)
        return m_state;
    m_holderPid = 0;
    m_lastError.clear();
    if (!MakeSettingsFolder(QFileInfo(QString::fromStdString(m_file)).absolutePath().toStdString(), m_lastError))
        return m_state = tState::Unavailable;
    // A few rounds at most: each one lost only to a copy that ended and removed its file at that moment.
    for (int round = 0; round < 10; ++round) {
        const int fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return Fail("cannot open", errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                m_holderPid = ReadPid(fd);
                ::close(fd);
                return m_state = tState::Held;
            }
            m_fd = fd;
            if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP)
                return TakeWithoutFileLock();
            Release();
            return Fail("cannot lock", error);
        }
        if (!NamesTheFile(fd, m_file)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        WritePid(fd);
        return m_state = tState::Owned;
    }
    return Fail("cannot keep hold of", EAGAIN);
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
