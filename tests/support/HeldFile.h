#pragma once
// A file that a test holds open as another program would (a writer of another make, a reader), with the open
// flags given, until it is closed or goes.

#include <fcntl.h>
#include <string>
#include <unistd.h>

class HeldFile {
public:
    HeldFile(const std::string &path, int flags) : m_fd(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
    ~HeldFile() { Close(); }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool Open() const { return m_fd >= 0; }
    bool Write(const std::string &bytes)
    {
        return m_fd >= 0 && ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    // Writes bytes over the file's bytes from offset at, as a writer that rewrites a part in place.
    bool WriteAt(const std::string &bytes, off_t at)
    {
        return m_fd >= 0 && ::pwrite(m_fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size());
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};
