#pragma once
// One running copy of the program per settings folder: a lock file in the folder holds the process id of the
// copy that runs on it. The hold on the file ends with that process however it ends, so a copy that crashed or
// was killed never leaves the folder locked: the next start takes the lock over.

#include <string>

class tInstanceLock {
public:
    enum class tState {
        Free,        // not taken yet, or released
        Owned,       // this process holds the lock
        Held,        // another running process holds it (HolderPid)
        Unavailable, // the lock file cannot be made, opened or locked (LastError); nothing stops a second copy
    };

    explicit tInstanceLock(std::string file);
    // Releases the lock.
    ~tInstanceLock();
    tInstanceLock(const tInstanceLock &) = delete;
    tInstanceLock &operator=(const tInstanceLock &) = delete;

    // The lock file of the settings folder that holds settingsFile.
    static std::string FileBeside(const std::string &settingsFile);

    // Takes the lock unless a running process holds it; the lock of a process that is gone is taken over. The
    // folder is made (mode 0700) when missing.
    tState Acquire();
    // Gives the lock up and removes the file; nothing when this process does not hold it.
    void Release();

    tState State() const { return m_state; }
    // The process that holds the lock when State is Held (0 when the file names none).
    long HolderPid() const { return m_holderPid; }
    const std::string &File() const { return m_file; }
    // Why the lock is Unavailable, in the words shown to the operator: the file, what is wrong, the system's reason.
    const std::string &LastError() const { return m_lastError; }

    // Test hook: the file system refuses file locks with this error (ENOLCK, as some network file systems do);
    // 0 locks normally.
    void InjectLockRefusal(int error) { m_lockRefusal = error; }

private:
    tState TakeWithoutFileLock();
    tState Fail(const std::string &what, int error);
    int LockFile(int fd) const;

    std::string m_file;
    int m_fd = -1;
    tState m_state = tState::Free;
    long m_holderPid = 0;
    std::string m_lastError;
    int m_lockRefusal = 0;
};
