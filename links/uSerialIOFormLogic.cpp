/*
 * tSerialIORun runs one script as a chain of steps. Start copies the script, resets the position
 * and asks for a step. The first Step initialises, opening the port unless one is already open.
 * Each later Step either counts down a wait or sends one segment of the current line up to its
 * next wait. Lines logged before the window is due are held in m_held and move into m_log when it
 * shows, so a script that ends quickly never shows a window. Stop ends the run from any state,
 * drops the port object and tells the host.
 */
#include "links/uSerialIOFormLogic.h"

#include "core/uGlobals.h"
#include "platform/uTickClock.h"

#include <algorithm>
#include <cstdio>

namespace {

// The stored kinds show their window this long after Start; the test shows it at once.
constexpr uint64_t kShowDelayMs = 1000;
// A wait wakes every tenth of a second to count down in the log; nothing runs in between.
constexpr uint64_t kCountdownMs = 100;

} // namespace

std::string FormatTenths(uint64_t n)
{
    // For example, 7 gives "0.7".
    return std::to_string(n / 10) + "." + std::to_string(n % 10);
}

std::string PrintableBytes(const std::string &bytes)
{
    std::string text;
    for (const char c : bytes) {
        // Only bytes below 0x20 are escaped; 0x7F and above pass through. For example, a carriage
        // return becomes "\x0D".
        if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(static_cast<unsigned char>(c)));
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

tSerialIORun::tSerialIORun(tSerialIOHost &host, const tGlobals &globals, const tTickClock &clock,
                           const tSerialPortNames &names, tSerialPortFactory factory)
    : m_host(host), m_globals(globals), m_clock(clock), m_names(names), m_factory(std::move(factory))
{
}

tSerialIORun::~tSerialIORun() = default;

void tSerialIORun::SetPort(int port, int speedIndex, bool controlLines)
{
    m_port = port;
    m_speedIndex = speedIndex;
    m_controlLines = controlLines;
}

void tSerialIORun::Start(tSerialScriptKind kind, const tTxtLines &lines)
{
    // Taken before m_stopped is set, because Running reads m_stopped.
    const bool wasRunning = Running();
    // The run is marked stopped while it is set up and counts as running again only at the end.
    m_stopped = true;
    m_kind = kind;
    const tGlobalVars &vars = m_globals.Vars();
    // Indexed by the kind's value, 0..3, in the enum's order.
    const tTxtLines *stored[] = {&vars.SerialOn, &vars.SerialOff, &vars.SerialProj, &vars.SerialBlank};
    const tTxtLines &script = kind == tSerialScriptKind::Test ? lines : *stored[int(kind)];
    // An empty test script does not return here; Initialise then logs that there is nothing to do.
    if (kind != tSerialScriptKind::Test && script.GetCount() == 0) {
        // An empty script also ends the run it would have replaced.
        if (wasRunning)
            Stop();
        return;
    }
    m_script.assign(script.begin(), script.end());
    // The test kind keeps the port that SetPort gave it.
    if (kind != tSerialScriptKind::Test)
        SetPort(vars.SerialPort, vars.SerialBaud, vars.SerialFlowControl);
    m_line = -1;
    m_pos = -1;
    m_waiting = false;
    m_host.SetHideEnabled(kind != tSerialScriptKind::SwitchOff);
    m_log.clear();
    m_held.clear();
    m_host.LogChanged();
    m_showPending = true;
    // The show time is compared against the tick clock in Step and Wait.
    m_showAt = m_clock.NowMs() + (kind == tSerialScriptKind::Test ? 0 : kShowDelayMs);
    m_stopped = false;
    // m_serial is kept, so a replaced run goes on with its port open.
    m_host.ScheduleStep(0);
}

void tSerialIORun::Stop()
{
    m_stopped = true;
    m_showPending = false;
    m_waiting = false;
    // Drops the pending step, so a Step already scheduled never arrives.
    m_host.CancelStep();
    // The test's window stays for CloseTest, and nothing is hidden while the application is
    // closing down.
    if (m_host.IsShown() && m_kind != tSerialScriptKind::Test && !m_host.AppEnding())
        m_host.HideWindow();
    m_serial.reset();
    m_host.RunStopped();
}

void tSerialIORun::Step()
{
    if (m_stopped)
        return;
    // A script that ends within its first second never shows the window.
    if (m_showPending && m_clock.NowMs() >= m_showAt) {
        m_showPending = false;
        if (!m_host.IsShown())
            m_host.ShowWindow();
        // Once the window shows, the held lines join the log in order.
        m_log.insert(m_log.end(), m_held.begin(), m_held.end());
        m_held.clear();
        m_host.LogChanged();
    }
    // The first step only initialises; Initialise schedules the next step itself.
    if (m_pos < 0) {
        Initialise();
        return;
    }
    // While the wait goes on, Wait has already scheduled the next step.
    if (m_waiting && !Wait())
        return;
    if (m_line >= int(m_script.size())) {
        AddLine("!!! Vezérlés vége !!!");
        Stop();
        return;
    }
    NextSegment();
    // Each segment gets its own step, so the event loop runs between writes.
    m_host.ScheduleStep(0);
}

void tSerialIORun::Initialise()
{
    m_pos = 0;
    AddLine("Inicializálás...");
    // Port number 0 counts as no port.
    if (m_port == 0 || m_script.empty()) {
        AddLine("!!! Nincs vezérlési feladat !!!");
        Stop();
        return;
    }
    // A run that replaced another goes on with the port already open.
    if (!m_serial) {
        m_serial = std::make_unique<tSerialIO>(m_names, m_factory);
        // "ok" goes onto the end of the "Inicializálás..." line.
        AppendLine("ok");
        AddLine("Soros port (#" + std::to_string(m_port) + ", " + std::to_string(SerialSpeed(m_speedIndex)) +
                " baud) megnyitása...");
        if (!m_serial->Open(m_port, m_speedIndex, m_controlLines)) {
            AppendLine("HIBA!!!");
            AddLine("#A port megnyitása sikertelen");
            // Stop also drops the port object that failed to open.
            Stop();
            return;
        }
        AppendLine("ok");
    }
    m_host.ScheduleStep(0);
}

// True when the wait is over; otherwise the next step is due when the countdown moves on.
bool tSerialIORun::Wait()
{
    const uint64_t now = m_clock.NowMs();
    // Clamped so that now past the end gives 0 remaining, not an unsigned wrap-around.
    m_waitEnd = std::max(m_waitEnd, now);
    // Rewrites the wait line that NextSegment added. For example, 2350 ms left gives 2350/100 =
    // 23, shown as "2.3".
    ReplaceLine("Várakozás (" + FormatTenths(uint64_t(m_waitLength)) + ")... " +
                FormatTenths((m_waitEnd - now) / 100));
    if (now < m_waitEnd) {
        // Wakes every 100 ms, or sooner at the end; with 40 ms left it wakes in 40 ms.
        uint64_t next = std::min(kCountdownMs, m_waitEnd - now);
        // A show that falls due during a wait still happens on time.
        if (m_showPending && m_showAt > now)
            next = std::min(next, m_showAt - now);
        m_host.ScheduleStep(int(next));
        return false;
    }
    AppendLine("ok");
    m_waiting = false;
    return true;
}

void tSerialIORun::NextSegment()
{
    // Moves to the next line when the current one is used up, or on the first call.
    if (m_line < 0 || m_pos >= int(m_script[size_t(m_line)].size())) {
        ++m_line;
        m_pos = 0;
    }
    if (m_line >= int(m_script.size()))
        return;
    const std::string &line = m_script[size_t(m_line)];
    const size_t start = size_t(m_pos);
    // An empty line sends nothing; the next step moves past it, since 0 >= 0.
    if (start >= line.size())
        return;
    const tEscapeUnit first = NextEscapeUnit(line, start, true);
    if (first.Wait) {
        m_pos = int(start + first.Length);
        m_waitLength = first.Byte;
        // A wait unit carries its length in tenths of a second in Byte; 25 gives 2500 ms.
        m_waitEnd = m_clock.NowMs() + uint64_t(first.Byte) * 100;
        m_waiting = true;
        AddLine("Várakozás (" + FormatTenths(first.Byte) + ")...");
        return;
    }
    // The segment runs up to the next wait; a backslash inside another escape never starts one.
    size_t end = start;
    // Collects units until a wait or the end of the line.
    while (end < line.size()) {
        const tEscapeUnit unit = NextEscapeUnit(line, end, true);
        if (unit.Wait)
            break;
        end += unit.Length;
    }
    m_pos = int(end);
    const std::string segment = line.substr(start, end - start);
    // The log shows the decoded bytes, while the port is given the segment still escaped.
    AddLine("Kiírás: " + PrintableBytes(DecodeEscapes(segment)) + "...");
    m_serial->WriteEscaped(segment);
    AppendLine("ok");
}

std::vector<std::string> &tSerialIORun::LastLines()
{
    // While lines are held back, the newest line is in m_held.
    return m_held.empty() ? m_log : m_held;
}

void tSerialIORun::AddLine(const std::string &line)
{
    // Lines are held only while the show is still pending and the window is hidden.
    if (m_host.IsShown() || !m_showPending)
        m_log.push_back(line);
    else
        m_held.push_back(line);
    m_host.LogChanged();
}

void tSerialIORun::AppendLine(const std::string &text)
{
    std::vector<std::string> &lines = LastLines();
    if (lines.empty())
        lines.push_back(text);
    else
        lines.back() += " " + text;
    m_host.LogChanged();
}

void tSerialIORun::ReplaceLine(const std::string &text)
{
    std::vector<std::string> &lines = LastLines();
    if (lines.empty())
        lines.emplace_back();
    // Countdown ticks that leave the tenths unchanged cause no refresh.
    if (lines.back() == text)
        return;
    lines.back() = text;
    m_host.LogChanged();
}
