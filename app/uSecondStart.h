#pragma once
// A second start on the settings folder of a running copy: two copies would overwrite each other's settings and
// song stores, so the second one is refused with a message and the running copy brings its window forward. A
// projector copy writes no settings and runs beside the copy that does.

#include "platform/uInstanceLock.h"

#include <QObject>
#include <memory>
#include <string>

class QLocalServer;
class tSecondStartListener;

// The refusal's text: the settings folder and the process that runs on it.
std::string SecondStartMessage(const std::string &settingsFolder, long holderPid);
// The warning shown when the lock cannot be used: what it means, the lock file and the reason.
std::string LockUnavailableMessage(const std::string &lockError);

// Takes the settings folder's lock for this run. When a running copy holds it, the refusal is shown (through the
// UI services) and the running copy is asked to come forward; false then, and the program ends. A lock that
// cannot be used (a read-only folder, a folder or a link in its place) lets the program run after a warning.
bool TakeInstanceLock(tInstanceLock &lock);

// This run's hold on its settings folder. A copy that writes the settings takes the folder's lock at its start
// and, while it holds it, brings itself forward for a later start. A copy started as a projector writes nothing
// there, whatever role it plays later in the run, so it runs beside such a copy without the lock.
class tSettingsFolderHold {
public:
    explicit tSettingsFolderHold(const std::string &settingsFile);
    ~tSettingsFolderHold();
    tSettingsFolderHold(const tSettingsFolderHold &) = delete;
    tSettingsFolderHold &operator=(const tSettingsFolderHold &) = delete;

    // False when a running copy holds the folder: the refusal was shown and this start ends.
    bool Start(bool projector);
    const tInstanceLock &Lock() const { return m_lock; }

private:
    tInstanceLock m_lock;
    std::unique_ptr<tSecondStartListener> m_listener;
};

// Listens, for the whole run of the copy that holds the lock, for a later start on the same settings folder,
// and brings this copy's window forward (the dialog open in it, else its main window).
class tSecondStartListener : public QObject {
public:
    explicit tSecondStartListener(const std::string &lockFile);
    ~tSecondStartListener() override;

private:
    void Accept();

    std::unique_ptr<QLocalServer> m_server;
};

// Asks the copy listening for lockFile to come forward; false when none answered.
bool CallRunningCopy(const std::string &lockFile);
