#pragma once
// Verse text as "Rich Text Format" on the clipboard: tRTFOutput writes stored verse lines as a small RTF document,
// tRTFInput reads what word processors put there back into stored lines with their styles, chords and notation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QClipboard;

// The clipboard format "Rich Text Format" under its MIME name.
inline constexpr const char *RTFMimeType = "text/rtf";

enum class tRTFResult {
    Ok = 0,        // read up to the document's closing brace
    NoStream = 1,
    NotRTF = 2,    // does not begin with "{\rtf1"
    Truncated = 3, // ended before the closing brace
    TooDeep = 4,   // groups nested deeper than MaxDepth
};

class tRTFOutput {
public:
    // Starts a new document: the head with its font table and a plain paragraph.
    void BeginRTF();
    // A stored line as a paragraph: every style reset, the styles still in force from the lines before, the text,
    // the paragraph end.
    void WriteLine(const std::string &stored);
    // A stored line without a paragraph end (the last line of a copy), begun the same way.
    void WriteRTFText(const std::string &stored);
    void EndRTF();
    const std::string &Data() const { return m_data; }

private:
    std::string m_data;
    uint32_t m_style = 0; // in force after what was written: bold 1, italic 2, underline 4, strike-out 8, slur 16
};

class tRTFInput {
public:
    static constexpr int MaxDepth = 200;

    void Attach(std::string rtf);
    tRTFResult ReadRTF();
    // The stored lines read, as far as the reading got.
    const std::vector<std::string> &Lines() const { return m_lines; }

private:
    struct tWord {
        std::string name;
        bool hasParam = false;
        long param = 0;
    };

    int Next();
    int Peek() const;
    tWord ReadWord();
    tRTFResult ReadGroup(int depth);
    bool AtDestination();
    void SkipGroup();
    void SkipBinary(long count);
    void SkipFallback();
    void HandleWord(const tWord &word, int &mark);
    void HandleSymbol(int c);
    void HandleUnicode(long param);
    void CloseCode(int &mark);
    void EmitCodePoint(char32_t cp);
    void EmitAnsi(unsigned char byte);
    void Put(const std::string &s);
    void FlushSurrogate();
    void SetStyle(uint32_t style);
    void EndLine();

    std::optional<std::string> m_stream;
    size_t m_pos = 0;
    std::vector<std::string> m_lines;
    std::string m_line;
    uint32_t m_style = 0; // bold 1, italic 2, underline 4, strike-out 8, slur 16
    long m_uc = 1;        // fallback units after a "\u"
    char16_t m_highSurrogate = 0;
};

// The system clipboard with the verse editor's two formats. The editor model talks to it through this small
// interface, so a test can also hand it a clipboard of its own.
class tEditClipboard {
public:
    virtual ~tEditClipboard() = default;
    virtual void Put(const std::string &rtf, const std::string &text) = 0;
    virtual bool HasRTF() const = 0;
    virtual std::string RTF() const = 0;
    virtual bool HasText() const = 0;
    // The text's bytes as another program put them (not necessarily UTF-8).
    virtual std::string Text() const = 0;
};

class tQtEditClipboard final : public tEditClipboard {
public:
    explicit tQtEditClipboard(QClipboard *clipboard);
    void Put(const std::string &rtf, const std::string &text) override;
    bool HasRTF() const override;
    std::string RTF() const override;
    bool HasText() const override;
    std::string Text() const override;

private:
    QClipboard *m_clipboard;
};
