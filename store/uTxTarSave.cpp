#include "store/uTxTarSave.h"

#include "core/uPaths.h"
#include "core/uRoutines.h"
#include "platform/uUiServices.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const std::string &path)
{
    return QFile::encodeName(QStr(path));
}

} // namespace

void tSaveFileOps::NoteError()
{
    m_lastError = std::strerror(errno);
}

tSaveFileOps::tWriteError tSaveFileOps::WriteFile(const std::string &path, const std::string &bytes)
{
    QFile file(QStr(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        NoteError(StdStr(file.errorString()));
        return tWriteError::Create;
    }
    const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size())
                         && file.flush() && ::fsync(file.handle()) == 0;
    if (!written)
        NoteError(file.error() != QFileDevice::NoError ? StdStr(file.errorString()) : std::strerror(errno));
    file.close();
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
    if (::unlink(Native(path).constData()) == 0)
        return true;
    NoteError();
    return false;
}

bool tSaveFileOps::Rename(const std::string &from, const std::string &to)
{
    if (::rename(Native(from).constData(), Native(to).constData()) == 0)
        return true;
    NoteError();
    return false;
}

bool tSaveFileOps::Link(const std::string &from, const std::string &to)
{
    if (::link(Native(from).constData(), Native(to).constData()) == 0)
        return true;
    NoteError();
    return false;
}

bool tSaveFileOps::Copy(const std::string &from, const std::string &to)
{
    QFile source(QStr(from));
    if (!source.open(QIODevice::ReadOnly)) {
        NoteError(StdStr(source.errorString()));
        return false;
    }
    const QByteArray bytes = source.readAll();
    return WriteFile(to, std::string(bytes.constData(), static_cast<size_t>(bytes.size()))) == tWriteError::None;
}

void tSaveFileOps::SyncFolder(const std::string &folder)
{
    const int fd = ::open(Native(folder.empty() ? "." : folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

tSaveFileOps &DefaultSaveFileOps()
{
    static tSaveFileOps ops;
    return ops;
}

namespace {

tResult Fail(tResultCode code, const std::string &path, const std::string &text, const std::string &cause = {})
{
    return tResult::Failure(code, path + "\n" + text + (cause.empty() ? "" : " (" + cause + ")"));
}

// A second name for the old file, so that its name is never removed.
tResult MakeBackup(const std::string &target, const std::string &backup, tSaveFileOps &ops)
{
    if (ops.Exists(backup) && !ops.Remove(backup))
        return Fail(tResultCode::RemoveFailed, backup, "régi biztonsági másolat nem törölhető!", ops.LastError());
    if (!ops.Link(target, backup) && !ops.Copy(target, backup)) {
        const std::string cause = ops.LastError();
        ops.Remove(backup); // a half-made copy is no backup
        return Fail(tResultCode::BackupFailed, backup, "biztonsági másolat nem készíthető!", cause);
    }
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
    if (ops.Exists(target) && !ops.IsRegularFile(target))
        return Fail(tResultCode::NotAFile, target, "nem közönséges fájl (például mappa), nem írható felül!");
    if (ops.Exists(temp)) {
        // Beside a missing target the leftover is the newest text there is: it takes the name and so becomes the
        // backup below. Beside an existing target it is a save cut off while writing, and is written anew.
        if (!ops.Exists(target) && ops.IsRegularFile(temp)) {
            if (!ops.Rename(temp, target))
                return Fail(tResultCode::RenameFailed, temp, "félbeszakadt mentés fájlja nem nevezhető át!",
                            ops.LastError());
        } else {
            ops.Remove(temp); // creating it anew reports what is wrong
        }
    }
    switch (ops.WriteFile(temp, bytes)) {
    case tSaveFileOps::tWriteError::Create:
        return Fail(tResultCode::CreateFailed, temp, "fájl nem hozható létre! Létezik és írható a könyvtár?",
                    ops.LastError());
    case tSaveFileOps::tWriteError::Write: {
        const std::string cause = ops.LastError();
        ops.Remove(temp);
        return Fail(tResultCode::WriteFailed, temp, "fájl írása sikertelen! Van elég hely a lemezen?", cause);
    }
    case tSaveFileOps::tWriteError::None:
        break;
    }
    if (ops.Exists(target)) {
        const tResult backedUp = MakeBackup(target, backup, ops);
        if (!backedUp) {
            ops.Remove(temp);
            return backedUp;
        }
    }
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
    if (QFileInfo::exists(QStr(path)))
        return {};
    const QFileInfo t(QStr(temp));
    const QFileInfo b(QStr(backup));
    if (t.isFile() && (!b.isFile() || t.lastModified() >= b.lastModified()))
        return temp;
    return b.isFile() ? backup : std::string();
}

tFileStamp FileStampOf(const std::string &path)
{
    tFileStamp stamp;
    stamp.Known = true;
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = uint64_t(st.st_dev);
    stamp.Inode = uint64_t(st.st_ino);
    stamp.Size = int64_t(st.st_size);
    stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

bool MayOverwrite(const std::string &path, const tFileStamp &stamp)
{
    if (!stamp.Known || FileStampOf(path) == stamp)
        return true;
    const std::string question =
        "A fájl megváltozott, mióta a program beolvasta (talán a Lumora egy másik példánya mentette):\n" + path +
        "\nFelülírjuk? Igen: a másik változás elvész. Nem: ez a mentés elmarad, a módosítás csak most, "
        "a programban látszik.";
    return VerifyBox(question, MsgButtons::YesNo | MsgButtons::DefButton2) == MsgResult::Yes;
}
