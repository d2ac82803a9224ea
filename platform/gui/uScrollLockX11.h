#pragma once
// The keyboard lights of the display the program runs on: the Scroll Lock state (the keyboard's indicator where
// the display is X11, through Xlib loaded when present, a state the program remembers elsewhere) and whether
// Caps Lock is on, for the hint beside a password edit.

#include "platform/uScrollLock.h"

#include <functional>
#include <memory>

std::unique_ptr<tScrollLock> CreateScrollLock();

// Tells whether Caps Lock is on: the X keyboard's indicator, or always off where none can be read.
std::function<bool()> CapsLockProbe();
