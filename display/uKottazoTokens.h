#pragma once
// The notation token language (KottaTokens): a staff fragment written as two-character tokens, read here into
// a list of typed tokens that the renderer and the notation editor act on.

#include <string_view>
#include <vector>

// The second character of "r"/"R" (note values) and of "s"/"S" (rest values, the last five only).
enum class tNoteValue : char {
    Longa = 'l',
    Breve = 'b',
    Semibreve = 's',
    Whole = '1',
    Half = '2',
    Quarter = '4',
    Eighth = '8',
    Sixteenth = '6',
};

// The second character of "m".
enum class tAccidental : char {
    None = ' ',
    Flat = 'b',
    Natural = '0',
    Sharp = 'k',
    DoubleFlat = 'B',
    DoubleSharp = 'K',
};

// The second character of "a".
enum class tArticulation : char {
    None = ' ',
    Tenuto = '-',
    Staccato = '.',
    Marcato = '>',
    Martellato = '^',
    Fermata = 'K',
    Trill = 't',
    DoubleTrill = 'T',
    Mordent = 'm',
    DoubleMordent = 'M',
};

// The second character of "(" and ")".
enum class tSlurSide : char { None = ' ', Below = 'a', Above = 'f' };

// The second character of "|"; any character not listed here is a single bar line.
enum class tBarKind : char {
    Single = '1',
    Double = '|',
    Final = '.',
    StartRepeat = '>',
    EndRepeat = '<',
    EndStartRepeat = ':',
    ShortCaesura = '\'',
    LongCaesura = '!',
};

enum class tTimeSignature { T2_2, T3_2, T2_4, T3_4, T4_4, T5_4, T6_4, T6_8, T3_8 };

enum class tKottaTokenKind {
    LineCount,     // "-1".."-5", only as the first token
    Value,         // "r"/"R" + value: value, dotted
    Compressed,    // "Rt"/"rt": on
    Accidental,    // "m": accidental
    Articulation,  // "a": articulation
    Beam,          // "[?"/"]?": on
    Stemless,      // "[0"/"[1": on
    Tuplet,        // "[3" "[5" / "]3" "]5": on, count
    SlurStart,     // "(a"/"(f": slur
    SlurEnd,       // ")a"/")f": slur
    Note,          // "1".."3" + letter: step, stemDown
    Rest,          // "s"/"S" + value: value, dotted
    Clef,          // "k": clef ('G', 'F', '1'..'5' for C clefs, 'a'..'i' for do clefs)
    KeySignature,  // "E"/"e" + "1".."7": count, sharps
    TimeSignature, // "u"/"U": time
    Bar,           // "|": bar
};

struct tKottaToken {
    tKottaTokenKind kind;
    int pos = 0; // offset of the token in the segment
    bool on = false;
    bool dotted = false;
    bool sharps = false;
    bool stemDown = false;
    int count = 0; // staff lines, key-signature accidentals or tuplet notes
    // Diatonic staff step of a note: 0 is middle C (the first ledger line below a treble staff), 2 the bottom line.
    int step = 0;
    char clef = 'G';
    tNoteValue value = tNoteValue::Quarter;
    tAccidental accidental = tAccidental::None;
    tArticulation articulation = tArticulation::None;
    tSlurSide slur = tSlurSide::None;
    tBarKind bar = tBarKind::Single;
    tTimeSignature time = tTimeSignature::T4_4;
};

// The tokens of one segment in order. Pairs that select nothing are left out; a last odd character is ignored.
std::vector<tKottaToken> KottaTokens(std::string_view segment);
