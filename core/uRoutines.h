#pragma once
// Small routines the whole program shares: the line list tTxtLines, hexadecimal parsing, the UTF-8 test and the
// old code-page conversions used when reading files, accent folding for search and sort, and the message boxes.

#include <QString>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// A list of lines kept as one text, lines separated by a carriage return. An empty text means no lines unless the
// list holds exactly one empty line. Every verse of the loaded stores carries one, and most are empty, so the
// list is a single pointer: none for no lines, an empty text for one empty line.
class tTxtLines {
public:
    tTxtLines() = default;
    tTxtLines(const tTxtLines &other) : m_text(other.m_text ? std::make_unique<std::string>(*other.m_text) : nullptr) {}
    tTxtLines(tTxtLines &&) noexcept = default;
    tTxtLines &operator=(const tTxtLines &other)
    {
        if (this != &other)
            m_text = other.m_text ? std::make_unique<std::string>(*other.m_text) : nullptr;
        return *this;
    }
    tTxtLines &operator=(tTxtLines &&) noexcept = default;

    // Walks the lines in one pass, each as a view into the text that stays valid until the list changes. Walking
    // costs the text's length, where a loop over GetLine would cost its square.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return std::string_view(*m_text).substr(m_start, m_end - m_start); }
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &other) const { return m_start == other.m_start; }

    private:
        friend class tTxtLines;
        const_iterator(const std::string *text, size_t start);
        const std::string *m_text = nullptr;
        size_t m_start = std::string::npos; // npos: past the last line
        size_t m_end = std::string::npos;
    };
    const_iterator begin() const { return m_text ? const_iterator(m_text.get(), 0) : const_iterator(); }
    const_iterator end() const { return {}; }

    int GetCount() const;
    bool Empty() const { return !m_text; }
    // Line i, found by scanning from the start: walk the lines instead when visiting them in order.
    std::string GetLine(int i) const;
    void Add(std::string_view line);
    void Clear() { m_text.reset(); }
    void Assign(const tTxtLines &source) { *this = source; }
    const std::string &Text() const;
    // The text as a multi-line editor shows it (CR LF between lines).
    std::string ToMemo() const;
    // Takes an editor's whole text with every line feed removed; true when that changed the stored text.
    bool FromMemo(const std::string &memoText);
    bool operator==(const tTxtLines &other) const
    {
        return m_text && other.m_text ? *m_text == *other.m_text : m_text == other.m_text;
    }

private:
    std::unique_ptr<std::string> m_text;
};

// Unsigned value of the hexadecimal digits in text, read left to right; other characters are skipped and
// overflow drops the high bits.
uint32_t HexToInt(const std::string &text);
// The value of one hexadecimal digit, or -1.
int HexDigit(char c);
uint64_t HexToInt64(const std::string &text);

bool IsValidUTF8(std::string_view text);
// Appends code point cp (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string &out, char32_t cp);
// ISO 8859-2 (Hungarian Latin-2) to UTF-8; every byte from 0x80 up is converted.
std::string Latin2ToUTF8(const std::string &text);
// Windows-1250, the ANSI code page of Hungarian Windows, to UTF-8.
std::string AnsiToUTF8(const std::string &text);
// The text itself when it is valid UTF-8, else its conversion from Latin-2 (the rule for song-store lines).
std::string Utf8OrLatin2(const std::string &text);
// UTF-8 to Windows-1250; characters the code page lacks become "?".
std::string UTF8ToAnsi(const std::string &text);

// One ASCII byte per character: Hungarian accents removed, other non-ASCII characters "?"; upper folds a-z.
std::string FoldAccents(const std::string &text, bool upper);
// The same into out, which has room for text.size() bytes; returns the folded length (the song search folds
// every line into one buffer).
size_t FoldAccents(std::string_view text, bool upper, char *out);
// Both foldings at once, each into room for text.size() bytes: kept with its case, upper with a-z upper-cased.
size_t FoldAccents(std::string_view text, char *kept, char *upper);

// Scanning eight bytes a step (the song search reads every line of every store). LoadBytes8: the eight bytes
// at p with the first one lowest, whatever the machine's byte order. EqualBytes8: the top bit of each byte of
// w that equals c, exactly (no borrow runs from byte to byte); std::countr_zero / 8 gives the first one.
inline uint64_t LoadBytes8(const char *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}
inline uint64_t EqualBytes8(uint64_t w, char c)
{
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t x = w ^ (0x0101010101010101ULL * static_cast<unsigned char>(c));
    return ~(((x & low7) + low7) | x | low7);
}

// Byte length of the UTF-8 character that starts with lead (1 for a malformed lead byte).
int Utf8CharLen(unsigned char lead);
// At most maxBytes of text, cut back to the start of a character so the result stays UTF-8.
std::string CutUtf8(const std::string &text, size_t maxBytes);
// The same, as a view into text: a long text is cut without a copy.
std::string_view CutUtf8View(std::string_view text, size_t maxBytes);

inline bool InRange(long long v, long long lo, long long hi) { return lo <= v && v <= hi; }
inline void SwapInt(int32_t &a, int32_t &b) { std::swap(a, b); }
template <typename T> void SwapRefs(T *&a, T *&b) { std::swap(a, b); }
bool MyFileExists(const std::string &path);

// Removes characters below 33 from the end, or from both ends.
std::string TrimRight(const std::string &s);
std::string Trim(const std::string &s);

// The one pair of conversions between model text and Qt text.
inline QString QStr(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string StdStr(const QString &s) { return s.toUtf8().toStdString(); }

// Message boxes with their fixed captions. flags are the button set (MsgButtons); the result is a MsgResult.
int StopBox(const std::string &text, int flags = 0);
int WarningBox(const std::string &text, int flags = 0);
int ErrorBox(const std::string &text, int flags = 0);
int InfoBox(const std::string &text, int flags = 0);
int QuestionBox(const std::string &text, int flags = 0);
int VerifyBox(const std::string &text, int flags = 0);
int MsgBox(const std::string &text, const std::string &caption, int flags = 0);
