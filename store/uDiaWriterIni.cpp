/*
 * Parses INI bytes into sections kept in file order, with an index from each lower-cased section
 * name to its place. It answers typed lookups from those sections, loads a file into that form,
 * and builds INI text that the parser reads back unchanged. Parse fills m_sections and m_index
 * together. Value, ReadString, ReadInteger, ReadBool and KeyCount all go through Find and a
 * lower-cased key. ParseDiaInt serves both ReadInteger and HighestNumberedSection. tDiaIniWriter
 * appends lines to one string and quotes any value whose ends the parser's trimming or quote
 * stripping would change.
 */
#include "store/uDiaWriterIni.h"

#include "core/uRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>

namespace {

std::string Lower(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values, which it does not accept.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// At least two characters are needed so that a lone quote is not taken for a pair. Both ends must
// be the same kind of quote, so 'a" stays as it is.
bool Quoted(const std::string &v) { return v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back(); }

constexpr std::string_view Bom = "\xEF\xBB\xBF";

} // namespace

void tDiaIni::Parse(std::string_view bytes)
{
    // Clearing first means a second Parse on the same object replaces the earlier content instead
    // of merging with it.
    m_sections.clear();
    m_index.clear();
    if (bytes.size() > MaxBytes)
        bytes = bytes.substr(0, MaxBytes);
    // A UTF-8 byte order mark is dropped only at the very start, so a first line such as [main]
    // still begins with '['.
    if (bytes.substr(0, Bom.size()) == Bom)
        bytes.remove_prefix(Bom.size());
    tSection *current = nullptr;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // CR and LF each end a line, so CR LF leaves an empty line between them. For example,
        // "a\r\nb" gives "a", "" and "b", and the empty check skips the middle one.
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string line = Trim(std::string(bytes.substr(pos, end - pos)));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // A section that comes again goes on where it was.
            const std::string name = line.substr(1, line.size() - 2);
            // try_emplace keeps the first index for a name, so [Main] and later [MAIN] both land
            // in entry 0, whose stored Name stays "Main".
            const auto [it, added] = m_index.try_emplace(Lower(name), m_sections.size());
            if (added)
                m_sections.push_back({name, {}});
            // The pointer is taken again after the push_back, which may reallocate the vector. It
            // stays valid until the next header line resets it.
            current = &m_sections[it->second];
            continue;
        }
        const size_t eq = line.find('=');
        // Lines without '=', and key lines before any section header, are dropped.
        if (eq == std::string::npos || !current)
            continue;
        // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". The key is
        // trimmed and lower-cased, while the value keeps its case.
        std::string value = Trim(line.substr(eq + 1));
        if (Quoted(value))
            value = value.substr(1, value.size() - 2);
        current->Values.try_emplace(Lower(Trim(line.substr(0, eq))), std::move(value));
    }
}

const tDiaIni::tSection *tDiaIni::Find(const std::string &section) const
{
    const auto it = m_index.find(Lower(section));
    return it == m_index.end() ? nullptr : &m_sections[it->second];
}

bool tDiaIni::HasSection(const std::string &section) const { return Find(section) != nullptr; }

std::optional<std::string> tDiaIni::Value(const std::string &section, const std::string &key) const
{
    if (const tSection *s = Find(section)) {
        const auto it = s->Values.find(Lower(key));
        if (it != s->Values.end())
            return it->second;
    }
    return std::nullopt;
}

std::string tDiaIni::ReadString(const std::string &section, const std::string &key, const std::string &def) const
{
    return Value(section, key).value_or(def);
}

int32_t tDiaIni::ReadInteger(const std::string &section, const std::string &key, int32_t def) const
{
    int32_t v = 0;
    const auto text = Value(section, key);
    // Any text ParseDiaInt rejects, such as "12abc" or "", gives def.
    return text && ParseDiaInt(*text, v) ? v : def;
}

bool tDiaIni::ReadBool(const std::string &section, const std::string &key) const
{
    const auto text = Value(section, key);
    // For example, "1", "10" and "1x" read as true, while "true", "0" and an empty value read as
    // false.
    return text && !text->empty() && (*text)[0] == '1';
}

int tDiaIni::KeyCount(const std::string &section) const
{
    const tSection *s = Find(section);
    return s ? static_cast<int>(s->Values.size()) : 0;
}

int32_t tDiaIni::HighestNumberedSection() const
{
    int32_t highest = 0;
    for (const tSection &s : m_sections) {
        int32_t n = 0;
        // The round trip through std::to_string accepts only plain decimal names. "$10" parses as
        // 16 but is not "16", and "007" and "+5" fail the same way.
        if (ParseDiaInt(s.Name, n) && std::to_string(n) == s.Name)
            highest = std::max(highest, n);
    }
    return highest;
}

std::vector<std::string> tDiaIni::Sections() const
{
    std::vector<std::string> names;
    for (const tSection &s : m_sections)
        names.push_back(s.Name);
    return names;
}

bool ParseDiaInt(const std::string &text, int32_t &value)
{
    std::string_view t = text;
    bool negative = false;
    // The sign is taken before the base prefix, so "-$10" gives -16, while "$-10" fails because
    // from_chars into an unsigned type accepts no sign.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (!t.empty() && t[0] == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty())
        return false;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    // Trailing characters are rejected, so "12 " or "1.5" fails instead of giving a partial
    // number.
    if (ec != std::errc() || end != t.data() + t.size())
        return false;
    // Hexadecimal is read as a 32-bit pattern (colours as "$FFFFFFFF"); decimal must fit a signed 32-bit value.
    const long long limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    if (magnitude > static_cast<unsigned long long>(limit))
        return false;
    // Negation is done in unsigned arithmetic and then cut to 32 bits. "-1" becomes 0xFFFFFFFF and
    // then -1, "$FFFFFFFF" also gives -1, and "-2147483648" reaches exactly the negative limit.
    const auto bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    value = static_cast<int32_t>(bits);
    return true;
}

bool LoadDiaIni(const std::string &path, tDiaIni &ini)
{
    // The reset comes before any check, so nothing from an earlier load survives a failed one.
    ini = tDiaIni();
    const QFileInfo info(QStr(path));
    if (!info.isFile())
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Asking for the most there may be would allocate all of it at once; the file's size is what is needed.
    const QByteArray bytes = file.read(std::min<qint64>(info.size(), tDiaIni::MaxBytes));
    // A short or empty read still parses and still returns true; only a path that is not a file,
    // or a failed open, gives false.
    ini.Parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return true;
}

void tDiaIniWriter::Section(const std::string &name) { m_text += "[" + name + "]\r\n"; }

void tDiaIniWriter::Line(const std::string &key, const std::string &value, const char *suffix)
{
    // A line break inside a value would start a new line of the file; it is written as a space.
    std::string v = value;
    for (char &c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    // The reader trims and then strips one pair of enclosing quotes; a pair around the value keeps a quoted text
    // whole and the blanks at its ends.
    const bool blankEnd = !v.empty() && (static_cast<unsigned char>(v.front()) < 33 ||
                                         static_cast<unsigned char>(v.back()) < 33);
    // For example, " a" is written as " a" wrapped in quotes, which the reader trims and unquotes
    // back to " a". A value already wrapped in quotes gets a second pair, so stripping one pair
    // returns the original.
    if (blankEnd || Quoted(Trim(v)))
        v = '"' + v + '"';
    // The suffix follows any closing quote. The space that SpacedValue adds is trimmed away again
    // by the reader.
    m_text += key + "=" + v + suffix + "\r\n";
}

void tDiaIniWriter::Value(const std::string &key, const std::string &value) { Line(key, value, ""); }

void tDiaIniWriter::SpacedValue(const std::string &key, const std::string &value) { Line(key, value, " "); }

// The number is written in decimal. ReadInteger gives its default for anything outside the signed
// 32-bit range.
void tDiaIniWriter::Integer(const std::string &key, long long value) { Line(key, std::to_string(value), ""); }
