/*
 * Text helpers used across the program. tTxtLines keeps lines in one string joined by '\r' and
 * converts to and from the editor's CR LF form. Other helpers parse hex, check and cut UTF-8,
 * convert from ISO 8859-2 and Windows-1250 and back, fold accents for searching, test files, trim
 * whitespace, and show message boxes through UiServices. Accent folding reads look-up tables built
 * at compile time and takes ASCII eight bytes at a time.
 */
#include "core/uRoutines.h"

#include "platform/uUiServices.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

// ---- tTxtLines -------------------------------------------------------------------------------------------

int tTxtLines::GetCount() const
{
    // No text held means no lines. Otherwise there is one more line than there are separators, so
    // a held empty string counts as one line.
    if (!m_text)
        return 0;
    int n = 1;
    for (char c : *m_text)
        if (c == '\r')
            ++n;
    return n;
}

const std::string &tTxtLines::Text() const
{
    static const std::string none;
    return m_text ? *m_text : none;
}

std::string tTxtLines::GetLine(int i) const
{
    const std::string &text = Text();
    if (i < 0 || text.empty())
        return {};
    size_t start = 0;
    // Skips i separators. E.g. for "a\rb\rc" and i 2, start lands at 4 and the line is "c". Asking
    // past the last line gives empty.
    for (int k = 0; k < i; ++k) {
        start = text.find('\r', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const size_t end = text.find('\r', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

tTxtLines::const_iterator::const_iterator(const std::string *text, size_t start)
    : m_text(text), m_start(start), m_end(std::min(text->find('\r', start), text->size()))
{
}

tTxtLines::const_iterator &tTxtLines::const_iterator::operator++()
{
    // After the last line, both positions become npos.
    if (m_end >= m_text->size()) {
        m_start = m_end = std::string::npos;
        return *this;
    }
    m_start = m_end + 1;
    m_end = std::min(m_text->find('\r', m_start), m_text->size());
    return *this;
}

void tTxtLines::Add(std::string_view line)
{
    // The separator goes before every line except the first, so no trailing '\r' is kept. '\n'
    // bytes are dropped, so a CR LF line leaves no stray byte.
    if (m_text)
        *m_text += '\r';
    else
        m_text = std::make_unique<std::string>();
    if (line.find('\n') == std::string_view::npos) {
        m_text->append(line);
        return;
    }
    for (char c : line)
        if (c != '\n')
            *m_text += c;
}

std::string tTxtLines::ToMemo() const
{
    const std::string &text = Text();
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        out += c;
        if (c == '\r')
            out += '\n';
    }
    return out;
}

bool tTxtLines::FromMemo(const std::string &memoText)
{
    // Stripping every '\n' undoes ToMemo. The return tells whether the held text changed, e.g. an
    // empty editor over no text gives false.
    std::string t;
    t.reserve(memoText.size());
    for (char c : memoText)
        if (c != '\n')
            t += c;
    // An editor's empty text is no lines at all.
    if (t.empty() ? !m_text : m_text && t == *m_text)
        return false;
    m_text = t.empty() ? nullptr : std::make_unique<std::string>(std::move(t));
    return true;
}

// ---- numbers ---------------------------------------------------------------------------------------------

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

template <typename T> T HexValue(const std::string &text)
{
    // Non-hex characters are skipped rather than ending the parse, e.g. "1G2" gives 0x12. Digits
    // beyond the type's width shift the oldest ones out, so nine digits into 32 bits lose the
    // first.
    T v = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d >= 0)
            v = static_cast<T>((v << 4) | static_cast<T>(d));
    }
    return v;
}

} // namespace

uint32_t HexToInt(const std::string &text) { return HexValue<uint32_t>(text); }
uint64_t HexToInt64(const std::string &text) { return HexValue<uint64_t>(text); }

// ---- UTF-8 and code pages --------------------------------------------------------------------------------

bool IsValidUTF8(std::string_view text)
{
    // pending counts the continuation bytes (10xxxxxx) the last lead byte still needs. Any other
    // byte while pending fails, and so does text that ends mid-sequence. Leads of the two- to
    // six-byte forms are accepted by their bit pattern alone.
    int pending = 0;
    for (unsigned char b : text) {
        if (pending > 0) {
            if ((b & 0xC0) != 0x80)
                return false;
            --pending;
        } else if (b < 0x80) {
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            pending = 1;
        } else if ((b & 0xF0) == 0xE0) {
            pending = 2;
        } else if ((b & 0xF8) == 0xF0) {
            pending = 3;
        } else if ((b & 0xFC) == 0xF8) {
            pending = 4;
        } else if ((b & 0xFE) == 0xFC) {
            pending = 5;
        } else {
            return false;
        }
    }
    return pending == 0;
}

int Utf8CharLen(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A byte that cannot lead a sequence of up to four bytes counts as one, so a caller always
    // moves forward.
    return 1;
}

std::string CutUtf8(const std::string &text, size_t maxBytes)
{
    return std::string(CutUtf8View(text, maxBytes));
}

std::string_view CutUtf8View(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Backs up while the first dropped byte is a continuation byte, so no character is split. E.g.
    // for "ab" followed by 0xC3 0xA9 and maxBytes 3, the cut moves to 2 and "ab" is returned. The
    // view points into text.
    while (maxBytes > 0 && (static_cast<unsigned char>(text[maxBytes]) & 0xC0) == 0x80)
        --maxBytes;
    return text.substr(0, maxBytes);
}

namespace {

// Code points of the bytes 0xA0..0xFF in ISO 8859-2.
constexpr std::array<char16_t, 96> kLatin2High = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, 0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Code points of the bytes 0x80..0xBF in Windows-1250 (0xC0..0xFF equal ISO 8859-2). The five unassigned
// bytes keep their own value, as Windows' own conversion does.
constexpr std::array<char16_t, 64> kCp1250Mid = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C};


char16_t Latin2CodePoint(unsigned char b)
{
    return b >= 0xA0 ? kLatin2High[b - 0xA0] : b;
}

char16_t Cp1250CodePoint(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b < 0xC0)
        return kCp1250Mid[b - 0x80];
    // Bytes 0xC0..0xFF read the Latin-2 table from index 32, since that table starts at 0xA0.
    return kLatin2High[b - 0xA0];
}

} // namespace

void AppendUtf8(std::string &out, char32_t cp)
{
    // e.g. 0xE9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give 0xC3 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Latin2ToUTF8(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char b : text)
        AppendUtf8(out, Latin2CodePoint(b));
    return out;
}

std::string AnsiToUTF8(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char b : text)
        AppendUtf8(out, Cp1250CodePoint(b));
    return out;
}

std::string Utf8OrLatin2(const std::string &text)
{
    // Text already valid as UTF-8, plain ASCII included, is returned unchanged; anything else is
    // read as ISO 8859-2.
    return IsValidUTF8(text) ? text : Latin2ToUTF8(text);
}

std::string UTF8ToAnsi(const std::string &text)
{
    std::string out;
    const QString q = QStr(text);
    out.reserve(static_cast<size_t>(q.size()));
    // Works one UTF-16 unit at a time. Each non-ASCII unit is matched by scanning bytes 0x80..0xFF
    // for the first whose Windows-1250 code point equals it, and it becomes '?' when none does. A
    // character above U+FFFF therefore gives one '?' for each of its two surrogates.
    for (QChar ch : q) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        char found = '?';
        for (int b = 0x80; b <= 0xFF; ++b)
            if (Cp1250CodePoint(static_cast<unsigned char>(b)) == u) {
                found = static_cast<char>(b);
                break;
            }
        out += found;
    }
    return out;
}

// ---- accent folding --------------------------------------------------------------------------------------

namespace {

constexpr char FoldCodePoint(char32_t cp)
{
    // Only the listed accented vowels fold to their base letter. Every other code point gives '?',
    // even a plain ASCII one; ASCII bytes are folded through a separate table.
    switch (cp) {
    case 0xC1: return 'A';
    case 0xC9: return 'E';
    case 0xCD: return 'I';
    case 0xD3: case 0xD6: case 0x150: return 'O';
    case 0xDA: case 0xDC: case 0x170: return 'U';
    case 0xE1: return 'a';
    case 0xE9: return 'e';
    case 0xED: return 'i';
    case 0xF3: case 0xF6: case 0x151: return 'o';
    case 0xFA: case 0xFC: case 0x171: return 'u';
    default: return '?';
    }
}

} // namespace

std::string FoldAccents(const std::string &text, bool upper)
{
    // The folded text is never longer than the input, so a buffer of the text's size is enough; it
    // is then cut to the count written.
    std::string out(text.size(), '\0');
    out.resize(FoldAccents(text, upper, out.data()));
    return out;
}

namespace {

constexpr uint64_t kBytes = 0x0101010101010101ULL;

// How many of the eight bytes of w, from the first in memory on, are ASCII.
size_t AsciiRun8(uint64_t w)
{
    // Keeps each byte's top bit. On little-endian the first byte in memory is the lowest, so the
    // trailing zeros before the first set top bit, divided by 8, count the ASCII bytes. E.g. "ab"
    // followed by 0xC3 sets bit 23, giving 2.
    const uint64_t high = w & (0x80 * kBytes);
    if (high == 0)
        return 8;
    return static_cast<size_t>(std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                         : std::countl_zero(high)) / 8;
}

// Eight ASCII bytes with a..z upper-cased (every byte below 0x80).
uint64_t UpperAscii8(uint64_t w)
{
    // Every byte is below 0x80, so adding 0x1F or 0x05 to each cannot carry into the next. The top
    // bit then marks a byte at least 'a', or one past 'z'. A byte in a..z gets 0x20 XORed off,
    // e.g. 'q' 0x71 becomes 0x51 'Q'.
    const uint64_t fromA = w + (0x80 - 'a') * kBytes;     // top bit set from 'a' on
    const uint64_t pastZ = w + (0x80 - 'z' - 1) * kBytes; // top bit set past 'z'
    return w ^ (((fromA & ~pastZ) & (0x80 * kBytes)) >> 2);
}

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// What each ASCII byte and each two-byte code point folds to, case kept [0] and upper-cased [1].
struct tFoldTables {
    std::array<std::array<char, 0x80>, 2> Ascii;
    std::array<std::array<char, 0x800>, 2> TwoByte;
};

constexpr tFoldTables MakeFoldTables()
{
    // Evaluated at compile time. TwoByte covers 0..0x7FF, every value a two-byte sequence can
    // carry.
    tFoldTables t{};
    for (int c = 0; c < 0x80; ++c) {
        t.Ascii[0][static_cast<size_t>(c)] = static_cast<char>(c);
        t.Ascii[1][static_cast<size_t>(c)] = UpperAscii(static_cast<char>(c));
    }
    for (char32_t cp = 0; cp < 0x800; ++cp) {
        t.TwoByte[0][cp] = FoldCodePoint(cp);
        t.TwoByte[1][cp] = UpperAscii(FoldCodePoint(cp));
    }
    return t;
}

constexpr tFoldTables kFoldTables = MakeFoldTables();

// What the folding writes: the text with its case kept, upper-cased, or both (the upper-cased copy made from
// the kept one, which is ASCII).
enum class tFoldOut { Kept, Upper, Both };

template <tFoldOut Out> size_t FoldInto(std::string_view text, char *out, char *upper)
{
    // Searching folds every line of every store: table look-ups, and the ASCII bytes eight at a time. A step
    // writes all eight bytes but keeps only those before the first non-ASCII one; out never runs ahead of the
    // text, so the eight fit.
    constexpr bool up = Out == tFoldOut::Upper;
    const auto &ascii = kFoldTables.Ascii[up ? 1 : 0];
    const auto &twoByte = kFoldTables.TwoByte[up ? 1 : 0];
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    size_t o = 0;
    auto put = [&](char c) {
        out[o] = c;
        if constexpr (Out == tFoldOut::Both)
            upper[o] = UpperAscii(c);
        ++o;
    };
    while (i < size) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            // With fewer than eight bytes left, bytes go one at a time, so the 8-byte load never
            // reads past the text.
            if (i + 8 > size) {
                put(ascii[lead]);
                ++i;
                continue;
            }
            uint64_t w;
            std::memcpy(&w, in + i, 8);
            const size_t run = AsciiRun8(w);
            w &= 0x7F * kBytes; // the bytes past the run are dropped: keep them from carrying into the run
            if constexpr (up)
                w = UpperAscii8(w);
            std::memcpy(out + o, &w, 8);
            if constexpr (Out == tFoldOut::Both) {
                w = UpperAscii8(w);
                std::memcpy(upper + o, &w, 8);
            }
            o += run;
            i += run;
            continue;
        }
        if ((lead & 0xE0) == 0xC0 && i + 2 <= size) {
            // The code point is the lead's low five bits followed by the next byte's low six. E.g.
            // 0xC3 0xA9 gives 0xE9, which folds to 'e'.
            put(twoByte[((lead & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu)]);
            i += 2;
        } else {
            const size_t len = static_cast<size_t>(Utf8CharLen(lead));
            put('?'); // longer or cut-off sequences
            // A sequence cut off by the end of the text skips only its lead byte. Each remaining
            // byte then gives its own '?'.
            i += i + len > size ? 1 : len;
        }
    }
    return o;
}

} // namespace

size_t FoldAccents(std::string_view text, bool upper, char *out)
{
    return upper ? FoldInto<tFoldOut::Upper>(text, out, nullptr) : FoldInto<tFoldOut::Kept>(text, out, nullptr);
}

size_t FoldAccents(std::string_view text, char *kept, char *upper)
{
    // Both buffers must hold the text's size. kept gets what upper false would give, and upper
    // gets that text with a..z upper-cased.
    return FoldInto<tFoldOut::Both>(text, kept, upper);
}

// ---- files and strings -----------------------------------------------------------------------------------

bool MyFileExists(const std::string &path)
{
    const QFileInfo info(QStr(path));
    // A folder of that name counts as missing.
    return info.exists() && !info.isDir();
}

std::string TrimRight(const std::string &s)
{
    size_t end = s.size();
    // Every byte below 33 (space and control characters) is trimmed, so an all-blank text gives
    // empty.
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) < 33)
        --end;
    return s.substr(0, end);
}

std::string Trim(const std::string &s)
{
    size_t start = 0;
    while (start < s.size() && static_cast<unsigned char>(s[start]) < 33)
        ++start;
    return TrimRight(s.substr(start));
}

// ---- message boxes ---------------------------------------------------------------------------------------

namespace {

int ShowBox(const std::string &text, const char *caption, int icon, int flags)
{
    // The icon bits of flags are replaced by the box's own icon, so a caller chooses the buttons
    // but not the icon.
    return UiServices().MessageBox(text, caption, (flags & ~MsgIcons::IconMask) | icon);
}

} // namespace

int StopBox(const std::string &text, int flags) { return ShowBox(text, "Stop!", MsgIcons::Stop, flags); }
int WarningBox(const std::string &text, int flags) { return ShowBox(text, "Figyelem!", MsgIcons::Exclamation, flags); }
int ErrorBox(const std::string &text, int flags) { return ShowBox(text, "Hiba történt!", MsgIcons::Stop, flags); }
int InfoBox(const std::string &text, int flags) { return ShowBox(text, "Információ", MsgIcons::Information, flags); }
int QuestionBox(const std::string &text, int flags) { return ShowBox(text, "Kérdés", MsgIcons::Question, flags); }
int VerifyBox(const std::string &text, int flags) { return ShowBox(text, "Ellenőrizze!", MsgIcons::Question, flags); }
int MsgBox(const std::string &text, const std::string &caption, int flags)
{
    // Unlike the boxes above, this passes flags, icon bits included, through unchanged.
    return UiServices().MessageBox(text, caption, flags);
}
