#pragma once
// A second start on the settings folder of a running copy: two copies would overwrite each other's settings and
// song stores, so the second one is refused with a message and the running copy brings its window forward.

#include <QObject>
#include <memory>
#include <string>

class QLocalServer;
class tInstanceLock;

// The refusal's text: the settings folder and the process that runs on it.
std::string SecondStartMessage(const std::string &settingsFolder, long holderPid);

// Takes the settings folder's lock for this run. When a running copy holds it, the refusal is shown (through the
// UI services) and the running copy is asked to come forward; false then, and the program ends. A lock that
// cannot be made at all (a read-only folder) lets the program run, with a warning in the log.
bool TakeInstanceLock(tInstanceLock &lock);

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
