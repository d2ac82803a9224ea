#include "platform/gui/uKeyMap.h"

#include <QChar>
#include <QKeyEvent>

namespace {

struct tKeyRow {
    int qtKey;
    uint16_t vk;
    bool keypad; // the row applies only to keypad keys
};

// Every Qt key with a virtual-key code of its own, apart from letters, digits and function keys (computed).
// Punctuation follows the US layout; the Hungarian letters take the codes of the Hungarian layout. A keypad
// key without a keypad row (Home, Enter, ...) takes its ordinary code, as Windows does.
constexpr tKeyRow kKeyTable[] = {
    {Qt::Key_Escape, VK::Escape, false},        {Qt::Key_Tab, VK::Tab, false},
    {Qt::Key_Backtab, VK::Tab, false},          {Qt::Key_Backspace, VK::Back, false},
    {Qt::Key_Return, VK::Return, false},        {Qt::Key_Enter, VK::Return, false},
    {Qt::Key_Insert, VK::Insert, false},        {Qt::Key_Delete, VK::Delete, false},
    {Qt::Key_Pause, VK::Pause, false},          {Qt::Key_Print, VK::Snapshot, false},
    {Qt::Key_SysReq, VK::Snapshot, false},      {Qt::Key_Clear, VK::Clear, false},
    {Qt::Key_Home, VK::Home, false},            {Qt::Key_End, VK::End, false},
    {Qt::Key_Left, VK::Left, false},            {Qt::Key_Up, VK::Up, false},
    {Qt::Key_Right, VK::Right, false},          {Qt::Key_Down, VK::Down, false},
    {Qt::Key_PageUp, VK::Prior, false},         {Qt::Key_PageDown, VK::Next, false},
    {Qt::Key_Shift, VK::Shift, false},          {Qt::Key_Control, VK::Control, false},
    {Qt::Key_Alt, VK::Menu, false},             {Qt::Key_AltGr, VK::Menu, false},
    {Qt::Key_Meta, VK::LWin, false},            {Qt::Key_Super_L, VK::LWin, false},
    {Qt::Key_Super_R, VK::RWin, false},         {Qt::Key_Menu, VK::Apps, false},
    {Qt::Key_CapsLock, VK::Capital, false},     {Qt::Key_NumLock, VK::NumLock, false},
    {Qt::Key_ScrollLock, VK::Scroll, false},    {Qt::Key_Help, VK::Help, false},
    {Qt::Key_Space, VK::Space, false},          {Qt::Key_Select, VK::Select, false},
    {Qt::Key_Execute, VK::Execute, false},      {Qt::Key_Sleep, VK::Sleep, false},
    {Qt::Key_Cancel, VK::Cancel, false},
    {Qt::Key_Asterisk, VK::Multiply, true},     {Qt::Key_Plus, VK::Add, true},
    {Qt::Key_Minus, VK::Subtract, true},        {Qt::Key_Slash, VK::Divide, true},
    {Qt::Key_Period, VK::Decimal, true},        {Qt::Key_Comma, VK::Decimal, true},
    {Qt::Key_Semicolon, VK::Oem1, false},       {Qt::Key_Colon, VK::Oem1, false},
    {Qt::Key_Equal, VK::OemPlus, false},        {Qt::Key_Plus, VK::OemPlus, false},
    {Qt::Key_Comma, VK::OemComma, false},       {Qt::Key_Less, VK::OemComma, false},
    {Qt::Key_Minus, VK::OemMinus, false},       {Qt::Key_Underscore, VK::OemMinus, false},
    {Qt::Key_Period, VK::OemPeriod, false},     {Qt::Key_Greater, VK::OemPeriod, false},
    {Qt::Key_Slash, VK::Oem2, false},           {Qt::Key_Question, VK::Oem2, false},
    {Qt::Key_QuoteLeft, VK::Oem3, false},       {Qt::Key_AsciiTilde, VK::Oem3, false},
    {Qt::Key_BracketLeft, VK::Oem4, false},     {Qt::Key_BraceLeft, VK::Oem4, false},
    {Qt::Key_Backslash, VK::Oem5, false},       {Qt::Key_Bar, VK::Oem5, false},
    {Qt::Key_BracketRight, VK::Oem6, false},    {Qt::Key_BraceRight, VK::Oem6, false},
    {Qt::Key_Apostrophe, VK::Oem7, false},      {Qt::Key_QuoteDbl, VK::Oem7, false},
    {Qt::Key_Eacute, VK::Oem1, false},          {Qt::Key_Aacute, VK::Oem7, false},
    {0x0150 /* Ő */, VK::Oem4, false},          {Qt::Key_Uacute, VK::Oem6, false},
    {0x0170 /* Ű */, VK::Oem5, false},          {Qt::Key_Odiaeresis, VK::Oem3, false},
    {Qt::Key_Udiaeresis, VK::Oem2, false},      {Qt::Key_Oacute, VK::OemPlus, false},
    {Qt::Key_Iacute, VK::Oem102, false},
    // Shifted digits of the US layout, for events that carry no scan code.
    {Qt::Key_Exclam, '1', false},               {Qt::Key_At, '2', false},
    {Qt::Key_NumberSign, '3', false},           {Qt::Key_Dollar, '4', false},
    {Qt::Key_Percent, '5', false},              {Qt::Key_AsciiCircum, '6', false},
    {Qt::Key_Ampersand, '7', false},            {Qt::Key_Asterisk, '8', false},
    {Qt::Key_ParenLeft, '9', false},            {Qt::Key_ParenRight, '0', false},
};

// X11 key codes of the digit row "1" .. "9", "0": a shifted digit is reported as the symbol it types, which
// depends on the layout, while Windows reports the digit key itself.
constexpr quint32 kFirstDigitScanCode = 10;
constexpr quint32 kLastDigitScanCode = 19;

uint16_t LookUp(int qtKey, bool keypad)
{
    if (keypad)
        for (const auto &row : kKeyTable)
            if (row.keypad && row.qtKey == qtKey)
                return row.vk;
    for (const auto &row : kKeyTable)
        if (!row.keypad && row.qtKey == qtKey)
            return row.vk;
    return 0;
}

uint16_t VirtualKey(const QKeyEvent &event)
{
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return uint16_t(VK::F1 + (key - Qt::Key_F1));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint16_t(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint16_t(keypad ? VK::Numpad0 + (key - Qt::Key_0) : key);
    const quint32 scan = event.nativeScanCode();
    if (!keypad && scan >= kFirstDigitScanCode && scan <= kLastDigitScanCode && !QChar(char32_t(key)).isLetter())
        return uint16_t(scan == kLastDigitScanCode ? '0' : '1' + (scan - kFirstDigitScanCode));
    return LookUp(key, keypad);
}

} // namespace

tKeyPress TranslateKeyEvent(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    tKeyPress press;
    press.Key = VirtualKey(event);
    // A modifier key reports itself as down, as a key-down does on Windows (Qt leaves it out of modifiers()).
    const int key = event.key();
    press.Shift.Shift = (mods & Qt::ShiftModifier) || key == Qt::Key_Backtab || key == Qt::Key_Shift;
    press.Shift.Ctrl = (mods & Qt::ControlModifier) || key == Qt::Key_Control;
    press.Shift.Alt = (mods & Qt::AltModifier) || key == Qt::Key_Alt;
    return press;
}
