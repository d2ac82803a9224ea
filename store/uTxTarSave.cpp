/*
 * The real file operations behind the crash-safe save, and the save steps built on them.
 * tSaveFileOps turns Qt file calls and POSIX unlink, rename, open and fsync into plain results,
 * and each failure leaves the system's words in m_lastError for the message the caller builds.
 * ReplaceFileSafely drives these operations in a fixed order: write temp, make the backup, rename
 * temp over the target, sync the folder. LeftoverCopy and LeftoverCopyText name what a save left
 * behind when the file is missing. FileStampOf and MayOverwrite catch a change made by someone
 * else before it is overwritten.
 */
#include "store/uTxTarSave.h"

#include "core/uPaths.h"
#include "core/uRoutines.h"
#include "platform/uRegularFile.h"
#include "platform/uUiServices.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void tSaveFileOps::NoteError()
{
    // errno is read here, so this must follow the failing system call directly, before another
    // call can change it.
    m_lastError = std::strerror(errno);
}

tSaveFileOps::tWriteError tSaveFileOps::WriteFile(const std::string &path, const std::string &bytes)
{
    QFile file(QStr(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        NoteError(StdStr(file.errorString()));
        return tWriteError::Create;
    }
    // The && chain stops at the first failed step, so flush and fsync run only after a full write.
    // fsync pushes the bytes to the disk before the caller renames the file.
    const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size())
                         && file.flush() && ::fsync(file.handle()) == 0;
    if (!written)
        NoteError(file.error() != QFileDevice::NoError ? StdStr(file.errorString()) : std::strerror(errno));
    file.close();
    // close can fail too, so the error is checked again after it.
    return written && file.error() == QFileDevice::NoError ? tWriteError::None : tWriteError::Write;
}

bool tSaveFileOps::Exists(const std::string &path)
{
    return QFileInfo::exists(QStr(path));
}

bool tSaveFileOps::IsRegularFile(const std::string &path)
{
    return QFileInfo(QStr(path)).isFile();
}

bool tSaveFileOps::Remove(const std::string &path)
{
    if (::unlink(NativePath(path).constData()) == 0)
        return true;
    NoteError();
    return false;
}

bool tSaveFileOps::Rename(const std::string &from, const std::string &to)
{
    if (::rename(NativePath(from).constData(), NativePath(to).constData()) == 0)
        return true;
    NoteError();
    return false;
}

bool tSaveFileOps::Link(const std::string &from, const std::string &to)
{
    std::string error;
    if (PutLinkByRename(from, to, error))
        return true;
    NoteError(error);
    return false;
}

tSaveFileOps::tWriteError tSaveFileOps::PutFile(const std::string &path, const std::string &bytes)
{
    // What an earlier write killed before its rename left beside path goes first, so that nothing piles up.
    RemoveLeftoverCopies(path);
    tReplacingFile file(path, 0666);
    std::string error;
    if (!file.Open(error)) {
        NoteError(error);
        return tWriteError::Create;
    }
    // Open failing gives Create; a failure in any later step gives Write. error holds the words of
    // whichever step failed.
    if (file.Write(bytes.data(), int64_t(bytes.size()), error) && file.Sync(error) && file.Commit(error))
        return tWriteError::None;
    NoteError(error);
    return tWriteError::Write;
}

bool tSaveFileOps::Copy(const std::string &from, const std::string &to)
{
    QFile source(QStr(from));
    if (!source.open(QIODevice::ReadOnly)) {
        NoteError(StdStr(source.errorString()));
        return false;
    }
    // The whole file is read into memory and passed on as one string.
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        NoteError(StdStr(source.errorString()));
        return false;
    }
    // One step of its own, also for a test's ops that count or fail PutFile.
    return tSaveFileOps::PutFile(to, std::string(bytes.constData(), size_t(bytes.size()))) == tWriteError::None;
}

void tSaveFileOps::SyncFolder(const std::string &folder)
{
    // An empty folder means the current directory. A folder that cannot be opened or synced is not
    // reported, because the names are already in place.
    const int fd = ::open(NativePath(folder.empty() ? "." : folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

tSaveFileOps &DefaultSaveFileOps()
{
    // One instance, made on first use and shared by every caller, so its LastError is the last
    // failure from any of them.
    static tSaveFileOps ops;
    return ops;
}

namespace {

tResult Fail(tResultCode code, const std::string &path, const std::string &text, const std::string &cause = {})
{
    // For example, path "a.txt", text "x" and cause "No space" give "a.txt\nx (No space)"; an
    // empty cause adds no parentheses.
    return tResult::Failure(code, path + "\n" + text + (cause.empty() ? "" : " (" + cause + ")"));
}

// A second name for the old file, so that its name is never removed; without second names (FAT), a copy. Either
// takes the backup's name in one step, so the older backup stays until the new one replaces it.
tResult MakeBackup(const std::string &target, const std::string &backup, tSaveFileOps &ops)
{
    // Copy is tried only after Link fails, so LastError then holds the Copy's words.
    if (!ops.Link(target, backup) && !ops.Copy(target, backup))
        return Fail(tResultCode::BackupFailed, backup, "biztonsági másolat nem készíthető!", ops.LastError());
    return tResult::Success();
}

// A missing target has no old text to keep, but the copies a save left of it (the backup, a temporary file that
// a crash may have cut off) may be all there is of it: they stay as they are, and the new text takes the name
// only once it is whole on the disk.
tResult PutMissingTarget(const std::string &target, const std::string &bytes, tSaveFileOps &ops)
{
    switch (ops.PutFile(target, bytes)) {
    case tSaveFileOps::tWriteError::Create:
        return Fail(tResultCode::CreateFailed, target, "fájl nem hozható létre! Létezik és írható a könyvtár?",
                    ops.LastError());
    case tSaveFileOps::tWriteError::Write:
        return Fail(tResultCode::WriteFailed, target, "fájl írása sikertelen! Van elég hely a lemezen?",
                    ops.LastError());
    case tSaveFileOps::tWriteError::None:
        break;
    }
    // The folder is synced so that the new name itself survives a power loss.
    ops.SyncFolder(ExtractFilePath(target));
    return tResult::Success();
}

} // namespace

tResult MoveToBackup(const std::string &target, const std::string &backup, tSaveFileOps &ops)
{
    if (!ops.Rename(target, backup))
        return Fail(tResultCode::RenameFailed, target, "fájl nem nevezhető át biztonsági másolattá!", ops.LastError());
    return tResult::Success();
}

tResult ReplaceFileSafely(const std::string &target, const std::string &temp, const std::string &backup,
                          const std::string &bytes, tSaveFileOps &ops)
{
    if (!ops.Exists(target))
        return PutMissingTarget(target, bytes, ops);
    if (!ops.IsRegularFile(target))
        return Fail(tResultCode::NotAFile, target, "nem közönséges fájl (például mappa), nem írható felül!");
    if (ops.Exists(temp))
        ops.Remove(temp); // a save cut off while writing; creating it anew reports what is wrong
    switch (ops.WriteFile(temp, bytes)) {
    case tSaveFileOps::tWriteError::Create:
        return Fail(tResultCode::CreateFailed, temp, "fájl nem hozható létre! Létezik és írható a könyvtár?",
                    ops.LastError());
    case tSaveFileOps::tWriteError::Write: {
        // The cause is kept before Remove, which may overwrite LastError with its own failure.
        const std::string cause = ops.LastError();
        ops.Remove(temp);
        return Fail(tResultCode::WriteFailed, temp, "fájl írása sikertelen! Van elég hely a lemezen?", cause);
    }
    case tSaveFileOps::tWriteError::None:
        break;
    }
    // The backup is made before the rename. If the rename then fails, the old target still holds
    // the name and also has its backup.
    if (const tResult backedUp = MakeBackup(target, backup, ops); !backedUp) {
        ops.Remove(temp);
        return backedUp;
    }
    // Once the backup exists, a failed rename leaves only temp to clean up.
    if (!ops.Rename(temp, target)) {
        const std::string cause = ops.LastError();
        ops.Remove(temp);
        return Fail(tResultCode::RenameFailed, target, "fájl nem írható felül! Az előző változat megmaradt.", cause);
    }
    ops.SyncFolder(ExtractFilePath(target));
    return tResult::Success();
}

std::string LeftoverCopy(const std::string &path, const std::string &temp, const std::string &backup)
{
    // Any existing path, even a folder, means there is no leftover copy to offer.
    if (QFileInfo::exists(QStr(path)))
        return {};
    // The backup comes before temp because it was once a whole file under the name.
    if (QFileInfo(QStr(backup)).isFile())
        return backup;
    return QFileInfo(QStr(temp)).isFile() ? temp : std::string();
}

std::string LeftoverCopyText(const std::string &copy)
{
    // The ".$$$" ending marks the temporary file; any other copy is described as the backup.
    if (copy.ends_with(".$$$"))
        return "Megvan viszont egy félbeszakadt mentés fájlja, a vége hiányozhat: \"" + copy + "\"";
    return "Megvan viszont a legutóbbi mentés másolata: \"" + copy + "\"";
}

tFileStamp FileStampOf(const std::string &path)
{
    tFileStamp stamp;
    // Known is set even when stat fails. A file missing at read time then gets Exists false, so a
    // file that appears later no longer matches.
    stamp.Known = true;
    struct stat st {};
    if (::stat(NativePath(path).constData(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = uint64_t(st.st_dev);
    stamp.Inode = uint64_t(st.st_ino);
    stamp.Size = int64_t(st.st_size);
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

bool MayOverwrite(const std::string &path, const tFileStamp &stamp)
{
    // The defaulted == compares every field, so a new inode after another save by rename counts as
    // a change even with the same size and time.
    if (!stamp.Known || FileStampOf(path) == stamp)
        return true;
    const std::string question =
        "A fájl megváltozott, mióta a program beolvasta (talán a Lumora egy másik példánya mentette):\n" + path +
        "\nFelülírjuk? Igen: a másik változás elvész. Nem: ez a mentés elmarad, a módosítás csak most, "
        "a programban látszik.";
    // Only an explicit Yes allows the overwrite; DefButton2 makes No the default answer.
    return VerifyBox(question, MsgButtons::YesNo | MsgButtons::DefButton2) == MsgResult::Yes;
}
