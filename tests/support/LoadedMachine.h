#pragma once
// How long a test waits at most for what it checks when that takes a process or an X server (a program started,
// a window shown or drawn, a child's answer): a machine under heavy load still meets it, and a test that passes
// goes on as soon as its condition holds, so only a wait that would never end runs that long.

constexpr int kLoadedWaitMs = 60000;
