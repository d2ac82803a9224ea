#pragma once
// Whether a program has caught up with what X told it about one of its windows: a _NET_WM_PING sent to the window
// comes back once its program has handled every event queued before it (the window's map, its focus), so keys
// sent afterwards meet a window its program knows to be shown.

// window: an X window id on the display of DISPLAY; false when no answer came within ms or there is no display.
bool WindowAnswersPing(unsigned long window, int ms);
