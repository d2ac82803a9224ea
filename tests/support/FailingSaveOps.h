#pragma once
// tSaveFileOps doubles for tests of crash-safe saves: the real file system failing one chosen step (a full disk,
// a read-only folder, a rename refused), and the real file system cut off as by a kill at a chosen step.

#include "store/uTxTarSave.h"

#include <string>

// The real file system, failing the chosen step.
enum class FailStep { CreateTemp, WriteTemp, MakeBackup, MoveIntoPlace };

class FailingOps : public tSaveFileOps {
public:
    explicit FailingOps(FailStep step) : m_step(step) {}

    tWriteError WriteFile(const std::string &path, const std::string &bytes) override
    {
        if (m_step == FailStep::CreateTemp && path.ends_with(".$$$")) {
            NoteError("Permission denied");
            return tWriteError::Create;
        }
        if (m_step == FailStep::WriteTemp && path.ends_with(".$$$")) {
            tSaveFileOps::WriteFile(path, bytes.substr(0, bytes.size() / 2)); // a half-written file
            NoteError("No space left on device");
            return tWriteError::Write;
        }
        return tSaveFileOps::WriteFile(path, bytes);
    }
    bool Link(const std::string &from, const std::string &to) override
    {
        if (m_step == FailStep::MakeBackup) {
            NoteError("Operation not permitted");
            return false;
        }
        return tSaveFileOps::Link(from, to);
    }
    bool Copy(const std::string &from, const std::string &to) override
    {
        if (m_step == FailStep::MakeBackup) {
            NoteError("Permission denied");
            return false;
        }
        return tSaveFileOps::Copy(from, to);
    }
    bool Rename(const std::string &from, const std::string &to) override
    {
        if (m_step == FailStep::MoveIntoPlace && from.ends_with(".$$$")) {
            NoteError("Permission denied");
            return false;
        }
        return tSaveFileOps::Rename(from, to);
    }

private:
    FailStep m_step;
};

// Thrown where the save is cut off; nothing after it runs, as after a kill.
struct SaveKilled {};

// The real file system, cut off at the killAt-th step that changes the disk (counted from 0): before that step
// runs, or right after it when afterStep is set. Steps counts the steps of a save that is not cut off.
class KillingOps : public tSaveFileOps {
public:
    explicit KillingOps(int killAt = -1, bool afterStep = false) : m_killAt(killAt), m_after(afterStep) {}

    int Steps() const { return m_steps; }

private:
    template <typename Fn> auto Step(Fn fn)
    {
        const int step = m_steps++;
        if (step == m_killAt && !m_after)
            throw SaveKilled();
        auto result = fn();
        if (step == m_killAt)
            throw SaveKilled();
        return result;
    }

public:
    tWriteError WriteFile(const std::string &path, const std::string &bytes) override
    {
        return Step([&] { return tSaveFileOps::WriteFile(path, bytes); });
    }
    tWriteError PutFile(const std::string &path, const std::string &bytes) override
    {
        return Step([&] { return tSaveFileOps::PutFile(path, bytes); });
    }
    bool Remove(const std::string &path) override
    {
        return Step([&] { return tSaveFileOps::Remove(path); });
    }
    bool Rename(const std::string &from, const std::string &to) override
    {
        return Step([&] { return tSaveFileOps::Rename(from, to); });
    }
    bool Link(const std::string &from, const std::string &to) override
    {
        return Step([&] { return tSaveFileOps::Link(from, to); });
    }
    bool Copy(const std::string &from, const std::string &to) override
    {
        return Step([&] { return tSaveFileOps::Copy(from, to); });
    }
    void SyncFolder(const std::string &folder) override
    {
        Step([&] {
            tSaveFileOps::SyncFolder(folder);
            return true;
        });
    }

private:
    int m_killAt;
    bool m_after;
    int m_steps = 0;
};
