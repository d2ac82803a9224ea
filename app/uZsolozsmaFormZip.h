#pragma once
// Reading a liturgy archive: the names of its entries and one entry's bytes, through libzip. An entry is read
// only up to a size limit, so a forged archive cannot fill the memory.

#include <cstdint>
#include <string>
#include <vector>

struct zip;

class tZipArchive {
public:
    static constexpr int64_t kMaxEntrySize = 16 * 1024 * 1024;

    explicit tZipArchive(int64_t maxEntrySize = kMaxEntrySize) : m_maxEntrySize(maxEntrySize) {}
    ~tZipArchive();
    tZipArchive(const tZipArchive &) = delete;
    tZipArchive &operator=(const tZipArchive &) = delete;

    // Opens the archive at path after checking its directory; false (with Error()) when it cannot be read.
    bool Open(const std::string &path);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }
    // The entry names in archive order.
    const std::vector<std::string> &Names() const { return m_names; }
    // The bytes of entry index; false (with Error()) when it cannot be read, fails its check sum or is larger
    // than the limit (by its directory entry or while reading).
    bool Extract(int index, std::string &bytes);
    const std::string &Error() const { return m_error; }
    // The last Extract failed on the limit.
    bool TooLarge() const { return m_tooLarge; }

private:
    int64_t m_maxEntrySize;
    zip *m_zip = nullptr;
    std::vector<std::string> m_names;
    std::string m_error;
    bool m_tooLarge = false;
};
