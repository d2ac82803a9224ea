/*
 * Turns a parsed breviary page into slides. Decode finds the "tts_heading" element and walks the
 * tree after it, while Dispatch chooses a handler by class. The handlers open songs with StartSong
 * and verses with StartVerse, and append lines with AddText to m_slide, the current slide owned by
 * m_slides. m_psalm and m_intercession carry state from one element to the next. A handler may
 * move m_cur forward to use up the elements after it, and Decode continues from there. Once
 * kMaxSlides or kMaxTextBytes is passed, m_tooLong stops all further output.
 */
#include "app/uDecodeBreviar.h"

#include "app/uHtml.h"
#include "core/uRoutines.h"

#include <algorithm>
#include <vector>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view s, std::string_view part)
{
    return s.find(part) != std::string_view::npos;
}

bool StartsWithAny(std::string_view s, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view p : prefixes)
        if (StartsWith(s, p))
            return true;
    return false;
}

// Where each character of a UTF-8 text starts; the limits count characters, and cuts fall only between them.
std::vector<size_t> CharStarts(std::string_view s)
{
    std::vector<size_t> starts;
    starts.reserve(s.size());
    // Each step moves by the byte length Utf8CharLen reads from the lead byte, so the list holds
    // one entry per character.
    for (size_t i = 0; i < s.size(); i += size_t(Utf8CharLen(static_cast<unsigned char>(s[i]))))
        starts.push_back(i);
    return starts;
}

int CharCount(std::string_view s)
{
    return int(CharStarts(s).size());
}

// The byte offset of character n, or the end of the text.
size_t CharOffset(std::string_view s, int n)
{
    const std::vector<size_t> starts = CharStarts(s);
    // A position past the end gives the text's length: "ab" with n = 5 gives 2.
    return size_t(n) < starts.size() ? starts[size_t(n)] : s.size();
}

// A literal backslash of the page would start a markup code on the slide.
std::string EscapeMarkup(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        // The backslash is doubled: a\b becomes a\\b.
        out += c;
        if (c == '\\')
            out += '\\';
    }
    return out;
}

// A child that adds its own text to its parent's: not a comment, not a red rubric (the pause marks excepted).
bool ContributesText(const tHtmlTag &child)
{
    if (child.IsComment())
        return false;
    const std::string cls = child.Class();
    // A class holding "red" is left out unless it begins with "tts_pause".
    return !Contains(cls, "red") || StartsWith(cls, "tts_pause");
}

std::string Marker(const tHtmlTag &e)
{
    return "??? <" + e.Name() + " class=\"" + e.Class() + "\">";
}

} // namespace

// Each item's Text follows its optional child tag. A child that contributes text is walked first,
// and its item's Text comes afterwards. Items are joined with spaces, which AddText trims away
// line by line.
std::string tBreviarDecoder::ElementText(const tHtmlTag &e)
{
    // Without recursion: a frame per open element and the item it stands at.
    struct Frame {
        const tHtmlTag *tag;
        size_t item;
    };
    std::string out;
    std::vector<Frame> stack{{&e, 0}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        const auto &items = f.tag->Items();
        if (f.item >= items.size()) {
            // Once a child is finished, its parent adds the Text of the item that held the child
            // and moves past it.
            stack.pop_back();
            if (stack.empty())
                break;
            Frame &parent = stack.back();
            out += ' ';
            out += parent.tag->Items()[parent.item++].Text;
            continue;
        }
        const tHtmlItem &item = items[f.item];
        // No space goes before a comment, so the text on either side of it joins.
        if (f.item > 0 && !(item.Tag && item.Tag->IsComment()))
            out += ' ';
        if (item.Tag && ContributesText(*item.Tag)) {
            stack.push_back({item.Tag.get(), 0});
            continue;
        }
        out += item.Text;
        ++f.item;
    }
    return out;
}

// ---- building blocks

void tBreviarDecoder::StartSong(const std::string &title)
{
    if (m_tooLong)
        return;
    m_title = title;
    // Every new song resets the psalm state, so a following antiphon or psalm opens a song of its
    // own.
    m_psalm = tPsalm::None;
    auto slide = std::make_unique<tLiteral>();
    slide->Name = title;
    m_slide = slide.get();
    m_slides.push_back(std::move(slide));
    // The slide that crosses the limit is kept, and everything after it is dropped.
    m_tooLong = m_slides.size() > kMaxSlides;
}

void tBreviarDecoder::StartVerse(const std::string &name)
{
    if (m_tooLong)
        return;
    if (!m_slide)
        StartSong("???");
    // A slide with no lines yet is renamed instead of replaced: StartSong("Himnusz") then
    // StartVerse("1") gives one slide, "Himnusz/1".
    if (!m_slide->Lines.empty()) {
        auto slide = std::make_unique<tLiteral>();
        m_slide = slide.get();
        m_slides.push_back(std::move(slide));
        m_tooLong = m_slides.size() > kMaxSlides;
    }
    m_slide->Name = m_title + "/" + name;
}

void tBreviarDecoder::NextTitledSong(int &counter, const std::string &base)
{
    ++counter;
    // The first song keeps the plain base name, and later ones are numbered: the second hymn is
    // "2.Himnusz".
    StartSong(counter == 1 ? base : std::to_string(counter) + "." + base);
}

void tBreviarDecoder::AddText(std::string_view text)
{
    if (m_tooLong)
        return;
    if (!m_slide)
        StartSong("???");
    size_t start = 0;
    // The text is split at every CR or LF. "a\r\nb" yields "a", an empty line and "b", and the
    // empty line is dropped.
    while (start <= text.size() && !m_tooLong) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Trim(std::string(text.substr(start, end - start)));
        m_textBytes += line.size();
        // m_textBytes counts trimmed bytes over all slides, and the line that crosses
        // kMaxTextBytes is not added.
        m_tooLong = m_textBytes > kMaxTextBytes;
        if (!line.empty() && !m_tooLong)
            m_slide->Lines.push_back(EscapeMarkup(line));
        start = end + 1;
    }
}

// Each part is cut from the rest as it stands, but the character starts are taken once, so a long reading costs
// its length and not its length times its parts.
void tBreviarDecoder::SplitLong(std::string_view text, int used)
{
    // used is the number of characters already on the current slide and counts against the first
    // part only.
    constexpr int kSearch = 50;
    const std::vector<size_t> starts = CharStarts(text);
    const int total = int(starts.size());
    // The rest is text from character `first` on; at(p) is the byte of the rest's character p.
    int first = 0;
    const auto at = [&](int p) { return text[starts[size_t(first + p)]]; };
    const auto offset = [&](int n) { return n < total ? starts[size_t(n)] : text.size(); };
    while (!m_tooLong) {
        const int length = total - first;
        if (used + length <= kSplitLimit) {
            AddText(text.substr(offset(first)));
            return;
        }
        // d aims at an even share of what is left, less what is already used. With used 0 and a
        // rest 2.5 times kSplitLimit, parts is 2 and d is a third of the rest. The clamp keeps d
        // inside the rest.
        const int parts = (used + length) / kSplitLimit;
        const int d = std::clamp(length / (parts + 1) - used, 0, length - 1);
        // Near d, the first sentence or clause end; else the first space met; else d itself.
        int cut = -1;
        int space = -1;
        // The search looks outwards, d+off then d-off, up to 50 characters. It stops at the first
        // punctuation mark or line break and remembers the first space met.
        for (int off = 0; off <= kSearch && cut < 0; ++off) {
            for (int p : {d + off, d - off}) {
                if (p < 0 || p >= length)
                    continue;
                const char c = at(p);
                if (std::string_view("\n\r!,.;?").find(c) != std::string_view::npos) {
                    cut = p;
                    break;
                }
                if (c == ' ' && space < 0)
                    space = p;
            }
        }
        if (cut < 0)
            cut = space >= 0 ? space : d;
        const size_t from = offset(first);
        // The cut character ends this part. The next part goes on a new verse, numbered by the
        // shared m_readingVerse, and starts with used = 0.
        AddText(text.substr(from, offset(first + cut + 1) - from));
        StartVerse(std::to_string(++m_readingVerse));
        first += cut + 1;
        used = 0;
    }
}

const tHtmlTag *tBreviarDecoder::NextElement(const tHtmlTag *e) const
{
    // This is the same step Decode takes after an element it does not descend into, with comments
    // passed over.
    const tHtmlTag *next = NextHtmlTag(e, &m_root, true);
    while (next && next->IsComment())
        next = NextHtmlTag(next, &m_root, true);
    return next;
}

// ---- the walk

void tBreviarDecoder::Decode()
{
    const tHtmlTag *e = &m_root;
    // This first search descends into everything. A page without "tts_heading" yields no slides.
    while (e && e->Class() != "tts_heading")
        e = NextHtmlTag(e, &m_root, false);
    if (!e)
        return;
    // The heading's own content is skipped.
    e = NextHtmlTag(e, &m_root, true);
    while (e && !m_tooLong) {
        m_cur = e;
        const bool descend = Dispatch(*e);
        // A handler that ran off the end of the page ends the walk.
        if (!m_cur)
            return;
        // The walk continues from m_cur, which a handler may have moved past elements it already
        // used.
        e = NextHtmlTag(m_cur, &m_root, !descend);
    }
}

bool tBreviarDecoder::Dispatch(const tHtmlTag &e)
{
    const std::string cls = e.Class();
    if (cls == "respons") {
        Responsory(e);
    } else if (cls == "strong" || cls == "par") {
        PrayerText(e);
    } else if (cls == "hymn") {
        Hymn(e);
    } else if (StartsWith(cls, "antiphon")) {
        // An antiphon following psalm text stays in that psalm's song unless it is marked "begin".
        // Otherwise m_psalm becomes None and Antiphon opens a new psalm song.
        if (m_psalm != tPsalm::Inside || Contains(cls, "begin"))
            m_psalm = tPsalm::None;
        Antiphon(e);
    } else if (Contains(cls, "psalm")) {
        // A psalm following psalm text starts a new song, while one following an opening antiphon
        // (Opened) joins it.
        if (m_psalm == tPsalm::Inside)
            m_psalm = tPsalm::None;
        Psalm(e);
    } else if (cls == "bibleref") {
        ShortReading(e);
    } else if (cls == "reading") {
        Reading(e);
    } else if (cls == "preces") {
        Intercessions(e);
    } else if (cls == "ending") {
        // "ending" is the only class whose children Decode descends into.
        return true;
    } else if (e.IsComment()) {
    } else if (Contains(cls, "red")) {
        // A red "KÖNYÖRGÉS" heading makes later "strong" and "par" elements intercessions, until a
        // "tts_section" clears it.
        if (!e.Items().empty() && Trim(e.Items()[0].Text) == "KÖNYÖRGÉS")
            m_intercession = true;
    } else if (cls == "tts_section") {
        m_psalm = tPsalm::None;
        m_intercession = false;
    } else if (e.Name() == "a" || cls == "patka" || cls == "nav" || cls == "rubric-always-display" ||
               cls == "center rubric" || cls == "section-title") {
    } else if (cls.empty() && e.Name() == "div") {
        // A class-less div with content is flagged on the slide, and an empty one is skipped.
        if (!e.Items().empty())
            AddText("??? üres DIV ???");
    } else if (cls.empty() && e.Name() == "p") {
        ParagraphWithoutClass(e);
    } else {
        // An unknown class opens a song titled with its marker, so the operator sees it.
        StartSong(Marker(e));
    }
    return false;
}

void tBreviarDecoder::Responsory(const tHtmlTag &e)
{
    NextTitledSong(m_responsories, "Responsorium");
    // The walk stays inside e. Non-p elements are descended into, and each p is passed over once
    // its text is read.
    for (const tHtmlTag *c = NextHtmlTag(&e, &e, false); c;) {
        if (c->Name() != "p") {
            c = NextHtmlTag(c, &e, false);
            continue;
        }
        const std::string cls = c->Class();
        const char *prefix = cls == "respV" ? "V: " : cls == "respF" ? "F: " : "";
        AddText(prefix + ElementText(*c));
        c = NextHtmlTag(c, &e, true);
    }
}


void tBreviarDecoder::PrayerText(const tHtmlTag &e)
{
    const std::string x = ElementText(e);
    const std::string lead = Trim(x);
    if (StartsWith(lead, "Dicsőség az")) {
        StartSong("Dicsőség");
        AddText(x);
    } else if (m_intercession || StartsWithAny(lead, {"Könyörögjünk!", "Istenünk,", "Kérünk"})) {
        StartSong("Könyörgés");
        AddText(x);
        m_cur = NextElement(m_cur);
        if (!m_cur)
            return;
        AddText(ElementText(*m_cur));
        AnswerIfNext();
    } else if (StartsWithAny(lead, {"Mondjunk áldást", "Az Úr áldjon", "A nyugodalmas"})) {
        StartSong("Áldás");
        AddText(x);
        AnswerIfNext();
    } else {
        StartSong("Ima");
        AddText(x);
    }
}

void tBreviarDecoder::AnswerIfNext()
{
    const tHtmlTag *next = NextElement(m_cur);
    // Only an element of class "respF" right after m_cur counts as the answer, and it is used up.
    if (next && next->Class() == "respF") {
        AddText("F: " + ElementText(*next));
        m_cur = next;
    }
}

void tBreviarDecoder::Hymn(const tHtmlTag &e)
{
    NextTitledSong(m_hymns, "Himnusz");
    int verse = 1;
    int lines = 0;
    bool startPending = true;
    for (const tHtmlTag *c = NextHtmlTag(&e, &e, false); c;) {
        if (c->Name() != "p") {
            c = NextHtmlTag(c, &e, false);
            continue;
        }
        const std::string cls = c->Class();
        if (StartsWith(cls, "rubric")) {
            // A rubric starts a new hymn song unless nothing has been added since the last one
            // began.
            if (verse > 1 || lines > 0)
                NextTitledSong(m_hymns, "Himnusz");
            verse = 1;
            lines = 0;
            startPending = true;
        } else {
            // A stanza starts after a "last" line, at a "first" line, or after six lines without marks.
            const bool first = Contains(cls, "first");
            // For example, a line marked "last" in verse 1 raises verse to 2, and the next line
            // opens "2" without a further increment. Six unmarked lines followed by a seventh open
            // the next number.
            if (startPending || first || lines >= 6) {
                if (!startPending)
                    ++verse;
                StartVerse(std::to_string(verse));
                lines = 0;
            }
            const bool last = !first && Contains(cls, "last");
            if (last)
                ++verse;
            AddText(ElementText(*c));
            ++lines;
            startPending = last;
        }
        c = NextHtmlTag(c, &e, true);
    }
}

void tBreviarDecoder::Antiphon(const tHtmlTag &e)
{
    // Only when no psalm is open does an antiphon open a song. It then marks the psalm Opened so
    // the psalm text joins it.
    if (m_psalm == tPsalm::None)
        NextTitledSong(m_psalms, "Zsoltár");
    m_psalm = tPsalm::Opened;
    StartVerse("Ant");
    std::string text;
    for (const tHtmlItem &item : e.Items()) {
        if (item.Tag && Contains(item.Tag->Class(), "red"))
            continue;
        // A p child's text comes before its item's Text. Red children are skipped whole.
        if (item.Tag && item.Tag->Name() == "p") {
            text += ' ';
            text += ElementText(*item.Tag);
        }
        text += ' ';
        text += item.Text;
    }
    AddText("Ant: " + Trim(text));
}

void tBreviarDecoder::Psalm(const tHtmlTag &e)
{
    if (m_psalm == tPsalm::None) {
        // A "tedeum" class is titled "Te Deum" without the counter.
        if (StartsWith(e.Class(), "tedeum"))
            StartSong("Te Deum");
        else
            NextTitledSong(m_psalms, "Zsoltár");
    }
    m_psalm = tPsalm::Inside;
    // Starting at 9999 makes the first p open verse 1.
    int lines = 9999;
    int verse = 0;
    for (const tHtmlTag *c = NextHtmlTag(&e, &e, false); c;) {
        const std::string cls = c->Class();
        // Rubrics and Bible references inside the psalm are skipped together with their children.
        if (Contains(cls, "red") || cls == "bibleref") {
            c = NextHtmlTag(c, &e, true);
        } else if (c->Name() == "div" && StartsWith(cls, "antiphon")) {
            Antiphon(*c);
            // A nested antiphon leaves m_psalm Opened, so it is set back to Inside. Resetting
            // lines makes the next p open a new verse.
            m_psalm = tPsalm::Inside;
            lines = 9999;
            c = NextHtmlTag(c, &e, true);
        } else if (c->Name() == "p") {
            const bool verseStart = StartsWith(cls, "verse") && Contains(cls, "start");
            // A new verse starts after more than 9 lines or at a verse-start mark, but not before
            // 4 lines unless the line is marked "first". At 5 lines a verse-start opens a verse,
            // while at 2 lines one not marked "first" does not.
            if ((lines > 9 || verseStart) && (lines >= 4 || Contains(cls, "first"))) {
                StartVerse(std::to_string(++verse));
                lines = 0;
            }
            AddText(ElementText(*c));
            ++lines;
            c = NextHtmlTag(c, &e, true);
        } else {
            c = NextHtmlTag(c, &e, false);
        }
    }
}

void tBreviarDecoder::ShortReading(const tHtmlTag &)
{
    StartSong("Rövid olvasmány");
    // The reading's text is the element after the reference, and it is used up here.
    m_cur = NextElement(m_cur);
    if (m_cur)
        AddText(ElementText(*m_cur));
}

void tBreviarDecoder::Reading(const tHtmlTag &e)
{
    NextTitledSong(m_readings, "Olvasmány");
    // m_readingVerse is shared with SplitLong, which numbers the extra slides it opens.
    m_readingVerse = 0;
    std::string pendingText;
    for (const tHtmlItem &item : e.Items()) {
        if (!item.Tag || item.Tag->IsComment())
            continue;
        const tHtmlTag &child = *item.Tag;
        const std::string cls = child.Class();
        if (cls == "heading" || cls == "bibleref" || cls == "reading-title" || cls == "reading-source") {
        } else if (cls == "resp") {
            StartVerse("/Resp");
        } else if (cls == "respV" || cls == "respF") {
            AddText((cls == "respV" ? "V: " : "F: ") + ElementText(child));
        } else if (cls == "section par") {
            // A section title waits for the next "par".
            pendingText = ElementText(child);
        } else if (cls == "par") {
            // A section title goes on the paragraph's first slide when it is short, else on a slide of its own.
            StartVerse(std::to_string(++m_readingVerse));
            if (!pendingText.empty())
                SplitLong(pendingText, 0);
            // A title of up to 20 characters shares the first slide, and its length counts as
            // used. A longer one keeps a slide of its own, and the paragraph starts on a new verse
            // with used = 0.
            if (CharCount(pendingText) > 20) {
                StartVerse(std::to_string(++m_readingVerse));
                pendingText.clear();
            }
            SplitLong(ElementText(child), CharCount(pendingText));
            pendingText.clear();
        } else {
            AddText("??? <p class=\"" + cls + "\">");
        }
    }
    // A title with no paragraph after it still gets its own slide.
    if (!pendingText.empty()) {
        StartVerse(std::to_string(++m_readingVerse));
        AddText(pendingText);
    }
}

void tBreviarDecoder::Intercessions(const tHtmlTag &e)
{
    StartSong("Fohászok");
    int part = 0;
    bool startPending = true;
    for (const tHtmlItem &item : e.Items()) {
        if (!item.Tag || item.Tag->IsComment())
            continue;
        const tHtmlTag &child = *item.Tag;
        const std::string cls = child.Class();
        if (cls == "intro") {
            StartVerse("Bev");
            AddText(ElementText(child));
            startPending = false;
        } else if (Contains(cls, "resp")) {
            if (startPending)
                StartVerse("???");
            AddText("F: " + ElementText(child));
            startPending = true;
        } else {
            // Parts are numbered 1, 2, and so on. A response that follows a part or the intro
            // stays on that slide.
            if (startPending)
                StartVerse(std::to_string(++part));
            if (cls == "partR")
                AddText("R: " + ElementText(child));
            else if (cls == "partV")
                AddText("V: " + ElementText(child));
            else
                AddText(Marker(child));
            startPending = false;
        }
    }
}

void tBreviarDecoder::ParagraphWithoutClass(const tHtmlTag &e)
{
    const std::string x = Trim(ElementText(e));
    if (StartsWith(x, "Mi Atyánk")) {
        StartSong("Miatyánk");
        // The prayer splits before "Mindennapi" when present, else at character 150. For a shorter
        // prayer that is the end of the text.
        size_t split = x.find("Mindennapi");
        if (split == std::string::npos)
            split = CharOffset(x, 150);
        StartVerse("1");
        AddText(std::string_view(x).substr(0, split));
        StartVerse("2");
        AddText(std::string_view(x).substr(split));
    } else if (!x.empty()) {
        // Any other non-empty class-less paragraph is flagged on a slide.
        AddText("??? üres P: \"" + x + "\"");
    }
}
