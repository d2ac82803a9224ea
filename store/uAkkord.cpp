/*
 * Converts guitar chords between three forms: chord text such as "F+m7/C+", the record of root,
 * bass and modifier index, and a 4-byte code that starts with the mark byte. ParseAkkord and
 * AkkordToStr go between text and record, EncodeAkkord and DecodeAkkord between record and code,
 * and SpellAkkord builds the Hungarian names with the printed modifier. They share the three
 * tables below, indexed by the record's Modifier, and the writers clamp an out-of-range index to
 * the last entry.
 */
#include "store/uAkkord.h"

// Index 0 is the empty modifier; parsing searches from index 1 for an exact match of the whole
// text before the slash.
const tAkkordMod AkkordModText = {
    "",    "#",    "o",     "7",   "7+",   "o7",   "o7-", "o7+", "#7",  "#7+", "6",   "79",
    "79-", "79+",  "#79",   "#79+", "7+9", "7+9+", "#7+9", "#7+9+", "o79", "o79-", "9", "9-",
    "9+",  "#9",   "#9+",   "o9",  "o9-",  "4",    "2",   "47",  "49",  "49-", "49+",
};

const tAkkordMod AkkordModPrint = {
    "",      "+",     "o",      "7",       "7+",     "o/7",   "o/7-",    "o/7+",     "+/7",
    "+/7+",  "6",     "7/9",    "7/9-",    "7/9+",   "+/7/9", "+/7/9+",  "7+/9",     "7+/9+",
    "+/7+/9", "+/7+/9+", "o/7/9", "o/7/9-", "9",     "9-",    "9+",      "+/9",      "+/9+",
    "o/9",   "o/9-",  "4",      "2",       "4/7",    "4/9",   "4/9-",    "4/9+",
};

const std::array<bool, AkkordModCount> AkkordModMinorOk = {
    true,  false, false, true,  true,  false, false, false, false, false, true,  true,
    true,  false, false, false, true,  false, false, false, false, false, true,  true,
    false, false, false, false, false, false, false, false, false, false, false,
};

namespace {

// Indexed by the letter code, so code 0 gives "-" and code 7 gives "H".
constexpr const char *NoteLetters = "-CDEFGAH";

// Note letter code of c, 0 when c is no note letter.
uint8_t NoteOf(char c)
{
    switch (c) {
    case 'C': case 'c': return 1;
    case 'D': case 'd': return 2;
    case 'E': case 'e': return 3;
    case 'F': case 'f': return 4;
    case 'G': case 'g': return 5;
    case 'A': case 'a': return 6;
    // Both B and H give code 7, so a text "B" reads back through AkkordToStr as "H".
    case 'B': case 'b': case 'H': case 'h': return 7;
    default: return 0;
    }
}

// A "+" or "-" at text[pos] sets the sharp or flat bit of note and moves pos past it.
void ReadAccidental(const std::string &text, size_t &pos, uint8_t &note)
{
    if (pos >= text.size())
        return;
    if (text[pos] == '+') {
        note |= akSharp;
        ++pos;
    } else if (text[pos] == '-') {
        note |= akFlat;
        ++pos;
    }
}

std::string NoteToStr(uint8_t note)
{
    std::string s(1, NoteLetters[note & akLetterMask]);
    if (note & akSharp)
        s += '+';
    else if (note & akFlat)
        s += '-';
    return s;
}

// Hungarian name of a note: "Fis", "B", "Es", "asm", "cism".
std::string SpellNote(uint8_t note, bool minor)
{
    const uint8_t letter = note & akLetterMask;
    // A note marked both sharp and flat is spelled as sharp, since flat counts only without the
    // sharp bit.
    const bool flat = (note & akFlat) && !(note & akSharp);
    // Examples: letter 7 flat gives "B", letter 3 or 6 flat adds "s" ("Es", "As"), other flats add
    // "es", sharps add "is" ("Fis"); minor lowers the first letter and appends "m" ("asm").
    std::string s(1, letter == 7 && flat ? 'B' : NoteLetters[letter]);
    if (minor)
        s[0] = static_cast<char>(s[0] - 'A' + 'a');
    if (note & akSharp)
        s += "is";
    else if (flat && (letter == 3 || letter == 6))
        s += "s";
    else if (flat && letter != 7)
        s += "es";
    if (minor)
        s += 'm';
    return s;
}

// Moves sharp, flat and minor one bit down beside the letter and sets bit 7: F sharp minor 0x54
// becomes 0x80|0x04|0x28 = 0xAC, and NoteFromCode takes 0xAC back to 0x04|0x50 = 0x54. The largest
// result is 0xBF, so no code byte equals the mark.
uint8_t CodeByte(uint8_t note) { return 0x80 | (note & akLetterMask) | ((note & (akSharp | akFlat | akMinor)) >> 1); }
uint8_t NoteFromCode(uint8_t b) { return (b & akLetterMask) | ((b & 0x38) << 1); }
// Example: 40 becomes 34, the last table index.
uint8_t ClampMod(uint8_t m) { return m < AkkordModCount ? m : AkkordModCount - 1; }

} // namespace

bool ParseAkkord(const std::string &text, tAkkordRec &chord)
{
    // Zeroed first, so on a false result chord holds only what was read up to the failure.
    chord = {};
    if (text.empty())
        return false;
    chord.Root = NoteOf(text[0]);
    if (chord.Root == 0)
        return false;
    size_t pos = 1;
    ReadAccidental(text, pos, chord.Root);
    // The "m" must follow the accidental directly: "F+m7" is minor, while "Fm+" fails because "+"
    // is then looked up among the modifiers.
    if (pos < text.size() && text[pos] == 'm') {
        chord.Root |= akMinor;
        ++pos;
    }
    const size_t slash = text.find('/', pos);
    const std::string mod = text.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!mod.empty()) {
        int found = 0;
        for (int i = 1; i < AkkordModCount && found == 0; ++i)
            if (mod == AkkordModText[i])
                found = i;
        if (found == 0)
            return false;
        chord.Modifier = static_cast<uint8_t>(found);
    }
    // Also runs for an empty modifier, index 0.
    if ((chord.Root & akMinor) && !AkkordModMinorOk[chord.Modifier])
        return false;
    if (slash == std::string::npos)
        return true;
    pos = slash + 1;
    // A slash with nothing after it fails.
    if (pos >= text.size())
        return false;
    chord.Bass = NoteOf(text[pos]);
    if (chord.Bass == 0)
        return false;
    ++pos;
    ReadAccidental(text, pos, chord.Bass);
    // Anything left after the bass and its accidental fails. Trace "F+m7/C+": root 0x54, modifier
    // index 3 ("7", allowed for minor), bass 0x11, pos reaches the end, so true.
    return pos == text.size();
}

std::string AkkordToStr(const tAkkordRec &chord)
{
    if (chord.IsEmpty())
        return {};
    std::string s = NoteToStr(chord.Root);
    if (chord.Root & akMinor)
        s += 'm';
    s += AkkordModText[ClampMod(chord.Modifier)];
    if (chord.HasBass())
        s += '/' + NoteToStr(chord.Bass);
    return s;
}

std::string EncodeAkkord(const tAkkordRec &chord)
{
    std::string code(AkkordCodeLen, '\0');
    code[0] = static_cast<char>(AkkordCodeMark);
    code[1] = static_cast<char>(CodeByte(chord.Root));
    // The minor bit belongs to the root only, so it is dropped from the bass.
    code[2] = static_cast<char>(CodeByte(chord.Bass & ~akMinor));
    code[3] = static_cast<char>(0x80 | ClampMod(chord.Modifier));
    return code;
}

tAkkordRec DecodeAkkord(const std::string &code)
{
    if (code.size() != AkkordCodeLen || static_cast<unsigned char>(code[0]) != AkkordCodeMark)
        return {};
    tAkkordRec chord;
    chord.Root = NoteFromCode(static_cast<uint8_t>(code[1]));
    chord.Bass = NoteFromCode(static_cast<uint8_t>(code[2]));
    // Bit 7 is stripped before clamping; the root and bass bytes decode without any check.
    chord.Modifier = ClampMod(static_cast<uint8_t>(code[3]) & 0x3F);
    return chord;
}

tAkkordSpelling SpellAkkord(const tAkkordRec &chord)
{
    if (chord.IsEmpty())
        return {};
    tAkkordSpelling s;
    s.Root = SpellNote(chord.Root, chord.Root & akMinor);
    s.Modifier = AkkordModPrint[ClampMod(chord.Modifier)];
    if (chord.HasBass())
        s.Bass = '/' + SpellNote(chord.Bass, false);
    return s;
}
