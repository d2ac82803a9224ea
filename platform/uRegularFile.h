#pragma once
// Files in folders that other programs and users can write to (a shared folder, the user's cache): read only when
// the name holds a regular file of bounded size, opened without waiting, so that a FIFO, a device or a link put in
// its place can neither hang the reader nor fill the memory; and written whole under a new name, then renamed.

#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <optional>
#include <string>

#include <QByteArray>

class QFile;

// path as the system calls take it: in the file name encoding of the locale.
QByteArray NativePath(const std::string &path);

// Whether the file system that holds path tells of the writers of its files: a local disk does, on this PC; a folder
// mounted from another PC or a file server, or through FUSE, does not see the other side's writes.
bool FileSystemTellsWriters(const std::string &path);

enum class tRegularOpen { Opened, Missing, Link, NotRegular, TooLarge, Failed, BeingWritten };

struct tRegularFile {
    tRegularOpen Status = tRegularOpen::Failed;
    std::unique_ptr<QFile> File; // open for reading when Opened
    int64_t Size = 0;            // the size when opened, also for TooLarge
    std::string Error;           // the system's reason when Failed
};

// Whether a link at the name is followed: never in a folder that others write to; the user's own files may be
// links of the user's making.
enum class tLinks { Refuse, Follow };

// Whether a file that another process holds open for writing is refused (BeingWritten), to be tried again later.
// The system can tell on the local file systems of this PC, for the reader's own files (any file, where the reader
// may lease any): a read lease cannot be placed on a file open for writing. The file opened then holds that lease
// until it is closed, so that no writer opens it while it is read: a writer's open waits for the close, or fails
// where it would wait. Where the system cannot tell, the file is opened as with Ignore; on a network share the
// server's share modes keep a reader from a file that its writer holds so.
enum class tWriters { Ignore, Refuse };

// Opens path for reading when it names a regular file of at most maxBytes.
tRegularFile OpenRegularFile(const std::string &path, int64_t maxBytes, tLinks links = tLinks::Refuse,
                             tWriters writers = tWriters::Ignore);
// The whole file as OpenRegularFile accepts it; nullopt for anything else, also when it grows past maxBytes while
// it is read.
std::optional<QByteArray> ReadRegularFile(const std::string &path, int64_t maxBytes);

// A file put at path by way of a new file beside it ("path.~lumora~a1B2c3", see NewCopyPath), made for this write
// alone and renamed over path on Commit: path holds the old or the new bytes, never a part, and whatever stood at
// path (a link, a FIFO) is replaced, never written through. An uncommitted copy is removed. Flushed to disk only
// when Sync is called before Commit; caches and link messages, which a crash may lose, skip it. Each failing call
// gives the system's reason in error.
class tReplacingFile {
public:
    // mode as for open(2): the process's umask still applies.
    tReplacingFile(std::string path, mode_t mode);
    ~tReplacingFile();
    tReplacingFile(const tReplacingFile &) = delete;
    tReplacingFile &operator=(const tReplacingFile &) = delete;

    bool Open(std::string &error);
    bool Write(const char *data, int64_t size, std::string &error);
    bool Sync(std::string &error);
    bool Commit(std::string &error);

private:
    void Drop();

    std::string m_path;
    mode_t m_mode;
    std::string m_temp; // the new file while it is not yet renamed
    int m_fd = -1;
};

// A name for a new file beside path that only this program makes: path, the program's mark and six random letters
// or digits. Only names of this form are ever removed as leftovers.
std::string NewCopyPath(const std::string &path);
// Removes the new files that writers of path killed before their rename left beside it, which no later write
// replaces: regular files named as NewCopyPath names them. A link, a folder or anything else of such a name
// stays, no link is followed, and every other name (a person's own "path.backup") is left alone.
void RemoveLeftoverCopies(const std::string &path);

// The whole of bytes put at path through a tReplacingFile; by default readable by the user alone.
bool PutFileByRename(const std::string &path, const QByteArray &bytes, std::string &error, mode_t mode = 0600);

// Gives from's file the name to as well, in one step over whatever file stands at to: a second name made beside to
// is renamed over it, so that to holds what it held or from's file, never nothing. False, with the system's reason
// in error, where the file system has no second names (FAT).
bool PutLinkByRename(const std::string &from, const std::string &to, std::string &error);

enum class tMove { Moved, Occupied, Failed };
// Renames from to to unless something stands at to (Occupied), in one step, so that an entry put at to meanwhile
// is never replaced; where the file system has no such rename, by a second name made for the file and the first
// removed. Failed, with the system's reason in error, where neither can be done.
tMove MoveWithoutReplacing(const std::string &from, const std::string &to, std::string &error);
// Removes path when it still names the file open in file (not a newer one put there since it was opened).
bool RemoveIfSame(const std::string &path, const QFile &file);
