/*
 * Reads a segment two characters at a time, a kind character followed by its argument, after an
 * optional "-1".."-5" line-count header. Token sends each pair to a builder for its kind, which
 * returns an empty optional when the argument does not fit, and such pairs are skipped. Each kept
 * token records the offset of its kind character.
 */
#include "display/uKottazoTokens.h"

#include <cstring>
#include <optional>

namespace {

// strchr would also match the terminating '\0' of the set, so that character is rejected
// explicitly.
bool OneOf(char c, const char *set) { return c != '\0' && std::strchr(set, c) != nullptr; }

std::optional<tKottaToken> Make(tKottaTokenKind kind) { return tKottaToken{kind}; }

// A token whose argument is one of a closed set of characters, stored as that set's enum.
template <typename E>
std::optional<tKottaToken> Choice(tKottaTokenKind kind, char arg, const char *allowed, E tKottaToken::*field)
{
    // Each allowed set lists the enum's own characters, so the cast maps the argument directly;
    // "mb" gives tAccidental::Flat, and "m " gives None.
    if (!OneOf(arg, allowed))
        return std::nullopt;
    auto t = Make(kind);
    (*t).*field = static_cast<E>(arg);
    return t;
}

// Offsets of the letters within an octave group, which runs from G up to F.
int LetterOffset(char lower)
{
    switch (lower) {
    case 'g': return 0;
    case 'a': return 1;
    case 'h': return 2;
    case 'c': return 3;
    case 'd': return 4;
    case 'e': return 5;
    case 'f': return 6;
    default: return -1;
    }
}

std::optional<tKottaToken> Note(char group, char letter)
{
    const bool upper = letter >= 'A' && letter <= 'Z';
    const int offset = LetterOffset(upper ? static_cast<char>(letter - 'A' + 'a') : letter);
    if (offset < 0 || (group == '3' && offset == 6))
        return std::nullopt;
    auto t = Make(tKottaTokenKind::Note);
    // Group 1 starts at step -3, and each group adds 7. "1g" is -3, "2g" is 4 and "3e" is 16, the
    // highest note, since "3f" is rejected. An uppercase letter gives the same step with stemDown
    // set.
    t->step = -3 + 7 * (group - '1') + offset;
    t->stemDown = upper;
    return t;
}

std::optional<tKottaToken> Value(char kind, char arg)
{
    if (arg == 't') {
        auto t = Make(tKottaTokenKind::Compressed);
        t->on = kind == 'R';
        return t;
    }
    if (!OneOf(arg, "lbs12486"))
        return std::nullopt;
    auto t = Make(tKottaTokenKind::Value);
    t->value = static_cast<tNoteValue>(arg);
    t->dotted = kind == 'R';
    return t;
}

std::optional<tKottaToken> Rest(char kind, char arg)
{
    if (!OneOf(arg, "12486"))
        return std::nullopt;
    auto t = Make(tKottaTokenKind::Rest);
    t->value = static_cast<tNoteValue>(arg);
    t->dotted = kind == 'S';
    return t;
}

std::optional<tKottaToken> Clef(char arg)
{
    auto t = Make(tKottaTokenKind::Clef);
    // This always yields a token; an argument outside the set becomes clef '3'.
    t->clef = OneOf(arg, "GF12345abcdefghi") ? arg : '3';
    return t;
}

std::optional<tKottaToken> Key(char kind, char arg)
{
    if (arg < '1' || arg > '7')
        return std::nullopt;
    auto t = Make(tKottaTokenKind::KeySignature);
    t->count = arg - '0';
    t->sharps = kind == 'E';
    return t;
}

tTimeSignature Time(char kind, char arg)
{
    switch (arg) {
    case '5': return tTimeSignature::T5_4;
    case '8': return tTimeSignature::T6_8;
    // For '2', '3' and '6' the case of the kind chooses: "U6" gives 3/8 and "u6" gives 6/4. Any
    // unlisted argument gives 4/4.
    case '2': return kind == 'U' ? tTimeSignature::T2_2 : tTimeSignature::T2_4;
    case '3': return kind == 'U' ? tTimeSignature::T3_2 : tTimeSignature::T3_4;
    case '6': return kind == 'U' ? tTimeSignature::T3_8 : tTimeSignature::T6_4;
    default: return tTimeSignature::T4_4;
    }
}

std::optional<tKottaToken> Bracket(char kind, char arg)
{
    const bool open = kind == '[';
    std::optional<tKottaToken> t;
    // "]0" and "]1", and any unlisted argument, leave t empty, so the pair is dropped.
    if (arg == '?') {
        t = Make(tKottaTokenKind::Beam);
        t->on = open;
    } else if (open && (arg == '0' || arg == '1')) {
        t = Make(tKottaTokenKind::Stemless);
        t->on = arg == '0';
    } else if (arg == '3' || arg == '5') {
        t = Make(tKottaTokenKind::Tuplet);
        t->on = open;
        t->count = arg - '0';
    }
    return t;
}

std::optional<tKottaToken> Slur(char kind, char arg)
{
    if (arg != 'a' && arg != 'f')
        return std::nullopt;
    auto t = Make(kind == '(' ? tKottaTokenKind::SlurStart : tKottaTokenKind::SlurEnd);
    t->slur = static_cast<tSlurSide>(arg);
    return t;
}

std::optional<tKottaToken> Token(char kind, char arg)
{
    switch (kind) {
    case '1':
    case '2':
    case '3': return Note(kind, arg);
    case 'r':
    case 'R': return Value(kind, arg);
    case 's':
    case 'S': return Rest(kind, arg);
    case 'k': return Clef(arg);
    case 'E':
    case 'e': return Key(kind, arg);
    case 'u':
    case 'U': {
        auto t = Make(tKottaTokenKind::TimeSignature);
        t->time = Time(kind, arg);
        return t;
    }
    case '|': {
        auto t = Make(tKottaTokenKind::Bar);
        // Bar lines always yield a token; an unlisted argument becomes a single bar.
        t->bar = OneOf(arg, "|.><:'!") ? static_cast<tBarKind>(arg) : tBarKind::Single;
        return t;
    }
    case 'm': return Choice(tKottaTokenKind::Accidental, arg, " b0kBK", &tKottaToken::accidental);
    case 'a': return Choice(tKottaTokenKind::Articulation, arg, " -.>^KtTmM", &tKottaToken::articulation);
    case '[':
    case ']': return Bracket(kind, arg);
    case '(':
    case ')': return Slur(kind, arg);
    default: return std::nullopt;
    }
}

} // namespace

std::vector<tKottaToken> KottaTokens(std::string_view segment)
{
    std::vector<tKottaToken> tokens;
    // Rounds the length down to an even number, so a 7-character segment is read as three pairs.
    const size_t n = segment.size() & ~size_t(1);
    size_t i = 0;
    if (n >= 2 && segment[0] == '-' && segment[1] >= '1' && segment[1] <= '5') {
        tKottaToken header{tKottaTokenKind::LineCount};
        header.count = segment[1] - '0';
        tokens.push_back(header);
        i = 2;
    }
    for (; i < n; i += 2) {
        if (auto t = Token(segment[i], segment[i + 1])) {
            // Stepping in fixed pairs keeps the later pairs aligned even when a pair is dropped.
            t->pos = static_cast<int>(i);
            tokens.push_back(*t);
        }
    }
    return tokens;
}
