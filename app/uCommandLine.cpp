/*
 * Reads the arguments in one pass. "--debug-log" takes its value from the next argument or after
 * "=". Arguments led by '-' or '/' set the role or a forced option. The first remaining argument
 * names the song-order file, which DiaFileToLoad later resolves with or without ".dia".
 */
#include "app/uCommandLine.h"

#include "core/uRoutines.h"

#include <algorithm>
#include <cctype>

namespace {

const std::string kDebugLog = "--debug-log";

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool IsSwitchLead(char c) { return c == '-' || c == '/'; }

} // namespace

tCommandLine::tCommandLine(const std::vector<std::string> &args)
{
    // The role flags are collected over all arguments and combined only after the loop, so their
    // order does not matter.
    bool vetito = false;
    bool vezerlo = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == kDebugLog) {
            // A trailing "--debug-log" with no value after it is skipped and leaves the log file
            // unchanged.
            if (i + 1 < args.size())
                m_debugLog = args[++i];
            continue;
        }
        if (arg.rfind(kDebugLog + "=", 0) == 0) {
            m_debugLog = arg.substr(kDebugLog.size() + 1);
            continue;
        }
        if (arg.empty())
            continue;
        std::string file;
        // This test comes before the single-lead branch, so a doubled lead is never read as a
        // switch.
        if (arg.size() >= 2 && IsSwitchLead(arg[0]) && arg[1] == arg[0]) {
            file = arg.substr(1); // "--name" and "//name" stand for "-name" and "/name" as file names
        } else if (IsSwitchLead(arg[0])) {
            // Switch names match in any case: "-vetito" and "/VETITO" are the same switch.
            const std::string name = Upper(arg.substr(1));
            if (name == "VETITO")
                vetito = true;
            else if (name == "VEZERLO")
                vezerlo = true;
            else if (!TakeSwitch(name) && arg[0] == '/')
                file = arg; // not a switch: on Linux "/..." is an absolute path
        } else {
            file = arg;
        }
        // Only the first file name is kept. An unknown '-' switch leaves file empty, so it never
        // takes the slot.
        if (m_diaArg.empty())
            m_diaArg = file;
    }
    // Both role switches together make a controller.
    m_role = vezerlo ? tCmdRole::Controller : vetito ? tCmdRole::Projector : tCmdRole::StandAlone;
}

bool tCommandLine::TakeSwitch(const std::string &name)
{
    if (name == "DUAL")
        m_forced.Dual = true;
    else if (name == "SCHOLA" || name == "SZKOLA")
        m_forced.Schola = true;
    else if (name == "KORUS")
        m_forced.Korus = true;
    else if (name == "AKKORD")
        m_forced.Akkord = true;
    else if (name == "KOTTA")
        m_forced.Kotta = true;
    else
        return false;
    return true;
}

std::string tCommandLine::DiaFileToLoad(const std::function<bool(const std::string &)> &exists) const
{
    if (m_diaArg.empty())
        return {};
    // The name as given is tried first: "ének" missing but "ének.dia" present yields "ének.dia".
    if (exists(m_diaArg))
        return m_diaArg;
    const std::string withExt = m_diaArg + ".dia";
    return exists(withExt) ? withExt : std::string();
}

std::string tCommandLine::DiaFileToLoad() const
{
    return DiaFileToLoad(MyFileExists);
}
