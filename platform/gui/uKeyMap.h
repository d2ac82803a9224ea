#pragma once
// Turns a Qt key event into the Windows virtual-key code and modifier state the hot-key table works with:
// the one place that knows how Qt names keys (Backtab, keypad keys, shifted digits, Hungarian letters).

#include "platform/uVirtualKeys.h"

class QKeyEvent;

struct tKeyPress {
    tShiftState Shift;
    uint16_t Key = 0; // 0 when the key has no virtual-key code
};

tKeyPress TranslateKeyEvent(const QKeyEvent &event);
