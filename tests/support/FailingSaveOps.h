#pragma once
// A tSaveFileOps double for tests of crash-safe saves: the real file system, failing one chosen step (a full disk,
// a read-only target, a rename refused) so that a test can show the old file survives.

#include "store/uTxTarSave.h"

#include <string>

// The real file system, failing the chosen step once.
enum class FailStep { CreateTemp, WriteTemp, RemoveBackup, MoveToBackup, MoveIntoPlace, MoveIntoPlaceAndBack };

class FailingOps : public tSaveFileOps {
public:
    explicit FailingOps(FailStep step) : m_step(step) {}

    tWriteError WriteFile(const std::string &path, const std::string &bytes) override
    {
        if (m_step == FailStep::CreateTemp)
            return tWriteError::Create;
        if (m_step == FailStep::WriteTemp) {
            tSaveFileOps::WriteFile(path, bytes.substr(0, bytes.size() / 2)); // a half-written file
            return tWriteError::Write;
        }
        return tSaveFileOps::WriteFile(path, bytes);
    }
    bool Remove(const std::string &path) override
    {
        if (m_step == FailStep::RemoveBackup && path.ends_with(".bak"))
            return false;
        return tSaveFileOps::Remove(path);
    }
    bool Rename(const std::string &from, const std::string &to) override
    {
        if (m_step == FailStep::MoveToBackup && to.ends_with(".bak"))
            return false;
        if ((m_step == FailStep::MoveIntoPlace || m_step == FailStep::MoveIntoPlaceAndBack) && from.ends_with(".$$$"))
            return false;
        if (m_step == FailStep::MoveIntoPlaceAndBack && from.ends_with(".bak"))
            return false;
        return tSaveFileOps::Rename(from, to);
    }

private:
    FailStep m_step;
};
