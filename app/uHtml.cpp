/*
 * Parses archive pages into a tree of tHtmlTag elements and walks that tree. tHtmlParser reads one
 * element from the first "<html" on and keeps a current element. Text, character references and
 * "br" collect in a pending string, which is flushed into the current element's last item before a
 * child is added or the element ends, so each item's text is what follows its child. Start tags
 * open children and matching end tags climb back to the parent. The parse ends when the root
 * closes, when the text runs out, or at an "&" with no ";" after it.
 */
#include "app/uHtml.h"

#include "core/uRoutines.h"

#include <utility>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code point a numeric reference names ("#233", "#xE9"); false when its digits do not form a number.
// Numbers too large for a code point are kept just beyond the range, so that they read as invalid.
bool NumericReference(std::string_view name, char32_t &cp)
{
    // "#x41" reads as hex with digits "41", giving 0x41; "#65" reads as decimal 65, the same code
    // point; "#x" alone has no digits and fails.
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return false;
    uint32_t value = 0;
    for (char c : digits) {
        const int d = hex ? HexDigit(c) : (IsDigit(c) ? c - '0' : -1);
        if (d < 0)
            return false;
        value = value * (hex ? 16 : 10) + uint32_t(d);
        if (value > 0x10FFFF)
            value = 0x110000;
    }
    cp = value;
    return true;
}

// The text a reference between "&" and ";" stands for; unknown names stay as written.
std::string DecodeReference(std::string_view name)
{
    struct Named {
        const char *name;
        const char *text;
    };
    static const Named kNamed[] = {{"nbsp", "\u00A0"}, {"lt", "<"},     {"gt", ">"},       {"amp", "&"},
                                   {"quot", "\""},     {"cent", "¢"},    {"pound", "£"},    {"yen", "¥"},
                                   {"euro", "€"},      {"copy", "©"},    {"reg", "®"}};
    std::string out;
    char32_t cp = 0;
    if (!name.empty() && name[0] == '#' && NumericReference(name, cp)) {
        // Zero, surrogate halves and values past 0x10FFFF all become U+FFFD.
        const bool invalid = cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
        AppendUtf8(out, invalid ? kReplacement : cp);
        return out;
    }
    // Names match exactly, so "AMP" comes back as "&AMP;".
    for (const Named &n : kNamed)
        if (name == n.name)
            return n.text;
    out = "&";
    out += name;
    out += ';';
    return out;
}

class tHtmlParser {
public:
    explicit tHtmlParser(std::string_view text)
        : m_text(text), m_lastSemicolon(text.rfind(';'))
    {
    }

    std::unique_ptr<tHtmlTag> Parse(size_t start);

private:
    bool At(size_t pos, std::string_view s) const { return m_text.substr(pos, s.size()) == s; }
    // The position after the next ">" from pos, or the end of the text.
    size_t After(size_t pos, std::string_view end) const
    {
        const size_t found = m_text.find(end, pos);
        return found == std::string_view::npos ? m_text.size() : found + end.size();
    }
    // Reads the start tag at m_pos (a "<") into tag; true when the element has content to read.
    bool StartTag(tHtmlTag &tag);
    void Attributes(tHtmlTag &tag);
    bool ContentEnds(const tHtmlTag &cur) const;
    void Flush(tHtmlTag &tag)
    {
        if (!m_pending.empty())
            tag.AddText(m_pending);
        m_pending.clear();
    }

    std::string_view m_text;
    size_t m_lastSemicolon;
    size_t m_pos = 0;
    std::string m_pending;
    bool m_empty = false;
};

bool tHtmlParser::StartTag(tHtmlTag &tag)
{
    // A comment has no children: its text up to "-->", or to the end of the text, becomes its one
    // item, and the parser moves past it.
    if (At(m_pos, "<!--")) {
        tag.SetName(tHtmlTag::kComment);
        const size_t end = m_text.find("-->", m_pos + 4);
        const size_t stop = end == std::string_view::npos ? m_text.size() : end;
        tag.AddText(m_text.substr(m_pos + 4, stop - (m_pos + 4)));
        m_pos = end == std::string_view::npos ? m_text.size() : end + 3;
        return false;
    }
    // Skips the "<". The name runs until a space, ">" or "/", so "<a/>" gets the name "a".
    size_t p = ++m_pos;
    while (p < m_text.size() && !IsSpace(m_text[p]) && m_text[p] != '>' && m_text[p] != '/')
        ++p;
    tag.SetName(std::string(m_text.substr(m_pos, p - m_pos)));
    m_pos = p;
    m_empty = false;
    Attributes(tag);
    // A "meta" element or one closed by "/>" gets no content, so the parser stays on its parent.
    return !m_empty && tag.Name() != "meta";
}

void tHtmlParser::Attributes(tHtmlTag &tag)
{
    const size_t n = m_text.size();
    auto skipSpaces = [&] {
        while (m_pos < n && IsSpace(m_text[m_pos]))
            ++m_pos;
    };
    for (;;) {
        skipSpaces();
        if (m_pos >= n)
            return;
        if (m_text[m_pos] == '>') {
            ++m_pos;
            return;
        }
        if (m_text[m_pos] == '/') {
            if (At(m_pos, "/>")) {
                m_pos += 2;
                m_empty = true;
                return;
            }
            ++m_pos; // a stray "/" among the attributes
            continue;
        }
        size_t p = m_pos;
        while (p < n && !IsSpace(m_text[p]) && m_text[p] != '/' && m_text[p] != '=' && m_text[p] != '>')
            ++p;
        std::string name(m_text.substr(m_pos, p - m_pos));
        m_pos = p;
        skipSpaces();
        std::string value;
        if (m_pos < n && m_text[m_pos] == '=') {
            ++m_pos;
            skipSpaces();
            // A quoted value runs to the matching quote; with no closing quote it takes the rest
            // of the text.
            if (m_pos < n && (m_text[m_pos] == '"' || m_text[m_pos] == '\'')) {
                const char quote = m_text[m_pos++];
                const size_t end = m_text.find(quote, m_pos);
                const size_t stop = end == std::string_view::npos ? n : end;
                value = m_text.substr(m_pos, stop - m_pos);
                m_pos = end == std::string_view::npos ? n : end + 1;
            } else {
                // An unquoted value may hold "/" (a path); only the "/" of a closing "/>" ends it.
                p = m_pos;
                while (p < n && !IsSpace(m_text[p]) && m_text[p] != '>' && !At(p, "/>"))
                    ++p;
                value = m_text.substr(m_pos, p - m_pos);
                m_pos = p;
            }
        }
        // A name without "=" gets an empty value. Duplicate names are all kept, and Prop returns
        // the last of them.
        tag.AddProp(std::move(name), std::move(value));
    }
}

// "</name>" of the element itself, or a new paragraph inside a paragraph.
bool tHtmlParser::ContentEnds(const tHtmlTag &cur) const
{
    // The new "<p" is not consumed: the loop climbs to the parent and then reads it again as the
    // parent's next child.
    if (cur.Name() == "p" && (At(m_pos, "<p>") || At(m_pos, "<p ")))
        return true;
    return At(m_pos, "</") && At(m_pos + 2, cur.Name()) && At(m_pos + 2 + cur.Name().size(), ">");
}

std::unique_ptr<tHtmlTag> tHtmlParser::Parse(size_t start)
{
    auto root = std::make_unique<tHtmlTag>(nullptr);
    m_pos = start;
    // A root closed by "/>" is returned with no content.
    if (!StartTag(*root))
        return root;
    tHtmlTag *cur = root.get();
    const size_t n = m_text.size();
    // cur becomes null only when the root's own end tag is read, because the root's parent is
    // null.
    while (cur && m_pos < n) {
        const char c = m_text[m_pos];
        if (c == '&') {
            if (m_lastSemicolon == std::string_view::npos || m_pos > m_lastSemicolon)
                break; // no ";" anywhere after: every open element ends here
            // m_pos is not past the last ";", so this find always succeeds.
            const size_t semi = m_text.find(';', m_pos);
            // "&amp;" adds "&" to the pending text. Text between "&" and ";" that names nothing
            // stays as written, both signs included.
            m_pending += DecodeReference(m_text.substr(m_pos + 1, semi - m_pos - 1));
            m_pos = semi + 1;
        } else if (c != '<') {
            const size_t next = m_text.find_first_of("&<", m_pos);
            const size_t stop = next == std::string_view::npos ? n : next;
            m_pending.append(m_text.substr(m_pos, stop - m_pos));
            m_pos = stop;
        } else if (At(m_pos, "<br") && m_pos + 3 < n &&
                   (IsSpace(m_text[m_pos + 3]) || m_text[m_pos + 3] == '/' || m_text[m_pos + 3] == '>')) {
            // Each "br" becomes a carriage return in the text. "<br>", "<br/>" and "<br class=x>"
            // all count, but "<bra>" is read as an element of its own.
            m_pending += '\r';
            m_pos = After(m_pos, ">");
        } else if (ContentEnds(*cur)) {
            if (At(m_pos, "</"))
                m_pos += 3 + cur->Name().size();
            Flush(*cur);
            cur = cur->Parent();
        } else if (At(m_pos, "</")) {
            // An end tag that does not close the current element is dropped, and the current
            // element stays open.
            m_pos = After(m_pos, ">");
        } else if (cur->Depth() >= kMaxHtmlDepth) {
            // A comment at the limit is skipped to its "-->", so a ">" inside the comment does not
            // end the skip early.
            m_pos = At(m_pos, "<!--") ? After(m_pos, "-->") : After(m_pos, ">");
        } else {
            // The pending text belongs after the previous child (or in the first item), so it is
            // stored before the new child's item is appended.
            Flush(*cur);
            tHtmlTag *child = cur->AddChild();
            // Only an element with content becomes current; comments and empty elements stay as
            // leaves.
            if (StartTag(*child))
                cur = child;
        }
    }
    if (cur)
        Flush(*cur);
    return root;
}

} // namespace

tHtmlTag::tHtmlTag(tHtmlTag *parent, std::string name)
    : m_parent(parent), m_name(std::move(name)), m_depth(parent ? parent->m_depth + 1 : 1)
{
}

tHtmlTag::~tHtmlTag()
{
    std::vector<std::unique_ptr<tHtmlTag>> pending;
    // Moves a tag's children onto the pending stack, so each unique_ptr that dies afterwards has
    // no subtree left to destroy recursively.
    auto takeChildren = [&pending](tHtmlTag &tag) {
        for (tHtmlItem &item : tag.m_items)
            if (item.Tag)
                pending.push_back(std::move(item.Tag));
    };
    takeChildren(*this);
    while (!pending.empty()) {
        std::unique_ptr<tHtmlTag> tag = std::move(pending.back());
        pending.pop_back();
        takeChildren(*tag);
    } // each tag is destroyed here with no children left
}

void tHtmlTag::AddProp(std::string name, std::string value)
{
    m_props.push_back({std::move(name), std::move(value)});
}

const tHtmlProp *tHtmlTag::Prop(std::string_view name) const
{
    // Searching from the end makes the last of duplicate attributes win.
    for (auto it = m_props.rbegin(); it != m_props.rend(); ++it)
        if (it->Name == name)
            return &*it;
    return nullptr;
}

std::string tHtmlTag::PropValue(std::string_view name) const
{
    const tHtmlProp *p = Prop(name);
    return p ? p->Value : std::string();
}

void tHtmlTag::AddText(std::string_view text)
{
    if (m_items.empty())
        m_items.push_back({});
    m_items.back().Text.append(text);
}

tHtmlTag *tHtmlTag::AddChild(std::string name)
{
    auto child = std::make_unique<tHtmlTag>(this, std::move(name));
    // The index is the slot the child's item takes; NextHtmlTag uses it to find the child's later
    // siblings.
    child->m_index = int(m_items.size());
    tHtmlTag *raw = child.get();
    m_items.push_back({std::move(child), {}});
    return raw;
}

std::unique_ptr<tHtmlTag> ParseHtml(std::string_view text)
{
    // Anything before "<html" is ignored, and so is anything after the root element closes.
    const size_t start = text.find("<html");
    if (start == std::string_view::npos)
        return nullptr;
    return tHtmlParser(text).Parse(start);
}

tHtmlTag *NextHtmlTag(const tHtmlTag *e, const tHtmlTag *boundary, bool skipChildren)
{
    if (!e)
        return nullptr;
    if (!skipChildren)
        for (const tHtmlItem &item : e->Items())
            if (item.Tag)
                return item.Tag.get();
    // Climbing stops at boundary, so siblings of boundary and of its ancestors are never returned;
    // a root with no parent also stops it.
    while (e != boundary && e->Parent()) {
        const auto &siblings = e->Parent()->Items();
        for (size_t i = size_t(e->IndexInParent()) + 1; i < siblings.size(); ++i)
            if (siblings[i].Tag)
                return siblings[i].Tag.get();
        e = e->Parent();
    }
    return nullptr;
}
