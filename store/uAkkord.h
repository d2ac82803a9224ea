#pragma once
// Guitar chords inside verse lines: the 3-byte chord record, its text form inside the stored markup, its 4-byte
// code inside the editor's buffer, the modifier tables and the Hungarian spelling used when a chord is drawn.

#include <array>
#include <cstdint>
#include <string>

// Bits of the root and bass bytes of a chord.
enum tAkkordBits : uint8_t {
    akLetterMask = 0x07, // 0 none, 1 C, 2 D, 3 E, 4 F, 5 G, 6 A, 7 H
    akSharp = 0x10,
    akFlat = 0x20,
    akMinor = 0x40,      // root only
};

struct tAkkordRec {
    uint8_t Root = 0;
    uint8_t Bass = 0;
    uint8_t Modifier = 0; // index into the modifier tables

    bool IsEmpty() const { return (Root & akLetterMask) == 0; }
    bool HasBass() const { return (Bass & akLetterMask) != 0; }
    bool operator==(const tAkkordRec &) const = default;
};

constexpr int AkkordModCount = 35;
using tAkkordMod = std::array<const char *, AkkordModCount>;

// The modifier as written in chord text, and as printed above the verse.
extern const tAkkordMod AkkordModText;
extern const tAkkordMod AkkordModPrint;
// Whether a minor chord may carry the modifier.
extern const std::array<bool, AkkordModCount> AkkordModMinorOk;

// The byte that marks a chord inside the editor's buffer; the three bytes after it all have bit 7 set.
constexpr unsigned char AkkordCodeMark = 0xFF;
constexpr size_t AkkordCodeLen = 4;

// Reads chord text ("F+m7/C+"). chord starts all zero and keeps what was read even when the result is false.
bool ParseAkkord(const std::string &text, tAkkordRec &chord);
std::string AkkordToStr(const tAkkordRec &chord);
std::string EncodeAkkord(const tAkkordRec &chord);
// All zero unless code is exactly 4 bytes beginning with the mark. An out-of-table modifier is clamped.
tAkkordRec DecodeAkkord(const std::string &code);

// A chord spelled for drawing: the root ("Fis", "esm"), the printed modifier drawn smaller, and "/" plus the bass
// (empty when there is none). All three are empty for an empty chord.
struct tAkkordSpelling {
    std::string Root;
    std::string Modifier;
    std::string Bass;
};
tAkkordSpelling SpellAkkord(const tAkkordRec &chord);
