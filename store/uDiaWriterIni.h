#pragma once
// The INI syntax of song-order files, read and written by our own rules: trimmed lines, case-blind section and key
// names, one pair of enclosing quotes removed from a value, CR LF line ends. Values are bytes; encodings are the caller's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class tDiaIni {
public:
    // Song orders are small; a larger file is damaged or not a song order and is read only this far.
    static constexpr size_t MaxBytes = 16 * 1024 * 1024;

    tDiaIni() = default;
    explicit tDiaIni(std::string_view bytes) { Parse(bytes); }

    void Parse(std::string_view bytes);

    bool HasSection(const std::string &section) const;
    // The value as written (quotes removed), nothing when the key is absent. The first of repeated keys counts.
    std::optional<std::string> Value(const std::string &section, const std::string &key) const;
    std::string ReadString(const std::string &section, const std::string &key, const std::string &def = {}) const;
    // A signed 32-bit decimal (or "$"/"0x" hexadecimal) value; def when absent or unreadable.
    int32_t ReadInteger(const std::string &section, const std::string &key, int32_t def) const;
    // True when the value's first character is "1".
    bool ReadBool(const std::string &section, const std::string &key) const;
    // How many distinct keys the section holds (0 when it is absent).
    int KeyCount(const std::string &section) const;
    // The largest section name that is a positive decimal number; 0 when there is none.
    int32_t HighestNumberedSection() const;
    // The section names in file order, each once.
    std::vector<std::string> Sections() const;

private:
    // Names are looked up by their lower-case form, so a damaged file with very many names stays fast.
    struct tSection {
        std::string Name;
        std::unordered_map<std::string, std::string> Values;
    };
    const tSection *Find(const std::string &section) const;
    std::vector<tSection> m_sections;
    std::unordered_map<std::string, size_t> m_index;
};

// Reads a whole song-order file. Only a regular file is read (a FIFO or device is not), at most MaxBytes of it;
// a file that cannot be read gives an empty tDiaIni and false.
bool LoadDiaIni(const std::string &path, tDiaIni &ini);

// Builds the text of an INI file: every line ends with CR LF.
class tDiaIniWriter {
public:
    void Section(const std::string &name);
    // key=value. A value that the reader would take apart (a line break inside, enclosing quotes) is written so
    // that any reader that strips one pair of quotes gets it back.
    void Value(const std::string &key, const std::string &value);
    // key=value followed by one space, as the file format writes its texts.
    void SpacedValue(const std::string &key, const std::string &value);
    void Integer(const std::string &key, long long value);
    void Blank() { m_text += "\r\n"; }
    const std::string &Text() const { return m_text; }

private:
    void Line(const std::string &key, const std::string &value, const char *suffix);
    std::string m_text;
};

// Parses a signed 32-bit integer as the reader does; false for anything else.
bool ParseDiaInt(const std::string &text, int32_t &value);
