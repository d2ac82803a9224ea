#include "store/uTxTarSave.h"

#include "core/uRoutines.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

tSaveFileOps::tWriteError tSaveFileOps::WriteFile(const std::string &path, const std::string &bytes)
{
    QFile file(QStr(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return tWriteError::Create;
    const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size())
                         && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    return written && file.error() == QFileDevice::NoError ? tWriteError::None : tWriteError::Write;
}

bool tSaveFileOps::Exists(const std::string &path)
{
    return QFileInfo::exists(QStr(path));
}

bool tSaveFileOps::Remove(const std::string &path)
{
    return QFile::remove(QStr(path));
}

bool tSaveFileOps::Rename(const std::string &from, const std::string &to)
{
    return QFile::rename(QStr(from), QStr(to));
}

tSaveFileOps &DefaultSaveFileOps()
{
    static tSaveFileOps ops;
    return ops;
}

namespace {

tResult Fail(tResultCode code, const std::string &path, const char *text)
{
    return tResult::Failure(code, path + "\n" + text);
}

} // namespace

tResult MoveToBackup(const std::string &target, const std::string &backup, tSaveFileOps &ops)
{
    if (ops.Exists(backup) && !ops.Remove(backup))
        return Fail(tResultCode::RemoveFailed, backup, "régi biztonsági másolat nem törölhető!");
    if (!ops.Rename(target, backup))
        return Fail(tResultCode::RenameFailed, target, "fájl nem nevezhető át biztonsági másolattá!");
    return tResult::Success();
}

tResult ReplaceFileSafely(const std::string &target, const std::string &temp, const std::string &backup,
                          const std::string &bytes, tSaveFileOps &ops)
{
    if (ops.Exists(temp))
        ops.Remove(temp); // a leftover of an earlier failed save; creating it anew reports what is wrong
    switch (ops.WriteFile(temp, bytes)) {
    case tSaveFileOps::tWriteError::Create:
        return Fail(tResultCode::CreateFailed, temp, "fájl nem hozható létre! Létezik és írható a könyvtár?");
    case tSaveFileOps::tWriteError::Write:
        ops.Remove(temp);
        return Fail(tResultCode::WriteFailed, temp, "fájl írása sikertelen! Van elég hely a lemezen?");
    case tSaveFileOps::tWriteError::None:
        break;
    }
    const bool hadTarget = ops.Exists(target);
    if (hadTarget) {
        const tResult moved = MoveToBackup(target, backup, ops);
        if (!moved) {
            ops.Remove(temp);
            return moved;
        }
    }
    if (!ops.Rename(temp, target)) {
        ops.Remove(temp);
        if (hadTarget && !ops.Rename(backup, target))
            return Fail(tResultCode::RenameFailed, target,
                        "fájl nem írható felül, és az előző változat is csak a biztonsági másolatban van meg!");
        return Fail(tResultCode::RenameFailed, target, "fájl nem írható felül! Az előző változat megmaradt.");
    }
    return tResult::Success();
}
