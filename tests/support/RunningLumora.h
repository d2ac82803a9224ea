#pragma once
// The real program started as an operator starts it, on a settings folder of the test's, and the means to work
// it from outside on an X server (tests/support/XScreen.h): find its windows by title, press keys in them, answer
// its boxes and photograph the screen. Each copy is stopped by its own process id.

#include "core/uRoutines.h"
#include "platform/uInstanceLock.h"
#include "tests/support/LoadedMachine.h"
#include "tests/support/TempDir.h"
#include "tests/support/XScreen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// Settings that hold a broker id, so the program asks no web service at its start.
inline std::string QuietSettingsFolder(const TempDir &dir, const std::string &name)
{
    dir.write(name + "/registry.reg", "Windows Registry Editor Version 5.00\n\n[Software\\Lumora]\n"
                                      "\"MqttId\"=dword:000186a0\n");
    return dir.path(name);
}

inline std::string LockFileOf(const std::string &settingsFolder)
{
    return tInstanceLock::FileBeside(settingsFolder + "/registry.reg");
}

// The lock file names pid.
inline bool LockNames(const std::string &lockFile, qint64 pid)
{
    return TempDir::exists(lockFile) &&
           QByteArray::fromStdString(TempDir::read(lockFile)).trimmed().toLongLong() == pid;
}

// Another user for the program to run as, from a test run as root: its id and a home folder it owns, which is
// its runtime folder too. The program starts from a name of its own in that home, which the user can reach
// wherever the build lies.
struct tOtherUser {
    uid_t uid;
    std::string home;
};

// The program started as an operator starts it, on the settings folder given; stopped by its own pid (setpriv
// runs it in its own process).
class RunningLumora {
public:
    RunningLumora(const std::string &settingsFolder, const std::string &log, const QStringList &switches = {},
                  const std::optional<tOtherUser> &user = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMORA_CONFIG_DIR", QStr(settingsFolder));
        // In a sanitizer build the program has none of the tests' leak suppressions; its exit code is what counts.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        QString program = QCoreApplication::applicationDirPath() + "/lumora";
        QStringList args = QStringList{"--debug-log", QStr(log)} + switches;
        if (user) {
            const std::string own = user->home + "/lumora";
            if (!TempDir::exists(own) && ::link(program.toLocal8Bit().constData(), own.c_str()) != 0)
                std::filesystem::copy_file(program.toStdString(), own);
            env.insert("HOME", QStr(user->home));
            env.insert("XDG_RUNTIME_DIR", QStr(user->home));
            const QString id = QString::number(user->uid);
            args = QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", QStr(own)} + args;
            program = "/usr/bin/setpriv";
        }
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, args);
    }
    ~RunningLumora()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    RunningLumora(const RunningLumora &) = delete;
    RunningLumora &operator=(const RunningLumora &) = delete;

    qint64 Pid() const { return m_process.processId(); }
    QProcess &Process() { return m_process; }
    // The program runs and holds its settings folder's lock.
    bool Holds(const std::string &settingsFolder)
    {
        return QTest::qWaitFor([&] { return LockNames(LockFileOf(settingsFolder), Pid()); }, kLoadedWaitMs) &&
               m_process.state() == QProcess::Running;
    }

private:
    QProcess m_process;
};

// The runtime folder where a running copy listens for a second start, private to one test: a copy killed there
// leaves its socket behind.
class PrivateRuntimeFolder {
public:
    explicit PrivateRuntimeFolder(const TempDir &dir) : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        const QString folder = QStr(dir.path("run"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    }
    ~PrivateRuntimeFolder()
    {
        if (m_old.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder &) = delete;
    PrivateRuntimeFolder &operator=(const PrivateRuntimeFolder &) = delete;

private:
    QByteArray m_old;
};

inline bool LogSays(const std::string &log, const std::string &text)
{
    return QTest::qWaitFor(
        [&] { return TempDir::exists(log) && TempDir::read(log).find(text) != std::string::npos; }, kLoadedWaitMs);
}
