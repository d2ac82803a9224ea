#pragma once
// The Scroll Lock state of the display the program runs on: the keyboard's Scroll Lock indicator where the display
// is X11 (through Xlib, loaded when present), a state the program remembers elsewhere.

#include "platform/uScrollLock.h"

#include <memory>

std::unique_ptr<tScrollLock> CreateScrollLock();
