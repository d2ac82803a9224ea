/*
 * Converts a line between its text form and the editor's item array, and repairs group marks after
 * edits. TextToItems runs tReader over the bytes: outside a notation segment each character, or
 * each kept control byte, becomes a text item carrying the current style bits and lyric slur flag;
 * inside a segment, two-byte tokens either update running state or become notation items stamped
 * with that state. ItemsToText runs tWriter, which opens and closes segments around runs of
 * notation items, writes the line-count header once, and lets tKottaTokenWriter emit only the
 * state changes each token needs. Beams, slurs and tuplets share one encoding, an open mark on
 * each member and a closing value on the last note, which FixBeamsAt, FixSlursAt and FixTupletsAt
 * keep consistent on both sides of an edit point. The clipboard helpers wrap tokens in a four-byte
 * length prefix.
 */
#include "editors/uKottaEditorItems.h"

#include "store/uMarkup.h"

#include <algorithm>
#include <utility>

namespace {

// The bytes that open and close a notation segment inside the line.
constexpr char Tab = EditByte(tEditCode::KottaStart);
constexpr char Lf = EditByte(tEditCode::KottaEnd);

// The on and off codes of each style bit, in the order the writer switches them.
struct tStyleCodes {
    int bit;
    tEditCode on;
    tEditCode off;
};
constexpr tStyleCodes kStyles[] = {
    {KottaStyle::Bold, tEditCode::BoldOn, tEditCode::BoldOff},
    {KottaStyle::Underline, tEditCode::UnderlineOn, tEditCode::UnderlineOff},
    {KottaStyle::Italic, tEditCode::ItalicOn, tEditCode::ItalicOff},
    {KottaStyle::StrikeOut, tEditCode::StrikeOn, tEditCode::StrikeOff},
};

// Only tokens whose first character is '1', '2' or '3' are notes; they alone take pending marks
// and can close a beam, slur or tuplet.
bool IsNoteKind(char k) { return k == '1' || k == '2' || k == '3'; }

// The reader's state while it walks one line.
class tReader {
public:
    // lineCount is written through only when the line holds a '-' token with a digit from 1 to 5;
    // otherwise the caller's value stays.
    explicit tReader(int &lineCount) : m_lineCount(lineCount) {}

    tKottaEdArray Read(const std::string &line)
    {
        // Each step consumes one token or one text character. Read moves the items out, so each
        // reader reads once.
        size_t i = 0;
        while (i < line.size())
            i = m_inSegment ? Token(line, i) : Text(line, i);
        return std::move(m_items);
    }

private:
    size_t Text(const std::string &line, size_t i)
    {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b >= 32) {
            size_t end = i + 1;
            // A byte of 192 or more starts a multi-byte UTF-8 character whose continuation bytes,
            // top bits 10, join it, so "é" becomes one text item of two bytes.
            if (b >= 192)
                while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
                    ++end;
            AddText(line.substr(i, end - i));
            return end;
        }
        // Style and lyric slur codes change the state that later text items copy; KottaStart
        // enters a segment; the four spacing codes are kept as items of their own.
        switch (static_cast<tEditCode>(b)) {
        case tEditCode::BoldOff: m_style &= ~KottaStyle::Bold; break;
        case tEditCode::BoldOn: m_style |= KottaStyle::Bold; break;
        case tEditCode::ItalicOff: m_style &= ~KottaStyle::Italic; break;
        case tEditCode::ItalicOn: m_style |= KottaStyle::Italic; break;
        case tEditCode::UnderlineOff: m_style &= ~KottaStyle::Underline; break;
        case tEditCode::UnderlineOn: m_style |= KottaStyle::Underline; break;
        case tEditCode::StrikeOff: m_style &= ~KottaStyle::StrikeOut; break;
        case tEditCode::StrikeOn: m_style |= KottaStyle::StrikeOut; break;
        case tEditCode::KottaStart: m_inSegment = true; break;
        case tEditCode::SlurEnd: m_lyricSlur = false; break;
        case tEditCode::SlurStart: m_lyricSlur = true; break;
        case tEditCode::NbSpace:
        case tEditCode::SoftHyphen:
        case tEditCode::NbHyphen:
        case tEditCode::BreakHint: AddText(std::string(1, char(b))); break;
        default: break; // LF, 13 and the other control bytes are not part of a line
        }
        return i + 1;
    }

    void AddText(std::string text)
    {
        tKottaEdRec r;
        r.ItemText = std::move(text);
        r.StyleBits = m_style;
        r.SlurMark = m_lyricSlur ? 1 : 0;
        m_items.push_back(std::move(r));
    }

    size_t Token(const std::string &line, size_t i)
    {
        // A KottaEnd byte, or a lone last byte, ends the segment, and reading resumes as text
        // after it.
        if (line[i] == Lf || i + 1 == line.size()) {
            m_inSegment = false;
            return i + 1;
        }
        // A token cut short by the end of its segment: the odd byte goes, the lyrics after the LF stay lyrics.
        if (line[i + 1] == Lf) {
            m_inSegment = false;
            return i + 2;
        }
        Apply(line[i], line[i + 1]);
        return i + 2;
    }

    void Apply(char k, char a)
    {
        // "rt" and "Rt" switch compressed notation off and on; any other 'r' or 'R' token sets the
        // value kind and value that following notes carry until the next change.
        if ((k == 'R' || k == 'r') && a == 't') {
            m_compressed = k == 'R';
        } else if (k == 'r' || k == 'R') {
            m_valueKind = k;
            m_value = a;
        } else if (k == 'm') {
            m_accidental = a;
        } else if (k == 'a') {
            m_articulation = a;
        } else if (k == '[') {
            if (a == '0' || a == '1')
                m_stemless = a == '0';
            else if (a == '3' || a == '5')
                m_tuplet = a - '0';
            else
                m_beam = true;
        } else if (k == ']') {
            // A closing token marks the last note that joined the group, so "]3" turns that note's
            // 3 into 13. If no note joined, the index is -1 and only the state closes.
            if (a == '3' || a == '5') {
                if (m_lastTuplet >= 0)
                    m_items[m_lastTuplet].TupletMark = uint8_t(10 + (a - '0'));
                m_tuplet = 0;
            } else {
                if (m_lastBeamed >= 0)
                    m_items[m_lastBeamed].BeamMark = 2;
                m_beam = false;
            }
        } else if (k == '(') {
            // "(a" opens a slur below (1), any other "(" one above (2); ")" adds 2, closing the
            // last slurred note as 3 or 4.
            m_slur = a == 'a' ? 1 : 2;
        } else if (k == ')') {
            if (m_lastSlurred >= 0)
                m_items[m_lastSlurred].SlurMark = uint8_t(m_slur + 2);
            m_slur = 0;
        } else if (k == '-') {
            if (a >= '1' && a <= '5')
                m_lineCount = a - '0';
        } else {
            AddElement(k, a);
        }
    }

    void AddElement(char k, char a)
    {
        // Every other token becomes a notation item stamped with the running state, open group
        // marks included; non-notes get the marks too, but never become a group's last note.
        tKottaEdRec r;
        r.ItemText = {k, a};
        r.IsNotation = true;
        r.Accidental = m_accidental;
        r.Articulation = m_articulation;
        r.ValueKind = m_valueKind;
        r.NoteValue = m_value;
        r.BeamMark = m_beam ? 1 : 0;
        r.SlurMark = uint8_t(m_slur);
        r.TupletMark = uint8_t(m_tuplet);
        r.Compressed = m_compressed;
        r.Stemless = m_stemless;
        m_items.push_back(std::move(r));
        if (!IsNoteKind(k))
            return;
        const int index = int(m_items.size()) - 1;
        m_items.back().IsNote = true;
        m_accidental = ' ';
        m_articulation = ' ';
        // The indices drop to -1 when a note is outside a group, so a closing token only touches a
        // note that was in it.
        m_lastBeamed = m_beam ? index : -1;
        m_lastSlurred = m_slur != 0 ? index : -1;
        m_lastTuplet = m_tuplet != 0 ? index : -1;
    }

    int &m_lineCount;
    tKottaEdArray m_items;
    bool m_inSegment = false;
    char m_accidental = ' ';
    char m_articulation = ' ';
    // Kind 'r' and value '4' are what notes carry when no value token precedes them.
    char m_valueKind = 'r';
    char m_value = '4';
    bool m_beam = false;
    bool m_compressed = false;
    bool m_stemless = false;
    int m_slur = 0;
    int m_tuplet = 0;
    int m_lastBeamed = -1;
    int m_lastSlurred = -1;
    int m_lastTuplet = -1;
    int m_style = 0;
    bool m_lyricSlur = false;
};

// The writer's state while it writes one line.
class tWriter {
public:
    explicit tWriter(int lineCount) : m_lineCount(lineCount) {}

    // Text items are written as they are after any style and slur switches; notation items share
    // one token writer for the whole line, because the reader's running state also spans segments.
    std::string Write(const tKottaEdArray &items)
    {
        for (const tKottaEdRec &r : items) {
            if (r.IsNotation) {
                Notation();
                m_out += m_tokens.Tokens(r);
            } else {
                Text(r);
                m_out += r.ItemText;
            }
        }
        End();
        return std::move(m_out);
    }

private:
    void Notation()
    {
        if (!m_inSegment) {
            m_out += Tab;
            m_inSegment = true;
        }
        // The '-' header goes out once per line, in the first segment, before its first token;
        // char('0' + m_lineCount) gives one digit, 3 giving '3'.
        if (!m_headerWritten) {
            m_out += '-';
            m_out += char('0' + m_lineCount);
            m_headerWritten = true;
        }
    }

    void LeaveSegment()
    {
        if (m_inSegment)
            m_out += Lf;
        m_inSegment = false;
    }

    void Text(const tKottaEdRec &r)
    {
        LeaveSegment();
        SwitchStyles(r.StyleBits);
        // For text items SlurMark 1 means under the lyric slur; a code is written only where that
        // changes.
        const bool slur = r.SlurMark == 1;
        if (slur != m_lyricSlur)
            m_out += EditByte(slur ? tEditCode::SlurStart : tEditCode::SlurEnd);
        m_lyricSlur = slur;
    }

    void SwitchStyles(int bits)
    {
        for (const tStyleCodes &s : kStyles) {
            // Only differing bits produce codes: going from Bold to Bold+Italic writes just
            // ItalicOn.
            const bool want = bits & s.bit, have = m_style & s.bit;
            if (want != have)
                m_out += EditByte(want ? s.on : s.off);
        }
        m_style = bits;
    }

    // Nothing may follow the tokens of a closing segment, so a code still to write ends the segment first.
    void End()
    {
        // With no style or slur to close, a line may end inside a segment without KottaEnd; the
        // reader treats the line's end as the segment's end.
        if (m_style == 0 && !m_lyricSlur)
            return;
        LeaveSegment();
        SwitchStyles(0);
        if (m_lyricSlur)
            m_out += EditByte(tEditCode::SlurEnd);
    }

    int m_lineCount;
    tKottaTokenWriter m_tokens;
    std::string m_out;
    bool m_inSegment = false;
    bool m_headerWritten = false;
    int m_style = 0;
    bool m_lyricSlur = false;
};

// The last note before p and the first note at or after p, -1 when there is none.
std::pair<int, int> NotesAround(const tKottaEdArray &items, int p)
{
    // p may be negative or past the end; the bounds checks keep both searches inside the array.
    // Items note, text, note with p 1 give {0, 2}.
    int prev = -1, next = -1;
    for (int i = p - 1; i >= 0 && prev < 0; --i)
        if (i < int(items.size()) && items[i].IsNote)
            prev = i;
    for (int i = std::max(p, 0); i < int(items.size()) && next < 0; ++i)
        if (items[i].IsNote)
            next = i;
    return {prev, next};
}

} // namespace

std::string tKottaTokenWriter::Tokens(const tKottaEdRec &r)
{
    // Compressed and stemless changes come before any notation item, note or not, because the
    // reader stamps both on every element. The fields persist between calls, so only changes are
    // written.
    std::string out;
    if (r.Compressed != m_compressed)
        out += r.Compressed ? "Rt" : "rt";
    m_compressed = r.Compressed;
    if (r.Stemless != m_stemless)
        out += r.Stemless ? "[0" : "[1";
    m_stemless = r.Stemless;
    if (r.IsNote)
        BeforeNote(r, out);
    out += r.ItemText;
    if (r.IsNote)
        AfterNote(r, out);
    return out;
}

void tKottaTokenWriter::BeforeNote(const tKottaEdRec &r, std::string &out)
{
    // A beam opens on the first beamed note after a note outside a beam.
    if (r.BeamMark != 0 && !m_beamOpen)
        out += "[?";
    m_beamOpen = r.BeamMark != 0;
    // A group opens where its kind begins: at its first note, and again where a note of another kind follows
    // before the group closed (a slur that turns, a triplet that becomes a quintuplet), as the line said it.
    const int slur = r.SlurMark == 0 ? 0 : (r.SlurMark - 1) % 2 + 1; // 1 below, 2 above
    if (slur != 0 && slur != m_slurOpen) {
        out += slur == 1 ? "(a" : "(f";
        m_slurOpen = slur;
    }
    const int tuplet = r.TupletMark % 10;
    if ((tuplet == 3 || tuplet == 5) && tuplet != m_tupletOpen) {
        out += tuplet == 3 ? "[3" : "[5";
        m_tupletOpen = tuplet;
    }
    // The value is repeated only when it differs from the last one written or when m_everyValue is
    // set. Accidentals and articulations are written on every note that has them, since the reader
    // clears them after each note.
    if (m_everyValue || r.ValueKind != m_valueKind || r.NoteValue != m_value) {
        out += r.ValueKind;
        out += r.NoteValue;
        m_valueKind = r.ValueKind;
        m_value = r.NoteValue;
    }
    if (r.Accidental != ' ')
        out += std::string{'m', r.Accidental};
    if (r.Articulation != ' ')
        out += std::string{'a', r.Articulation};
}

void tKottaTokenWriter::AfterNote(const tKottaEdRec &r, std::string &out)
{
    // Closing tokens follow the note text, so the reader sees the closing note before the token
    // that marks it.
    if (r.BeamMark == 2) {
        out += "]?";
        m_beamOpen = false;
    }
    if (r.SlurMark == 3 || r.SlurMark == 4) {
        out += r.SlurMark == 3 ? ")a" : ")f";
        m_slurOpen = 0;
    }
    // The closing token names the open tuplet kind and is skipped when none is open.
    if ((r.TupletMark == 13 || r.TupletMark == 15) && m_tupletOpen != 0) {
        out += m_tupletOpen == 3 ? "]3" : "]5";
        m_tupletOpen = 0;
    }
}

tKottaEdArray TextToItems(const std::string &line, int &lineCount) { return tReader(lineCount).Read(line); }

std::string ItemsToText(const tKottaEdArray &items, int lineCount) { return tWriter(lineCount).Write(items); }

void FixBeamsAt(tKottaEdArray &items, int p)
{
    // A beam note before p (1) with no beamed note after it becomes the beam's last (2); a last
    // note (2) after p with no open beam before it is cleared. Marks 1, 1, 2 with the 2 deleted:
    // the second 1 has no successor and becomes 2.
    const auto [prev, next] = NotesAround(items, p);
    if (prev >= 0 && items[prev].BeamMark == 1 && !(next >= 0 && items[next].BeamMark != 0))
        items[prev].BeamMark = 2;
    if (next >= 0 && items[next].BeamMark == 2 && (prev < 0 || items[prev].BeamMark != 1))
        items[next].BeamMark = 0;
}

void FixSlursAt(tKottaEdArray &items, int p)
{
    // Same scheme for slurs: an open mark 1 or 2 before p closes by adding 2, so 2 becomes 4, and
    // a closing mark after p with no slur before it is cleared.
    const auto [prev, next] = NotesAround(items, p);
    const bool prevOpen = prev >= 0 && (items[prev].SlurMark == 1 || items[prev].SlurMark == 2);
    if (prevOpen && (next < 0 || items[next].SlurMark == 0))
        items[prev].SlurMark += 2;
    if (next >= 0 && items[next].SlurMark >= 3 && (prev < 0 || items[prev].SlurMark == 0))
        items[next].SlurMark = 0;
}

void FixTupletsAt(tKottaEdArray &items, int p)
{
    // As for slurs, with closing adding 10: an open 3 before p becomes 13.
    const auto [prev, next] = NotesAround(items, p);
    const bool prevOpen = prev >= 0 && (items[prev].TupletMark == 3 || items[prev].TupletMark == 5);
    if (prevOpen && (next < 0 || items[next].TupletMark == 0))
        items[prev].TupletMark += 10;
    if (next >= 0 && items[next].TupletMark >= 13 && (prev < 0 || items[prev].TupletMark == 0))
        items[next].TupletMark = 0;
}

std::string KottaClipboardPayload(const std::string &tokens)
{
    // The length goes first as four bytes, lowest byte first, then the tokens: "ab" gives bytes 2,
    // 0, 0, 0 followed by "ab".
    const auto n = static_cast<uint32_t>(tokens.size());
    std::string payload;
    for (int shift = 0; shift < 32; shift += 8)
        payload += char((n >> shift) & 0xFF);
    return payload + tokens;
}

std::optional<std::string> KottaClipboardTokens(const std::string &payload)
{
    // Fewer than four bytes, or a length beyond the bytes that follow, gives nullopt; bytes past
    // the length are ignored.
    if (payload.size() < 4)
        return std::nullopt;
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(payload[i]);
    if (n > payload.size() - 4)
        return std::nullopt;
    std::string tokens;
    // Control bytes below 32, ';' and '\' are dropped, so segment codes never come out of this
    // function.
    for (char c : payload.substr(4, n))
        if (static_cast<unsigned char>(c) >= 32 && c != ';' && c != '\\')
            tokens += c;
    return tokens;
}
