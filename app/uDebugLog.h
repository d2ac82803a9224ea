#pragma once
// The debug log chosen with "--debug-log FILE": every log line of the program (forms and components name
// themselves, "AppForm.OnActivate") goes into that file with the time it was written.

#include <string>

class tDebugLog {
public:
    // Appends to path from now on, from any thread; false (and nothing changed) when the file cannot be opened.
    static bool Start(const std::string &path);
    // Without a debug log: debug and info lines are dropped, warnings and errors still reach the terminal, but not
    // Qt's chatter that tells the operator nothing. Start may follow, to write the log as well.
    static void QuietTerminal();
    // Puts the previous message handler back and closes the file.
    static void Stop();
};
