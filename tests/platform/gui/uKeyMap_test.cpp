/*
 * Checks that TranslateKeyEvent turns synthesized Qt key presses into a virtual key code and a
 * shift state, with one table row per case. Each row builds a QKeyEvent from a Qt key, modifiers
 * and a native scan code, then compares the Key and Shift of the result with the row.
 */
#include "platform/gui/uKeyMap.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// what names the row in test output; vk and shift are the expected translation.
struct Case {
    const char *what;
    int qtKey;
    Qt::KeyboardModifiers mods;
    // 0 means the event has no native scan code, which forces translation from the Qt key alone.
    quint32 scanCode;
    uint16_t vk;
    tShiftState shift;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class KeyMap : public ::testing::TestWithParam<Case> {};

// tShiftState holds shift, ctrl and alt in that order, as the initializers of these constants
// show.
constexpr tShiftState kNone{};
constexpr tShiftState kShift{true, false, false};
constexpr tShiftState kCtrl{false, true, false};
constexpr tShiftState kCtrlShift{true, true, false};
constexpr tShiftState kAlt{false, false, true};

} // namespace

TEST_P(KeyMap, TranslatesSynthesizedEvents)
{
    const Case &c = GetParam();
    // The native virtual key and native modifiers are 0, so the scan code is the only native
    // information the event carries.
    QKeyEvent event(QEvent::KeyPress, c.qtKey, c.mods, c.scanCode, 0, 0);
    const tKeyPress press = TranslateKeyEvent(event);
    EXPECT_EQ(press.Key, c.vk);
    EXPECT_EQ(press.Shift, c.shift);
}

// The Qt key alone does not decide: Key_Exclam gives '1' with scan code 10 and '4' with scan code
// 13, without a scan code a shifted symbol maps back to its digit ('0'), Backtab always adds
// Shift, the keypad modifier turns digits and operators into numpad codes but leaves Home as Home,
// and an unknown key gives 0 with no shift.
INSTANTIATE_TEST_SUITE_P(
    KeyMap, KeyMap,
    ::testing::Values(
        Case{"Up", Qt::Key_Up, Qt::NoModifier, 0, VK::Up, kNone},
        Case{"Enter", Qt::Key_Return, Qt::NoModifier, 0, VK::Return, kNone},
        Case{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, VK::Return, kNone},
        Case{"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, 0, VK::Down, kCtrl},
        Case{"Alt+T", Qt::Key_T, Qt::AltModifier, 0, 'T', kAlt},
        Case{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 0, VK::Tab, kCtrl},
        Case{"Ctrl+Shift+Tab arrives as Backtab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0,
             VK::Tab, kCtrlShift},
        Case{"Backtab without the Shift flag", Qt::Key_Backtab, Qt::ControlModifier, 0, VK::Tab, kCtrlShift},
        Case{"Ctrl+1", Qt::Key_1, Qt::ControlModifier, 10, '1', kCtrl},
        Case{"keypad 7", Qt::Key_7, Qt::KeypadModifier, 0, VK::Numpad0 + 7, kNone},
        Case{"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, 0, VK::Multiply, kNone},
        Case{"keypad comma", Qt::Key_Comma, Qt::KeypadModifier, 0, VK::Decimal, kNone},
        Case{"keypad Home", Qt::Key_Home, Qt::KeypadModifier, 0, VK::Home, kNone},
        Case{"F1", Qt::Key_F1, Qt::NoModifier, 0, VK::F1, kNone},
        Case{"F24", Qt::Key_F24, Qt::NoModifier, 0, VK::F24, kNone},
        Case{"Shift+1 on a US layout (!)", Qt::Key_Exclam, Qt::ShiftModifier, 10, '1', kShift},
        Case{"Shift+4 on a Hungarian layout (!)", Qt::Key_Exclam, Qt::ShiftModifier, 13, '4', kShift},
        Case{"Shift+0 without a scan code", Qt::Key_ParenRight, Qt::ShiftModifier, 0, '0', kShift},
        Case{"Shift+ö keeps its letter code", Qt::Key_Odiaeresis, Qt::ShiftModifier, 19, VK::Oem3, kShift},
        Case{"ő", 0x0150, Qt::NoModifier, 0, VK::Oem4, kNone},
        Case{"Delete", Qt::Key_Delete, Qt::NoModifier, 0, VK::Delete, kNone},
        Case{"Backspace", Qt::Key_Backspace, Qt::NoModifier, 0, VK::Back, kNone},
        Case{"bare Shift", Qt::Key_Shift, Qt::ShiftModifier, 0, VK::Shift, kShift},
        Case{"minus", Qt::Key_Minus, Qt::NoModifier, 0, VK::OemMinus, kNone},
        Case{"unknown key", Qt::Key_MediaPlay, Qt::NoModifier, 0, 0, kNone}));
