#include "platform/uRegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const std::string &path)
{
    return QFile::encodeName(QString::fromStdString(path));
}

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

} // namespace

tRegularFile OpenRegularFile(const std::string &path, int64_t maxBytes)
{
    tRegularFile result;
    // Opening never waits (a FIFO would hold the caller for good) and follows no link. What the descriptor is,
    // fstat tells, not the name, which may be replaced meanwhile.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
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
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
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

bool PutFileByRename(const std::string &path, const QByteArray &bytes, std::string &error)
{
    // mkostemp makes the file anew (never opening what stands at the name) and readable by the user alone.
    QByteArray temp = Native(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int failed = WriteAll(fd, bytes);
    if (::close(fd) != 0 && failed == 0)
        failed = errno;
    if (failed == 0 && ::rename(temp.constData(), Native(path).constData()) != 0)
        failed = errno;
    if (failed == 0)
        return true;
    ::unlink(temp.constData());
    error = std::strerror(failed);
    return false;
}
