#pragma once
// A temporary folder for one test, with small helpers to write and read files byte for byte.

#include <QTemporaryDir>
#include <string>

class TempDir {
public:
    TempDir();
    // Absolute path of name inside the folder ("/" separated).
    std::string path(const std::string &name = "") const;
    std::string write(const std::string &name, const std::string &bytes) const;
    static std::string read(const std::string &path);
    static bool exists(const std::string &path);

private:
    QTemporaryDir m_dir;
};
