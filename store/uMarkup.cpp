#include "store/uMarkup.h"

#include "store/uAkkord.h"

namespace {

// The letter after the backslash for each single-byte code, in both directions.
struct tCodeLetter {
    tEditCode code;
    char letter;
};
constexpr tCodeLetter CodeLetters[] = {
    {tEditCode::BoldOff, 'b'},      {tEditCode::BoldOn, 'B'},       {tEditCode::ItalicOff, 'i'},
    {tEditCode::ItalicOn, 'I'},     {tEditCode::UnderlineOff, 'u'}, {tEditCode::UnderlineOn, 'U'},
    {tEditCode::NbSpace, ' '},      {tEditCode::SoftHyphen, '-'},   {tEditCode::NbHyphen, '_'},
    {tEditCode::BreakHint, '.'},    {tEditCode::SlurEnd, ')'},      {tEditCode::SlurStart, '('},
    {tEditCode::StrikeOff, 's'},    {tEditCode::StrikeOn, 'S'},     {tEditCode::Backslash, '\\'},
};

const tCodeLetter *ByLetter(char letter)
{
    for (const auto &c : CodeLetters)
        if (c.letter == letter)
            return &c;
    return nullptr;
}

const tCodeLetter *ByCode(char byte)
{
    for (const auto &c : CodeLetters)
        if (EditByte(c.code) == byte)
            return &c;
    return nullptr;
}

// The text from pos up to the next ";" (or the end); pos moves past the ";".
std::string TakeToSemicolon(const std::string &s, size_t &pos)
{
    const size_t end = s.find(';', pos);
    std::string text = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? s.size() : end + 1;
    return text;
}

// "\G" or "\K" with pos just after the letter; start is where the code's backslash stands.
void DecodeChordOrKotta(char letter, const std::string &s, size_t start, size_t &pos, std::string &out)
{
    const std::string text = TakeToSemicolon(s, pos);
    if (letter == 'K') {
        out += EditByte(tEditCode::KottaStart);
        out += text;
        out += EditByte(tEditCode::KottaEnd);
        return;
    }
    // A chord code never takes more room than the code it came from (an unterminated "\GC" is three bytes).
    tAkkordRec chord;
    const bool fits = pos - start >= AkkordCodeLen;
    out += fits && ParseAkkord(text, chord) ? EncodeAkkord(chord) : std::string("G");
}

// A raw byte that the edit form would take for the start of a chord or notation segment, which no stored code
// wrote and which could not be written back: a TAB shows as the blank it is, a stray 255 as a question mark.
char PlainByte(char c)
{
    if (c == EditByte(tEditCode::KottaStart))
        return ' ';
    if (c == EditByte(tEditCode::Akkord))
        return '?';
    return c;
}

} // namespace

std::string DecodeMarkup(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t start = pos;
        const char c = s[pos++];
        if (c != '\\') {
            out += PlainByte(c);
            continue;
        }
        if (pos >= s.size())
            break;
        char letter = s[pos++];
        const bool extension = letter == '?';
        if (extension)
            letter = pos < s.size() ? s[pos++] : '?';
        if (letter == 'G' || letter == 'K') {
            DecodeChordOrKotta(letter, s, start, pos, out);
        } else if (extension) {
            out += PlainByte(letter);
            if (letter != ';')
                TakeToSemicolon(s, pos);
        } else if (const tCodeLetter *code = ByLetter(letter)) {
            out += EditByte(code->code);
        } else {
            out += PlainByte(letter);
        }
    }
    return out;
}

std::string EncodeMarkup(const std::string &s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    size_t pos = 0;
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == EditByte(tEditCode::KottaStart)) {
            const size_t end = s.find(EditByte(tEditCode::KottaEnd), pos + 1);
            out += "\\K";
            out.append(s, pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
            out += ';';
            pos = end == std::string::npos ? s.size() : end + 1;
        } else if (c == EditByte(tEditCode::Akkord)) {
            const tAkkordRec chord = DecodeAkkord(s.substr(pos, AkkordCodeLen));
            if (!chord.IsEmpty())
                out += "\\G" + AkkordToStr(chord) + ';';
            pos += AkkordCodeLen;
        } else if (const tCodeLetter *code = ByCode(c)) {
            out += '\\';
            out += code->letter;
            ++pos;
        } else {
            out += c;
            ++pos;
        }
    }
    return out;
}
