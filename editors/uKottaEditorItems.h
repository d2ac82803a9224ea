#pragma once
// The notation editor's item model: one verse line (editor form) as a flat list of lyric characters and notation
// elements, the state tokens folded into the elements as attributes; reading, writing, mark repair and the
// clipboard payload of the notation format.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Style bits of a lyric character.
namespace KottaStyle {
constexpr int Bold = 1;
constexpr int Italic = 2;
constexpr int Underline = 4;
constexpr int StrikeOut = 8;
} // namespace KottaStyle

// One item: a notation element token or one lyric character. The note attributes count on notes only.
struct tKottaEdRec {
    int32_t ItemX = 0;    // left edge in its row
    int32_t ItemXEnd = 0; // right edge
    std::string ItemText; // element token ("2c", "s4", "kG", ...) or the bytes of one character or chord
    char Accidental = ' ';
    char Articulation = ' ';
    char ValueKind = 'r'; // "r" plain, "R" dotted
    char NoteValue = '4';
    bool IsNotation = false;
    bool IsNote = false;
    uint8_t BeamMark = 0;   // 1 inside a beam group, 2 its last note
    uint8_t TupletMark = 0; // 3 or 5 inside a tuplet, 13 or 15 its last note
    // A note: 1 / 2 under a slur below / above, 3 / 4 its last note. A character: 1 inside a lyric slur.
    uint8_t SlurMark = 0;
    bool Compressed = false;
    bool Stemless = false;
    int32_t StyleBits = 0; // KottaStyle bits
    bool operator==(const tKottaEdRec &) const = default;
};
using tKottaEdArray = std::vector<tKottaEdRec>;

// Reads an editor line into items. A "-" header with a digit 1..5 sets lineCount; other digits are ignored.
tKottaEdArray TextToItems(const std::string &line, int &lineCount);
// Writes items back as an editor line: the "-" header once at the start of the first segment, state tokens
// only where they change. Styles still on at the end are switched off, a lyric slur is closed, and a segment
// that ends the line is left without its LF.
std::string ItemsToText(const tKottaEdArray &items, int lineCount);

// The tokens of notation elements one after another: each element with the state tokens it needs (compressed,
// stemless, beam, slur and tuplet starts, value, accidental, articulation) and the ends it closes.
class tKottaTokenWriter {
public:
    // everyValue: a value token before every note (for drawing element by element), else only where it changes.
    explicit tKottaTokenWriter(bool everyValue = false) : m_everyValue(everyValue) {}
    std::string Tokens(const tKottaEdRec &element);

private:
    void BeforeNote(const tKottaEdRec &r, std::string &out);
    void AfterNote(const tKottaEdRec &r, std::string &out);

    bool m_everyValue;
    bool m_beamOpen = false;
    bool m_compressed = false;
    bool m_stemless = false;
    int m_slurOpen = 0;
    int m_tupletOpen = 0;
    char m_valueKind = 'r';
    char m_value = '4';
};

// Mark repair around position p (between items p - 1 and p): an open group is closed where it now ends, and a
// closing mark with nothing open before it is dropped.
void FixBeamsAt(tKottaEdArray &items, int p);
void FixSlursAt(tKottaEdArray &items, int p);
void FixTupletsAt(tKottaEdArray &items, int p);

// The notation clipboard format: a 32-bit little-endian length and that many bytes of tokens.
std::string KottaClipboardPayload(const std::string &tokens);
// The tokens of a payload, cleaned of bytes below 32, ";" and "\" (which would end or break a segment of the
// line); nothing when the payload is shorter than its length says.
std::optional<std::string> KottaClipboardTokens(const std::string &payload);
