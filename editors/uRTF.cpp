#include "editors/uRTF.h"

#include "core/uRoutines.h"

#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr char CR = '\r';

// The destination control words of RTF: groups that hold no document text, skipped whole. Sorted.
constexpr std::string_view Destinations[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid", "atnparent", "atnref",
    "atntime", "atrfend", "atrfstart", "author", "background", "bkmkend", "bkmkstart", "blipuid", "buptim",
    "category", "colorschememapping", "colortbl", "comment", "company", "creatim", "datafield", "datastore",
    "defchp", "defpap", "do", "doccomm", "docvar", "dptxbxtext", "ebcend", "ebcstart", "factoidname", "falt",
    "fchars", "ffdeftext", "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname", "ffstattext",
    "field", "file", "filetbl", "fldinst", "fldrslt", "fldtype", "fname", "fontemb", "fontfile", "fonttbl", "footer",
    "footerf", "footerl", "footerr", "footnote", "formfield", "ftncn", "ftnsep", "ftnsepc", "g", "generator",
    "gridtbl", "header", "headerf", "headerl", "headerr", "hl", "hlfr", "hlinkbase", "hlloc", "hlsrc", "hsv",
    "htmltag", "info", "keycode", "keywords", "latentstyles", "lchars", "levelnumbers", "leveltext", "lfolevel",
    "linkval", "list", "listlevel", "listname", "listoverride", "listoverridetable", "listpicture", "liststylename",
    "listtable", "listtext", "lsdlockedexcept", "macc", "maccPr", "mailmerge", "maln", "malnScr", "manager",
    "margPr", "mbar", "mbarPr", "mbaseJc", "mbegChr", "mborderBox", "mborderBoxPr", "mbox", "mboxPr", "mchr",
    "mcount", "mctrlPr", "md", "mdPr", "mdeg", "mdegHide", "mden", "mdiff", "me", "mendChr", "meqArr", "meqArrPr",
    "mf", "mfName", "mfPr", "mfunc", "mfuncPr", "mgroupChr", "mgroupChrPr", "mgrow", "mhideBot", "mhideLeft",
    "mhideRight", "mhideTop", "mhtmltag", "mlim", "mlimloc", "mlimlow", "mlimlowPr", "mlimupp", "mlimuppPr", "mm",
    "mmPr", "mmaddfieldname", "mmath", "mmathPict", "mmathPr", "mmaxdist", "mmc", "mmcJc", "mmcPr", "mmconnectstr",
    "mmconnectstrdata", "mmcs", "mmdatasource", "mmheadersource", "mmmailsubject", "mmodso", "mmodsofilter",
    "mmodsofldmpdata", "mmodsomappedname", "mmodsoname", "mmodsorecipdata", "mmodsosort", "mmodsosrc", "mmodsotable",
    "mmodsoudl", "mmodsoudldata", "mmodsouniquetag", "mmquery", "mmr", "mnary", "mnaryPr", "mnoBreak", "mnum",
    "moMath", "moMathPara", "moMathParaPr", "mobjDist", "mopEmu", "mphant", "mphantPr", "mplcHide", "mpos", "mr",
    "mrPr", "mrad", "mradPr", "msPre", "msPrePr", "msSub", "msSubPr", "msSubSup", "msSubSupPr", "msSup", "msSupPr",
    "msepChr", "mshow", "mshp", "mstrikeBLTR", "mstrikeH", "mstrikeTLBR", "mstrikeV", "msub", "msubHide", "msup",
    "msupHide", "mtransp", "mtype", "mvertJc", "mvfmf", "mvfml", "mvtof", "mvtol", "mzeroAsc", "mzeroDesc",
    "mzeroWid", "nesttableprops", "nextfile", "nonesttables", "objalias", "objclass", "objdata", "object", "objname",
    "objsect", "objtime", "oldcprops", "oldpprops", "oldsprops", "oldtprops", "oleclsid", "operator", "panose",
    "password", "passwordhash", "pgp", "pgptbl", "picprop", "pict", "pn", "pnseclvl", "pntext", "pntxta", "pntxtb",
    "printim", "private", "propname", "protend", "protstart", "protusertbl", "pxe", "result", "revtbl", "revtim",
    "rsidtbl", "rtf", "rxe", "shp", "shpgrp", "shpinst", "shppict", "shprslt", "shptxt", "sn", "sp", "staticval",
    "stylesheet", "subject", "sv", "svb", "tc", "template", "themedata", "title", "txe", "ud", "upr", "userprops",
    "wgrffmtfilter", "windowcaption", "writereservation", "writereservhash", "xe", "xform", "xmlattrname",
    "xmlattrvalue", "xmlclose", "xmlname", "xmlnstbl", "xmlopen",
};

bool IsDestination(const std::string &word)
{
    return std::binary_search(std::begin(Destinations), std::end(Destinations), std::string_view(word));
}

bool IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

int HexValue(int c)
{
    return c < 0 ? -1 : HexDigit(static_cast<char>(c));
}

// The five styles in the order their codes are written, with the reader's state bits.
struct tRTFStyle {
    uint32_t bit;
    const char *on;  // stored code
    const char *off;
    const char *rtfOn;
    const char *rtfOff;
};
constexpr tRTFStyle Styles[] = {
    {1, "\\B", "\\b", "\\b1\r", "\\b0\r"},
    {2, "\\I", "\\i", "\\i1\r", "\\i0\r"},
    {4, "\\U", "\\u", "\\ul1\r", "\\ul0\r"},
    {8, "\\S", "\\s", "\\strike1\r", "\\strike0\r"},
    {16, "\\(", "\\)", "\\outl1\r", "\\outl0\r"},
};
// The styles the projection carries over a line end; a slur ends with its line.
constexpr uint32_t CarriedStyles = 1 | 2 | 4 | 8;

// The RTF of a stored style code letter, or null; style follows the code.
const char *StyleRTF(char letter, uint32_t &style)
{
    for (const tRTFStyle &s : Styles) {
        if (letter == s.on[1]) {
            style |= s.bit;
            return s.rtfOn;
        }
        if (letter == s.off[1]) {
            style &= ~s.bit;
            return s.rtfOff;
        }
    }
    return nullptr;
}

void AppendUnit(std::string &out, int unit)
{
    out += "\\u" + std::to_string(unit >= 32768 ? unit - 65536 : unit) + "?";
}

// A code point as "\u" escapes: one, or a surrogate pair above U+FFFF.
void AppendUnicode(std::string &out, char32_t cp)
{
    if (cp < 0x10000) {
        AppendUnit(out, static_cast<int>(cp));
        return;
    }
    cp -= 0x10000;
    AppendUnit(out, static_cast<int>(0xD800 + (cp >> 10)));
    AppendUnit(out, static_cast<int>(0xDC00 + (cp & 0x3FF)));
}

// The UTF-8 character that starts at pos (lead byte 192 or above); pos moves past it. A malformed or cut
// character reads as U+FFFD.
char32_t TakeUtf8(const std::string &s, size_t &pos)
{
    const auto lead = static_cast<unsigned char>(s[pos++]);
    const int len = Utf8CharLen(lead);
    if (len == 1)
        return 0xFFFD;
    char32_t cp = lead & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    return cp;
}

// One character of text at pos, translated; pos moves past it.
void AppendTextChar(std::string &out, const std::string &s, size_t &pos)
{
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b >= 192) {
        AppendUnicode(out, TakeUtf8(s, pos));
        return;
    }
    ++pos;
    if (b == '{' || b == '}') {
        out += b == '{' ? "\\'7b" : "\\'7d";
    } else if (b >= 128 && b < 192) {
        static const char hex[] = "0123456789ABCDEF";
        out += "\\'";
        out += hex[b >> 4];
        out += hex[b & 15];
    } else if (b >= 32) {
        out += static_cast<char>(b);
    }
}

// A stored line's text in RTF; style follows the line's style codes.
std::string RTFText(const std::string &s, uint32_t &style)
{
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        if (s[pos] != '\\') {
            AppendTextChar(out, s, pos);
            continue;
        }
        if (pos + 1 >= s.size())
            break;
        const char letter = s[pos + 1];
        if (const char *rtf = StyleRTF(letter, style)) {
            out += rtf;
            pos += 2;
        } else if (letter == 'G' || letter == 'K') {
            // A chord as a character with a single border, notation with a double one.
            out += letter == 'G' ? "{\\chbrdr\\brdrs\\brdrw20 " : "{\\chbrdr\\brdrdb\\brdrw20 ";
            const size_t end = std::min(s.find(';', pos + 2), s.size());
            const std::string code = s.substr(pos + 2, end - pos - 2);
            for (size_t p = 0; p < code.size();)
                AppendTextChar(out, code, p);
            out += '}';
            pos = end < s.size() ? end + 1 : end;
        } else {
            static const std::pair<char, const char *> Symbols[] = {
                {' ', "\\~"}, {'-', "\\-"}, {'_', "\\_"}, {'\\', "\\\\"}, {'.', "\\line\r"}};
            const auto sym = std::find_if(std::begin(Symbols), std::end(Symbols),
                                          [letter](const auto &p) { return p.first == letter; });
            if (sym != std::end(Symbols)) {
                out += sym->second;
                pos += 2;
            } else {
                ++pos; // an unknown code: the letter stands as text
            }
        }
    }
    return out;
}

} // namespace

// ---- writing

void tRTFOutput::BeginRTF()
{
    m_data = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\r{\\*\\generator Lumora;}\r\\f0\\pard\\plain\r";
    m_style = 0;
}

void tRTFOutput::WriteLine(const std::string &stored)
{
    WriteRTFText(stored);
    m_data += "\\par\r";
}

// Every line starts from plain style, the last one too, and then states the styles still in force from the
// lines before: the projection carries them over the line end, and so does a program that reads the copy.
void tRTFOutput::WriteRTFText(const std::string &stored)
{
    m_data += "\\b0\\i0\\ul0\\strike0\\outl0\r";
    m_style &= CarriedStyles;
    for (const tRTFStyle &s : Styles)
        if (m_style & s.bit)
            m_data += s.rtfOn;
    m_data += RTFText(stored, m_style);
}

void tRTFOutput::EndRTF()
{
    m_data += "\r}";
}

// ---- reading

void tRTFInput::Attach(std::string rtf)
{
    m_stream = std::move(rtf);
    m_pos = 0;
}

int tRTFInput::Next()
{
    while (m_pos < m_stream->size()) {
        const auto c = static_cast<unsigned char>((*m_stream)[m_pos++]);
        if (c != 0)
            return c;
    }
    return -1;
}

int tRTFInput::Peek() const
{
    size_t p = m_pos;
    while (p < m_stream->size() && (*m_stream)[p] == 0)
        ++p;
    return p < m_stream->size() ? static_cast<unsigned char>((*m_stream)[p]) : -1;
}

tRTFInput::tWord tRTFInput::ReadWord()
{
    tWord word;
    while (IsLetter(Peek())) {
        const int c = Next();
        if (word.name.size() < 32) // no control word is longer; the rest is read and dropped
            word.name += static_cast<char>(c);
    }
    if (Peek() == '-' || IsDigit(Peek())) {
        word.hasParam = true;
        const bool negative = Peek() == '-';
        if (negative)
            Next();
        while (IsDigit(Peek())) {
            const int d = Next() - '0';
            if (word.param < 100000000)
                word.param = word.param * 10 + d;
        }
        if (negative)
            word.param = -word.param;
    }
    const int c = Peek();
    if (c == ' ' || (!word.hasParam && (c == '\r' || c == '\n')))
        Next();
    return word;
}

tRTFResult tRTFInput::ReadRTF()
{
    if (!m_stream)
        return tRTFResult::NoStream;
    m_pos = 0;
    m_lines.clear();
    m_line.clear();
    m_highSurrogate = 0;
    if (Next() != '{' || Next() != '\\' || !IsLetter(Peek()))
        return tRTFResult::NotRTF;
    const tWord head = ReadWord();
    if (head.name != "rtf" || !head.hasParam || head.param != 1)
        return tRTFResult::NotRTF;
    m_style = 0;
    m_uc = 1;
    const tRTFResult result = ReadGroup(1);
    // The line being built is always a line: after a closing paragraph mark it is the empty last line of a copy
    // that ended at a line start.
    EndLine();
    return result;
}

tRTFResult tRTFInput::ReadGroup(int depth)
{
    int mark = 0; // 1 after "\chbrdr", 2 while a chord or notation code is open
    for (;;) {
        const int c = Next();
        if (c < 0) {
            CloseCode(mark);
            return tRTFResult::Truncated;
        }
        if (c == '}') {
            CloseCode(mark);
            return tRTFResult::Ok;
        }
        if (c == '{') {
            CloseCode(mark);
            if (AtDestination()) {
                SkipGroup();
                continue;
            }
            if (depth >= MaxDepth)
                return tRTFResult::TooDeep;
            const uint32_t style = m_style;
            const long uc = m_uc;
            const tRTFResult result = ReadGroup(depth + 1);
            if (result != tRTFResult::Ok)
                return result;
            SetStyle(style);
            m_uc = uc;
        } else if (c == '\r' || c == '\n') {
            CloseCode(mark);
        } else if (c == '\\') {
            if (IsLetter(Peek()))
                HandleWord(ReadWord(), mark);
            else if (Peek() >= 0)
                HandleSymbol(Next());
        } else if (c >= 32) {
            EmitAnsi(static_cast<unsigned char>(c));
        }
    }
}

bool tRTFInput::AtDestination()
{
    if (Peek() != '\\')
        return false;
    const size_t start = m_pos;
    Next();
    bool skip = Peek() == '*';
    if (!skip && IsLetter(Peek()))
        skip = IsDestination(ReadWord().name);
    m_pos = start;
    return skip;
}

// Skips the rest of a group whose "{" was read, counting braces and ignoring the character after a backslash.
// Binary data ("\binN") is passed whole, so braces among its bytes count for nothing.
void tRTFInput::SkipGroup()
{
    int level = 1;
    while (level > 0) {
        const int c = Next();
        if (c < 0)
            return;
        if (c == '\\') {
            if (!IsLetter(Peek())) {
                Next();
                continue;
            }
            const tWord word = ReadWord();
            if (word.name == "bin")
                SkipBinary(word.param);
        } else if (c == '{') {
            ++level;
        } else if (c == '}') {
            --level;
        }
    }
}

void tRTFInput::SkipBinary(long count)
{
    const size_t n = static_cast<size_t>(std::max(0L, count));
    m_pos += std::min(n, m_stream->size() - m_pos);
}

// After "\u": the fallback units a reader without Unicode would show, each a "\'hh", a control word, a control
// symbol or one character. A brace ends the fallback early.
void tRTFInput::SkipFallback()
{
    for (long n = 0; n < m_uc; ++n) {
        while (Peek() == '\r' || Peek() == '\n')
            Next();
        const int c = Peek();
        if (c < 0 || c == '{' || c == '}')
            return;
        Next();
        if (c != '\\')
            continue;
        const int d = Peek();
        if (d == '\'') {
            Next();
            Next();
            Next();
        } else if (IsLetter(d)) {
            ReadWord();
        } else if (d >= 0) {
            Next();
        }
    }
}

void tRTFInput::HandleWord(const tWord &word, int &mark)
{
    static const std::pair<const char *, uint32_t> StyleWords[] = {
        {"b", 1}, {"i", 2}, {"ul", 4}, {"strike", 8}, {"outl", 16}};
    for (const auto &[name, bit] : StyleWords) {
        if (word.name == name) {
            const bool on = !word.hasParam || word.param != 0;
            SetStyle(on ? m_style | bit : m_style & ~bit);
            return;
        }
    }
    const std::string &w = word.name;
    if (w == "ulnone") {
        SetStyle(m_style & ~4u);
    } else if (w == "par") {
        EndLine();
    } else if (w == "line") {
        Put("\\.");
    } else if (w == "plain") {
        SetStyle(0);
    } else if (w == "uc") {
        m_uc = std::max(0L, word.param);
    } else if (w == "u") {
        HandleUnicode(word.param);
        SkipFallback();
    } else if (w == "chbrdr") {
        mark = 1;
    } else if ((w == "brdrs" || w == "brdrdb") && mark == 1) {
        Put(w == "brdrs" ? "\\G" : "\\K");
        mark = 2;
    } else if (w == "bin") {
        // Binary data: its bytes are no text, whatever they hold.
        SkipBinary(word.param);
    }
}

void tRTFInput::HandleSymbol(int c)
{
    switch (c) {
    case '\r':
    case '\n':
        EndLine();
        break;
    case '\'': {
        const int hi = HexValue(Peek());
        if (hi < 0)
            break;
        Next();
        const int lo = HexValue(Peek());
        if (lo < 0)
            break;
        Next();
        EmitAnsi(static_cast<unsigned char>(hi * 16 + lo));
        break;
    }
    case '-':
        Put("\\-");
        break;
    case '\\':
        Put("\\\\");
        break;
    case '_':
        Put("\\_");
        break;
    case '~':
        Put("\\ ");
        break;
    case '{':
    case '}':
        Put(std::string(1, static_cast<char>(c)));
        break;
    default:
        break;
    }
}

void tRTFInput::HandleUnicode(long param)
{
    long v = param < 0 ? param + 65536 : param;
    if (v < 0 || v > 0xFFFF)
        v = 0xFFFD;
    if (v >= 0xD800 && v <= 0xDBFF) {
        FlushSurrogate();
        m_highSurrogate = static_cast<char16_t>(v);
    } else if (v >= 0xDC00 && v <= 0xDFFF) {
        if (m_highSurrogate == 0) {
            EmitCodePoint(0xFFFD);
            return;
        }
        const char32_t cp = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (v - 0xDC00);
        m_highSurrogate = 0;
        EmitCodePoint(cp);
    } else {
        EmitCodePoint(static_cast<char32_t>(v));
    }
}

void tRTFInput::CloseCode(int &mark)
{
    if (mark == 2)
        Put(";");
    mark = 0;
}

// Control characters never reach a stored line, where they would read as editing codes; a backslash is
// written as the literal-backslash code so that it cannot start one.
void tRTFInput::EmitCodePoint(char32_t cp)
{
    if (cp < 32)
        return;
    if (cp == '\\') {
        Put("\\\\");
        return;
    }
    std::string s;
    AppendUtf8(s, cp);
    Put(s);
}

void tRTFInput::EmitAnsi(unsigned char byte)
{
    if (byte < 32)
        return;
    if (byte == '\\')
        Put("\\\\");
    else
        Put(AnsiToUTF8(std::string(1, static_cast<char>(byte))));
}

void tRTFInput::FlushSurrogate()
{
    if (m_highSurrogate == 0)
        return;
    m_highSurrogate = 0;
    EmitCodePoint(0xFFFD);
}

// Every line read starts with the on-codes of the styles in force.
void tRTFInput::Put(const std::string &s)
{
    FlushSurrogate();
    if (m_line.empty())
        for (const tRTFStyle &style : Styles)
            if (m_style & style.bit)
                m_line += style.on;
    m_line += s;
}

// A line still empty takes no codes: its first text begins with the on-codes of the styles then in force.
void tRTFInput::SetStyle(uint32_t style)
{
    FlushSurrogate(); // a lone half stands in the style it came in
    if (!m_line.empty())
        for (const tRTFStyle &s : Styles)
            if ((m_style ^ style) & s.bit)
                Put(style & s.bit ? s.on : s.off);
    m_style = style;
}

void tRTFInput::EndLine()
{
    FlushSurrogate();
    m_lines.push_back(m_line);
    m_line.clear();
}

// ---- the clipboard

tQtEditClipboard::tQtEditClipboard(QClipboard *clipboard) : m_clipboard(clipboard) {}

void tQtEditClipboard::Put(const std::string &rtf, const std::string &text)
{
    auto *data = new QMimeData;
    data->setData(RTFMimeType, QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size())));
    data->setText(QStr(text));
    m_clipboard->setMimeData(data);
}

bool tQtEditClipboard::HasRTF() const
{
    const QMimeData *data = m_clipboard->mimeData();
    return data && data->hasFormat(RTFMimeType);
}

std::string tQtEditClipboard::RTF() const
{
    const QMimeData *data = m_clipboard->mimeData();
    return data ? data->data(RTFMimeType).toStdString() : std::string();
}

bool tQtEditClipboard::HasText() const
{
    const QMimeData *data = m_clipboard->mimeData();
    return data && data->hasText();
}

std::string tQtEditClipboard::Text() const
{
    const QMimeData *data = m_clipboard->mimeData();
    if (!data)
        return {};
    const QByteArray raw = data->data("text/plain");
    return raw.isEmpty() ? StdStr(data->text()) : raw.toStdString();
}
