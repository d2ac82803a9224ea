#pragma once
// A writer of the shared folder that is not Lumora's sender: it creates a file at its name and writes it in
// pieces, holding it open until it is done.

#include <fcntl.h>
#include <string>
#include <unistd.h>

class InPlaceWriter {
public:
    explicit InPlaceWriter(const std::string &path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    {
    }
    ~InPlaceWriter() { Close(); }
    InPlaceWriter(const InPlaceWriter &) = delete;
    InPlaceWriter &operator=(const InPlaceWriter &) = delete;

    bool Write(const std::string &bytes)
    {
        return m_fd >= 0 && ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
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
