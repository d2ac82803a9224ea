#include "platform/uRegularFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

QByteArray NativePath(const std::string &path)
{
    return QFile::encodeName(QString::fromStdString(path));
}

namespace {

// Writes all of bytes to fd; the errno of a failed write, else 0.
int WriteAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

// The name of a new file beside path: path, the program's mark and six letters or digits. The mark keeps it
// apart from the names people give their own copies ("rend.dia.backup", "nagy.lmr.241224"), which a clean-up
// must never take for a leftover.
constexpr char kCopyMark[] = ".~lumora~";
constexpr char kCopyChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kCopySuffix = 6;

bool IsCopyChar(char c)
{
    return c != '\0' && std::strchr(kCopyChars, c) != nullptr;
}

// The local file systems, where a lease is refused for a writer and for nothing else, and every writer's opens
// and writes come as change notices. A network share's client refuses a lease also while the server has promised it
// nothing (no read oplock or delegation), which would look like a writer for good; neither it nor a FUSE mount
// tells of the other side's writers.
bool TellsWriters(const struct statfs &fs)
{
    switch (static_cast<uint32_t>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool LeasesTellWriters(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && TellsWriters(fs);
}

enum class tLease { Held, WriterOpen, CannotTell };

tLease PlaceReadLease(int fd)
{
    if (!LeasesTellWriters(fd))
        return tLease::CannotTell;
    // A writer's open breaks the lease, and the system tells the holder by a signal: SIGIO unless the descriptor
    // names another, and SIGIO's default ends the process. SIGURG's default does nothing, and nothing is to be
    // done: the lease is released as soon as the file is read.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return tLease::CannotTell;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        return tLease::Held;
    return errno == EAGAIN ? tLease::WriterOpen : tLease::CannotTell; // EACCES: another's file
}

void ReleaseLease(int fd)
{
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

// A file read under a read lease. The lease is released before the descriptor is closed: one left on a descriptor
// that lives on elsewhere would hold every writer's open.
class tLeasedFile final : public QFile {
public:
    ~tLeasedFile() override { close(); }
    void close() override
    {
        if (isOpen())
            ReleaseLease(handle());
        QFile::close();
    }
};

} // namespace

bool FileSystemTellsWriters(const std::string &path)
{
    struct statfs fs {};
    return ::statfs(NativePath(path).constData(), &fs) == 0 && TellsWriters(fs);
}

tRegularFile OpenRegularFile(const std::string &path, int64_t maxBytes, tLinks links, tWriters writers)
{
    tRegularFile result;
    // Opening never waits (a FIFO would hold the caller for good) and follows no link. What the descriptor is,
    // fstat tells, not the name, which may be replaced meanwhile.
    const int fd = ::open(NativePath(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == tLinks::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        result.Status = errno == ENOENT ? tRegularOpen::Missing : errno == ELOOP ? tRegularOpen::Link
                                                                                 : tRegularOpen::Failed;
        result.Error = std::strerror(errno);
        return result;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        result.Status = tRegularOpen::NotRegular;
        return result;
    }
    result.Size = status.st_size;
    if (status.st_size > maxBytes) {
        ::close(fd);
        result.Status = tRegularOpen::TooLarge;
        return result;
    }
    const tLease lease = writers == tWriters::Refuse ? PlaceReadLease(fd) : tLease::CannotTell;
    if (lease == tLease::WriterOpen) {
        ::close(fd);
        result.Status = tRegularOpen::BeingWritten;
        return result;
    }
    std::unique_ptr<QFile> file =
        lease == tLease::Held ? std::make_unique<tLeasedFile>() : std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (lease == tLease::Held)
            ReleaseLease(fd);
        ::close(fd);
        result.Error = file->errorString().toStdString();
        return result;
    }
    result.Status = tRegularOpen::Opened;
    result.File = std::move(file);
    return result;
}

std::optional<QByteArray> ReadRegularFile(const std::string &path, int64_t maxBytes)
{
    const tRegularFile opened = OpenRegularFile(path, maxBytes);
    if (opened.Status != tRegularOpen::Opened)
        return std::nullopt;
    // Read to the size as opened; one byte more tells that the file grew past the cap meanwhile.
    QByteArray bytes = opened.File->read(std::min<int64_t>(opened.Size, maxBytes) + 1);
    if (bytes.size() > maxBytes || opened.File->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

tReplacingFile::tReplacingFile(std::string path, mode_t mode) : m_path(std::move(path)), m_mode(mode) {}

tReplacingFile::~tReplacingFile()
{
    Drop();
}

void tReplacingFile::Drop()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(NativePath(m_temp).constData());
    m_temp.clear();
}

bool tReplacingFile::Open(std::string &error)
{
    Drop();
    // O_EXCL makes the file anew, never opening what stands at the name; the name keeps the pattern that
    // leftovers of a killed writer are found by (RemoveLeftoverCopies).
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = NewCopyPath(m_path);
        const int fd = ::open(NativePath(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m_mode);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = std::move(temp);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = std::strerror(errno);
    return false;
}

bool tReplacingFile::Write(const char *data, int64_t size, std::string &error)
{
    if (m_fd < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    const int failed = WriteAll(m_fd, QByteArray::fromRawData(data, qsizetype(size)));
    if (failed == 0)
        return true;
    error = std::strerror(failed);
    Drop();
    return false;
}

bool tReplacingFile::Sync(std::string &error)
{
    if (m_fd >= 0 && ::fsync(m_fd) == 0)
        return true;
    error = std::strerror(m_fd < 0 ? EBADF : errno);
    Drop();
    return false;
}

bool tReplacingFile::Commit(std::string &error)
{
    if (m_fd < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    int failed = ::close(m_fd) != 0 ? errno : 0;
    m_fd = -1;
    if (failed == 0 && ::rename(NativePath(m_temp).constData(), NativePath(m_path).constData()) != 0)
        failed = errno;
    if (failed != 0) {
        error = std::strerror(failed);
        Drop();
        return false;
    }
    m_temp.clear();
    return true;
}

std::string NewCopyPath(const std::string &path)
{
    std::string copy = path + kCopyMark;
    for (size_t i = 0; i < kCopySuffix; ++i)
        copy += kCopyChars[QRandomGenerator::global()->bounded(int(sizeof kCopyChars - 1))];
    return copy;
}

void RemoveLeftoverCopies(const std::string &path)
{
    const QByteArray native = NativePath(path);
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    const std::string prefix = native.mid(slash + 1).toStdString() + kCopyMark;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    // Each entry is judged by what stands at its name, not where a link there leads; unlinking one removes the
    // name only.
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + kCopySuffix || !name.starts_with(prefix))
            continue;
        const std::string_view suffix = name.substr(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(), IsCopyChar))
            continue;
        struct stat status {};
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool PutFileByRename(const std::string &path, const QByteArray &bytes, std::string &error, mode_t mode)
{
    tReplacingFile file(path, mode);
    return file.Open(error) && file.Write(bytes.constData(), bytes.size(), error) && file.Commit(error);
}

bool PutLinkByRename(const std::string &from, const std::string &to, std::string &error)
{
    RemoveLeftoverCopies(to); // of links made by a killed call before their rename
    const QByteArray source = NativePath(from), target = NativePath(to);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray copy = NativePath(NewCopyPath(to));
        if (::link(source.constData(), copy.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        const int failed = ::rename(copy.constData(), target.constData()) == 0 ? 0 : errno;
        // A rename between two names of one file does nothing and leaves the second name: it goes as well.
        ::unlink(copy.constData());
        if (failed == 0)
            return true;
        error = std::strerror(failed);
        return false;
    }
    error = std::strerror(errno);
    return false;
}

tMove MoveWithoutReplacing(const std::string &from, const std::string &to, std::string &error)
{
    const QByteArray source = NativePath(from), target = NativePath(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return tMove::Moved;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without that step (NFS): a second name for the file is refused as well where one stands.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return tMove::Moved;
        }
    }
    if (errno == EEXIST)
        return tMove::Occupied;
    error = std::strerror(errno);
    return tMove::Failed;
}

bool RemoveIfSame(const std::string &path, const QFile &file)
{
    const QByteArray native = NativePath(path);
    struct stat opened {}, named {};
    return ::fstat(file.handle(), &opened) == 0 && ::lstat(native.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && ::unlink(native.constData()) == 0;
}
