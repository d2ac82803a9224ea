#pragma once
// A folder nothing can be written into, also for root, who writes through a folder's missing write permission:
// a read-only bind mount of the folder when the tests run as root, its write permission taken away otherwise.

#include <string>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder);
    // The folder is writable again.
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Creating a file in the folder really fails; otherwise Why says what could not be done (skip the test then).
    bool Ready() const { return m_why.empty(); }
    const std::string &Why() const { return m_why; }

private:
    std::string m_folder;
    bool m_mounted = false;
    bool m_chmodded = false;
    std::string m_why;
};
