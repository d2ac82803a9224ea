#pragma once
// A socat pseudo-terminal pair for serial tests: the program opens one end as its serial port, the test reads and
// writes the other. socat is started by the test and stopped by its own process id; stopping it while the
// program's end is open is an unplugged device.

#include <QProcess>
#include <string>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool Ok() const { return m_fd >= 0; }
    // The device path the program opens.
    const std::string &ProgramEnd() const { return m_programEnd; }
    // The test's end, raw and non-blocking.
    int Fd() const { return m_fd; }
    // Bytes that arrive within waitMs (the Qt event loop runs meanwhile), at least min of them when they come;
    // once unplugged it only lets the event loop run for waitMs.
    std::string Read(int waitMs, size_t min = 1);
    // Everything that arrives until nothing more comes for quietMs.
    std::string ReadUntilQuiet(int quietMs);
    bool Write(const std::string &bytes);
    // Stops socat: both ends go away.
    void Unplug();

private:
    QProcess m_socat;
    std::string m_programEnd;
    int m_fd = -1;
};
