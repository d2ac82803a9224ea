#pragma once
// The real program started as an operator starts it, on a settings folder of the test's, and the means to work
// it from outside on an X server: find its windows by title, press keys in them, answer its boxes and photograph
// the screen (xdotool, import). Each copy is stopped by its own process id.

#include "core/uRoutines.h"
#include "platform/uInstanceLock.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <string>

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

// The program started as an operator starts it, on the settings folder given; stopped by its own pid.
class RunningLumora {
public:
    RunningLumora(const std::string &settingsFolder, const std::string &log, const QStringList &switches = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMORA_CONFIG_DIR", QStr(settingsFolder));
        // In a sanitizer build the program has none of the tests' leak suppressions; its exit code is what counts.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationDirPath() + "/lumora",
                        QStringList{"--debug-log", QStr(log)} + switches);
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
        return QTest::qWaitFor([&] { return LockNames(LockFileOf(settingsFolder), Pid()); }, 30000) &&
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
        [&] { return TempDir::exists(log) && TempDir::read(log).find(text) != std::string::npos; }, 30000);
}

// ---- on an X server (xdotool, import)

// A window of that title (a regular expression) is mapped.
inline bool WindowShown(const QString &title)
{
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", title});
    return search.waitForFinished(10000) && search.exitCode() == 0;
}

// The window is mapped and has had a moment to take keys.
inline bool WaitForWindow(const QString &title)
{
    if (!QTest::qWaitFor([&] { return WindowShown(title); }, 30000))
        return false;
    QTest::qWait(500);
    return true;
}

// Runs an xdotool command on the first mapped window of that title, of the process pid when given ("$w" in
// command is the window).
inline bool InWindow(const QString &title, const QString &command, qint64 pid = 0)
{
    const QString search = pid > 0
                               ? QString("xdotool search --all --onlyvisible --pid %1 --name '%2'").arg(pid).arg(title)
                               : QString("xdotool search --onlyvisible --name '%1'").arg(title);
    return QProcess::execute("sh", {"-c", "w=$(" + search + " | head -1) && [ -n \"$w\" ] && " + command}) == 0;
}

// Presses keys in the first mapped window of that title, of the process pid when given.
inline bool PressIn(const QString &title, const QString &keys, qint64 pid = 0)
{
    return InWindow(title, "xdotool windowfocus --sync \"$w\" key " + keys, pid);
}

// Answers the box of that title in the process pid with keys (Return: its default button), pressing again while
// a busy machine has not yet taken them; false when the box stays.
inline bool AnswerBox(const QString &title, qint64 pid, const QString &keys = "Return")
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!PressIn(title, keys, pid))
            return !WindowShown(title);
        if (QTest::qWaitFor([&] { return !WindowShown(title); }, 3000))
            return true;
    }
    return false;
}

// The whole screen as the operator sees it, kept under name in the screenshot folder; a null image when it could
// not be taken.
inline QImage ShootScreen(const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-shots");
    QDir().mkpath(folder);
    const QString shot = folder + "/" + name;
    if (QProcess::execute("import", {"-window", "root", shot}) != 0)
        return {};
    return QImage(shot);
}

// The same; false when nothing was drawn.
inline bool Screenshot(const QString &name)
{
    const QImage image = ShootScreen(name);
    return !image.isNull() && DrawnColours(image) > 8u;
}
