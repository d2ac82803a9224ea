#pragma once
// The projector-control scripts apart from their window: one script at a time sent line by line to the serial
// port, waiting where it asks, every step logged. Steps run from the event loop, so the program stays responsive.

#include "core/uRoutines.h"
#include "links/uSerialIO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class tGlobals;
class tTickClock;

// The scripts by the kind the settings store them under; the test runs the settings dialog's lines.
enum class tSerialScriptKind : int { SwitchOn = 0, SwitchOff = 1, Projecting = 2, Blanked = 3, Test = 4 };

// What a run needs from its window and the event loop.
class tSerialIOHost {
public:
    virtual ~tSerialIOHost() = default;
    // The next step after ms milliseconds; a step already scheduled is replaced, so one step is ever pending.
    virtual void ScheduleStep(int ms) = 0;
    virtual void CancelStep() = 0;
    virtual bool IsShown() const = 0;
    virtual void ShowWindow() = 0;
    // Hides the window and hands the focus back to the main window.
    virtual void HideWindow() = 0;
    virtual bool AppEnding() const = 0;
    virtual void SetHideEnabled(bool enabled) = 0;
    virtual void LogChanged() = 0;
    // The run has stopped (its end, a failure or a cancel).
    virtual void RunStopped() = 0;
};

// n tenths of a second as the log writes them: 25 -> "2.5".
std::string FormatTenths(uint64_t n);
// Bytes below 0x20 as "\x" and two upper-case hex digits, everything else as it is.
std::string PrintableBytes(const std::string &bytes);

class tSerialIORun {
public:
    tSerialIORun(tSerialIOHost &host, const tGlobals &globals, const tTickClock &clock,
                 const tSerialPortNames &names, tSerialPortFactory factory);
    ~tSerialIORun();

    // The port of the test kind; the stored kinds take theirs from the settings at Start.
    void SetPort(int port, int speedIndex, bool controlLines);
    // Kinds 0..3 run the stored script (nothing happens when it has no line); the test runs lines. A run that
    // is going on is replaced: the new script starts from its first line on the port already open.
    void Start(tSerialScriptKind kind, const tTxtLines &lines = {});
    void Stop();
    void Step();

    bool Running() const { return !m_stopped; }
    tSerialScriptKind Kind() const { return m_kind; }
    // The log the window shows, and the lines held back until it shows.
    const std::vector<std::string> &Log() const { return m_log; }
    const std::vector<std::string> &HeldBack() const { return m_held; }
    int Port() const { return m_port; }
    int SpeedIndex() const { return m_speedIndex; }
    bool ControlLines() const { return m_controlLines; }
    const tSerialPortNames &PortNames() const { return m_names; }

private:
    void Initialise();
    bool Wait();
    void NextSegment();
    void AddLine(const std::string &line);
    void AppendLine(const std::string &text);
    void ReplaceLine(const std::string &text);
    std::vector<std::string> &LastLines();

    tSerialIOHost &m_host;
    const tGlobals &m_globals;
    const tTickClock &m_clock;
    const tSerialPortNames &m_names;
    tSerialPortFactory m_factory;

    tSerialScriptKind m_kind = tSerialScriptKind::SwitchOn;
    bool m_stopped = true;
    std::vector<std::string> m_script; // the script's lines, taken apart once at the start
    int m_line = -1;
    int m_pos = -1; // characters of the current line used; -1 before the run is initialised
    std::unique_ptr<tSerialIO> m_serial;
    bool m_showPending = false;
    uint64_t m_showAt = 0;
    bool m_waiting = false;
    uint64_t m_waitEnd = 0;
    int m_waitLength = 0;
    std::vector<std::string> m_log;
    std::vector<std::string> m_held;
    int m_port = 0;
    int m_speedIndex = 0;
    bool m_controlLines = false;
};
