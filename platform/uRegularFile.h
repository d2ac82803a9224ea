#pragma once
// Files in folders that other programs and users can write to (a shared folder, the user's cache): read only when
// the name holds a regular file of bounded size, opened without waiting, so that a FIFO, a device or a link put in
// its place can neither hang the reader nor fill the memory; and written whole under a new name, then renamed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>

class QFile;

enum class tRegularOpen { Opened, Missing, Link, NotRegular, TooLarge, Failed };

struct tRegularFile {
    tRegularOpen Status = tRegularOpen::Failed;
    std::unique_ptr<QFile> File; // open for reading when Opened
    int64_t Size = 0;            // the size when opened, also for TooLarge
    std::string Error;           // the system's reason when Failed
};

// Opens path for reading when it names a regular file of at most maxBytes; a link is never followed.
tRegularFile OpenRegularFile(const std::string &path, int64_t maxBytes);
// The whole file as OpenRegularFile accepts it; nullopt for anything else, also when it grows past maxBytes while
// it is read.
std::optional<QByteArray> ReadRegularFile(const std::string &path, int64_t maxBytes);

// Puts bytes into path by way of a new file beside it, made for this write alone and renamed over path: path holds
// the old or the new bytes, never a part, and whatever stood at path (a link, a FIFO) is replaced, never written
// through. Not flushed to disk: for files that a crash may lose, such as caches. False, with the system's reason
// in error, when the folder takes no new file or the rename fails; the new file is then removed.
bool PutFileByRename(const std::string &path, const QByteArray &bytes, std::string &error);
