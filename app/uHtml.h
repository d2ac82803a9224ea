#pragma once
// A small, forgiving reader for the pages of the liturgy archive: elements with their attributes and text runs,
// comments, character references, "br", "meta" and the implicit end of "p". Nothing else of HTML is known.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class tHtmlTag;

struct tHtmlProp {
    std::string Name; // as written
    std::string Value;
};
using tHtmlProps = std::vector<tHtmlProp>;

// One piece of an element's content: a child element (or none) and the text that follows it.
struct tHtmlItem {
    std::unique_ptr<tHtmlTag> Tag;
    std::string Text;
};

// One element; it owns its subtree. A comment is an element named "!--" holding its text in one item.
class tHtmlTag {
public:
    static constexpr const char *kComment = "!--";

    // The new element is not linked into parent's items; AddChild does that.
    explicit tHtmlTag(tHtmlTag *parent, std::string name = {});
    // Frees the subtree without recursion, however deep it is.
    ~tHtmlTag();
    tHtmlTag(const tHtmlTag &) = delete;
    tHtmlTag &operator=(const tHtmlTag &) = delete;

    tHtmlTag *Parent() const { return m_parent; }
    const std::string &Name() const { return m_name; }
    bool IsComment() const { return m_name == kComment; }
    const tHtmlProps &Props() const { return m_props; }
    const std::vector<tHtmlItem> &Items() const { return m_items; }
    // How many elements up to the root, this one included.
    int Depth() const { return m_depth; }

    void AddProp(std::string name, std::string value = {});
    // The last attribute of that name (exact), or null; its value (empty when absent); the value of "class".
    const tHtmlProp *Prop(std::string_view name) const;
    std::string PropValue(std::string_view name) const;
    std::string Class() const { return PropValue("class"); }

    // Appends text to the last item, making a text-only item when there is none yet.
    void AddText(std::string_view text);
    // Appends an item holding a new child element and returns the child.
    tHtmlTag *AddChild(std::string name = {});
    void SetName(std::string name) { m_name = std::move(name); }
    // This element's position among its parent's items; -1 for the root.
    int IndexInParent() const { return m_index; }

private:
    tHtmlTag *m_parent;
    std::string m_name;
    tHtmlProps m_props;
    std::vector<tHtmlItem> m_items;
    int m_depth = 1;
    int m_index = -1;
};

// Elements deeper than this are not made: their start tags are skipped and their text stays with the deepest
// element, so a hostile page cannot exhaust the stack of whoever walks the tree.
constexpr int kMaxHtmlDepth = 512;

// The element that starts at the first "<html" (exact), with everything in it; null when there is none.
std::unique_ptr<tHtmlTag> ParseHtml(std::string_view text);

// The element after e in document order that is not inside skipped children, never leaving boundary's subtree:
// e's first child unless skipChildren, else the next sibling of e or of its nearest ancestor that has one.
tHtmlTag *NextHtmlTag(const tHtmlTag *e, const tHtmlTag *boundary, bool skipChildren);
