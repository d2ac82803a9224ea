#pragma once
// Crash-safe replacement of a song-store file: the new text goes to a temporary file first, the old file becomes
// the backup, and a failed last step puts the backup back. The file operations are an interface so tests can fail each step.

#include "core/uResult.h"

#include <string>

class tSaveFileOps {
public:
    enum class tWriteError { None, Create, Write };

    virtual ~tSaveFileOps() = default;
    // Creates path anew and writes bytes to it, flushed to disk and closed.
    virtual tWriteError WriteFile(const std::string &path, const std::string &bytes);
    virtual bool Exists(const std::string &path);
    virtual bool Remove(const std::string &path);
    virtual bool Rename(const std::string &from, const std::string &to);
};

// The real file system.
tSaveFileOps &DefaultSaveFileOps();

// Puts bytes into target by way of temp: temp written and checked, the old backup deleted, target renamed to
// backup (when it exists), temp renamed to target. On failure target keeps its old content and temp is gone.
tResult ReplaceFileSafely(const std::string &target, const std::string &temp, const std::string &backup,
                          const std::string &bytes, tSaveFileOps &ops);

// Moves target to backup (the old backup deleted first).
tResult MoveToBackup(const std::string &target, const std::string &backup, tSaveFileOps &ops);
