#pragma once
// A program a test runs beside itself, its output (standard output and error together) read through a pipe, and
// stopped by its own process id. It is started by posix_spawn, not QProcess: Qt starts a child with vfork
// semantics, and under the thread checker the child's calls into the checker before it runs the program
// disturb the parent's records, which then reports races in later tests that never happened.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

class ChildProcess {
public:
    // Runs program with args; extraEnv ("NAME=value") comes on top of this process's environment.
    ChildProcess(const std::string &program, const std::vector<std::string> &args,
                 const std::vector<std::string> &extraEnv = {})
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        std::vector<std::string> argStrings = {program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<std::string> envStrings = extraEnv;
        for (char **e = environ; *e; ++e)
            envStrings.emplace_back(*e);
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, Pointers(argStrings).data(),
                                   Pointers(envStrings).data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_pid = 0;
            return;
        }
        m_fd = fds[0];
    }
    ~ChildProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            close(m_fd);
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return m_pid > 0; }
    // For signals to the child (stopping and continuing it); 0 once it has ended.
    pid_t Pid() const { return m_pid; }
    const std::string &Output() const { return m_output; }

    // Reads output until done says so or the time is up.
    bool WaitForOutput(const std::function<bool(const std::string &)> &done, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done(m_output)) {
            if (!ReadUntil(end))
                return done(m_output);
        }
        return true;
    }

    // Reads all output until the child has ended; its exit code, or -1 when it did not end in time or died.
    int WaitForExit(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (ReadUntil(end)) {
        }
        if (m_pid <= 0 || std::chrono::steady_clock::now() >= end)
            return -1; // still running: the destructor stops it
        // The output has ended: the child is ending.
        int status = 0;
        const pid_t pid = waitpid(m_pid, &status, 0);
        m_pid = 0;
        return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::vector<char *> Pointers(std::vector<std::string> &strings)
    {
        std::vector<char *> out;
        for (std::string &s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    }

    // One wait for output, up to end; false at the end of the output or of the time.
    bool ReadUntil(std::chrono::steady_clock::time_point end)
    {
        if (m_fd < 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_output.append(buffer, size_t(n));
        return true;
    }

    pid_t m_pid = 0;
    int m_fd = -1;
    std::string m_output;
};
