#pragma once
// Crash-safe replacement of a song-store or song-order file: the new text goes to a temporary file first, the old
// file gets a second name as the backup, and the temporary file then takes the name in one step, so the name
// always holds a whole file. The file operations are an interface so tests can fail or cut off each step.

#include "core/uResult.h"

#include <cstdint>
#include <string>

// What a file was on disk when the program read or last wrote it. A save compares it with the file as it is now,
// so that a change made meanwhile by someone else (another copy of the program) is not overwritten in silence.
struct tFileStamp {
    bool Known = false; // never read: nothing to compare with
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0; // a save by rename gives the name a new file
    int64_t Size = 0;
    int64_t ModifiedNs = 0;

    bool operator==(const tFileStamp &) const = default;
};

// The file at path as it is now (Known; Exists false when there is none).
tFileStamp FileStampOf(const std::string &path);

// Whether a save may replace path, whose stamp when read was stamp: yes when nothing changed it since (or nothing
// is known); otherwise the operator is asked whether to overwrite the change, and No is the default answer.
bool MayOverwrite(const std::string &path, const tFileStamp &stamp);

class tSaveFileOps {
public:
    enum class tWriteError { None, Create, Write };

    virtual ~tSaveFileOps() = default;
    // Creates path anew and writes bytes to it, flushed to disk and closed.
    virtual tWriteError WriteFile(const std::string &path, const std::string &bytes);
    virtual bool Exists(const std::string &path);
    // False for a folder, a device or a pipe (and for a missing path).
    virtual bool IsRegularFile(const std::string &path);
    virtual bool Remove(const std::string &path);
    // Moves from onto to in one step, replacing a file of that name.
    virtual bool Rename(const std::string &from, const std::string &to);
    // Gives from's file the second name to (a hard link), replacing a file at to in one step; false where the file
    // system has none.
    virtual bool Link(const std::string &from, const std::string &to);
    // Puts bytes at path by way of a new file beside it, flushed to disk and then renamed, so that path never
    // holds a part of them.
    virtual tWriteError PutFile(const std::string &path, const std::string &bytes);
    // Copies from to to as PutFile puts bytes.
    virtual bool Copy(const std::string &from, const std::string &to);
    // Makes the names changed in folder durable.
    virtual void SyncFolder(const std::string &folder);
    // The system's words for the last failed call, for the error message.
    virtual std::string LastError() const { return m_lastError; }

protected:
    void NoteError();
    void NoteError(const std::string &text) { m_lastError = text; }

private:
    std::string m_lastError;
};

// The real file system.
tSaveFileOps &DefaultSaveFileOps();

// Puts bytes into target by way of temp: temp written and flushed, backup made a second name of the old target
// (an older backup replaced in one step), temp renamed over target, the folder synced. The name never goes
// missing: at every step target holds the old or the new text. A target that is not a regular file is an error and
// stays untouched. A missing target takes the bytes by way of a new file of its own (PutFile), so that its backup
// and a leftover temp, the copies a recovery may need, stay as they are; a leftover temp, which a crash may have
// cut off, never takes the name.
tResult ReplaceFileSafely(const std::string &target, const std::string &temp, const std::string &backup,
                          const std::string &bytes, tSaveFileOps &ops);

// Moves target to backup (an older backup replaced).
tResult MoveToBackup(const std::string &target, const std::string &backup, tSaveFileOps &ops);

// The copy a save left of path when path itself is missing: the backup, which was a whole file under the name,
// or else the temporary file, which a crash may have cut off; empty when path exists or there is none.
std::string LeftoverCopy(const std::string &path, const std::string &temp, const std::string &backup);
// The line of the recovery question that names the copy: a temporary file is said to be a cut-off save, whose end
// may be missing.
std::string LeftoverCopyText(const std::string &copy);
