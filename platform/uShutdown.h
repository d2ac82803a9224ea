#pragma once
// The system shutdown a projector PC performs when its controller asks for it: the command of the setting
// ShutdownCmd, run as a program with its arguments and never through a shell.

#include <string>

// Runs command (a program and its arguments, split as a command line is) and waits for it. The error text,
// at most 255 bytes; empty when the program ran and ended with exit code 0.
std::string ShutdownWindows(const std::string &command);
