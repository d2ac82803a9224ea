#pragma once
// The command line of one run: the role of this PC, the option switches that force an option on for this run,
// the song-order file to open and the debug log file. Nothing read here is ever stored in the settings.

#include <functional>
#include <string>
#include <vector>

// The part this PC plays, as the settings object counts it.
enum class tCmdRole : int { StandAlone = 0, Controller = 1, Projector = 2 };

// The option switches; each can only turn its option on for this run.
struct tForcedOptions {
    bool Dual = false;
    bool Schola = false;
    bool Korus = false;
    bool Akkord = false;
    bool Kotta = false;
    bool operator==(const tForcedOptions &) const = default;
};

class tCommandLine {
public:
    // args are the arguments after the program name.
    explicit tCommandLine(const std::vector<std::string> &args);

    tCmdRole Role() const { return m_role; }
    const tForcedOptions &Forced() const { return m_forced; }
    // The song-order file as named (no ".dia" added yet); empty when none was named.
    const std::string &DiaArg() const { return m_diaArg; }
    // The file given to "--debug-log"; empty when none.
    const std::string &DebugLogFile() const { return m_debugLog; }

    // The song-order file to load at start-up: the named file when it exists, else the name with ".dia" when
    // that exists, else empty. exists is replaceable for tests.
    std::string DiaFileToLoad(const std::function<bool(const std::string &)> &exists) const;
    std::string DiaFileToLoad() const;

private:
    bool TakeSwitch(const std::string &name);

    tCmdRole m_role = tCmdRole::StandAlone;
    tForcedOptions m_forced;
    std::string m_diaArg;
    std::string m_debugLog;
};
