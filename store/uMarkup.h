#pragma once
// The backslash codes of a stored verse line and the verse editor's form of the same line (one control byte per
// code, a chord as its 4-byte code, a notation segment between TAB and LF), with the conversions both ways.

#include <cstdint>
#include <string>

// The control bytes of an editor line. Their values are fixed: the editor, the notation editor and the RTF
// converter rely on them.
enum class tEditCode : unsigned char {
    BoldOff = 0,
    BoldOn = 1,
    ItalicOff = 2,
    ItalicOn = 3,
    UnderlineOff = 4,
    UnderlineOn = 5,
    NbSpace = 6,       // shown as a space; never broken
    SoftHyphen = 7,    // shows nothing; a "-" where the line breaks
    NbHyphen = 8,      // shown as "-"; never broken
    KottaStart = 9,    // TAB: a notation segment follows, up to KottaEnd
    KottaEnd = 10,     // LF
    BreakHint = 11,    // a preferred break; a space where the line is not broken
    SlurEnd = 12,
    LineSep = 13,      // not a code: separates lines where the editor handles several as one text
    SlurStart = 14,
    StrikeOff = 15,
    StrikeOn = 16,
    Backslash = 92,    // a literal backslash
    Akkord = 255,      // a chord: this byte and three more
};

constexpr char EditByte(tEditCode c) { return static_cast<char>(c); }

// Stored line to editor line; never longer than the input.
std::string DecodeMarkup(const std::string &stored);
// Editor line to stored line in canonical spelling.
std::string EncodeMarkup(const std::string &edit);
