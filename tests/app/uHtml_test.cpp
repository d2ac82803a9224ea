/*
 * Tests ParseHtml and the tHtmlTag tree it builds. A table of small pages is run through
 * ParseHtml, and each resulting tree is flattened by Dump into one line that is compared with the
 * expected string. Further tests cover attribute lookup, the document-order walk of NextHtmlTag
 * with and without skipping children, and the depth limit on very deeply nested input. They also
 * check that a tree 300,001 levels deep can be destroyed.
 */
#include "app/uHtml.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The tree in one line: name[attr=value,...](items), a text as 'text' with CR shown as |; no items, no brackets.
std::string Dump(const tHtmlTag &tag)
{
    // For example, a p with class x holding the text b dumps as p[class=x]('b'), and an empty
    // br-free hr dumps as just hr.
    std::string out = tag.Name();
    if (!tag.Props().empty()) {
        out += '[';
        for (size_t i = 0; i < tag.Props().size(); ++i)
            out += (i ? "," : "") + tag.Props()[i].Name + "=" + tag.Props()[i].Value;
        out += ']';
    }
    if (tag.Items().empty())
        return out;
    out += '(';
    bool first = true;
    for (const tHtmlItem &item : tag.Items()) {
        // One item can carry a child tag and the text after it. Printing the tag before its text
        // gives document order, as in html('a' b('x') 'c').
        if (item.Tag) {
            out += (first ? "" : " ") + Dump(*item.Tag);
            first = false;
        }
        if (!item.Text.empty()) {
            std::string text = item.Text;
            // A CR is shown as | so that line breaks from br stay visible: a<br>b dumps as 'a|b'.
            for (char &c : text)
                if (c == '\r')
                    c = '|';
            out += (first ? "'" : " '") + text + "'";
            first = false;
        }
    }
    return out + ')';
}

struct ReaderCase {
    const char *what;
    const char *page;
    // With a null tree, ParseHtml must return null for that page.
    const char *tree; // nullptr: no tree
};

// Lets gtest name a failing parameter by its what text instead of printing the struct's bytes.
void PrintTo(const ReaderCase &c, std::ostream *os)
{
    *os << c.what;
}

class HtmlReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(HtmlReader, Reads)
{
    const ReaderCase &c = GetParam();
    const std::unique_ptr<tHtmlTag> root = ParseHtml(c.page);
    if (!c.tree) {
        EXPECT_EQ(root, nullptr);
        return;
    }
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Dump(*root), c.tree);
}

// A page whose html element is written only in capitals gives no tree. Text after the closing html
// tag is dropped, while missing end tags simply run to the end of the page.
const ReaderCase kReaderCases[] = {
    {"no html element", "<HTML><body>x</body></HTML>", nullptr},
    {"what precedes html is not read", "<!DOCTYPE x><p>no</p><html><body>x</body></html>trail", "html(body('x'))"},
    {"a second p ends the first", "<html><div><p>a<p>b</div></html>", "html(div(p('a') p('b')))"},
    {"p with attributes ends a p too", "<html><p>a<p class=x>b</p></html>", "html(p('a') p[class=x]('b'))"},
    {"br in its three spellings", "<html><p>a<br>b<br/>c<br class=x>d</p></html>", "html(p('a|b|c|d'))"},
    {"brr is an element", "<html><brr>x</brr></html>", "html(brr('x'))"},
    {"img without /> takes the rest", "<html><div><img src='x'>after</div> tail</html>",
     "html(div(img[src=x]('after tail')))"},
    {"text after a child is that child's item", "<html>a<b>x</b>c<i>y</i></html>", "html('a' b('x') 'c' i('y'))"},
    {"end tags compare exactly", "<html><P>x</p>y</P>z</html>", "html(P('xy') 'z')"},
    {"comment", "<html><!-- a <b> --><p>y</p></html>", "html(!--(' a <b> ') p('y'))"},
    {"comment without its end", "<html><p>y</p><!-- open", "html(p('y') !--(' open'))"},
    {"meta is empty", "<html><meta charset=utf-8><p>x</p></html>", "html(meta[charset=utf-8] p('x'))"},
    {"/> makes an element empty", "<html><span class='a'/>x<hr/>y</html>", "html(span[class=a] 'x' hr 'y')"},
    {"attribute quoting", "<html><a href='x y' id=z title=\"q'r\" path=a/b.htm nowrap>t</a></html>",
     "html(a[href=x y,id=z,title=q'r,path=a/b.htm,nowrap=]('t'))"},
    {"values stay as written", "<html><a href=\"a&amp;b\">t</a></html>", "html(a[href=a&amp;b]('t'))"},
    {"spaces around =", "<html><p class = \"x\" >t</p></html>", "html(p[class=x]('t'))"},
    {"named references", "<html>&lt;&gt;&amp;&quot;&cent;&pound;&yen;&euro;&copy;&reg;&nbsp;</html>",
     "html('<>&\"¢£¥€©®\u00A0')"},
    {"amp then nbsp", "<html>&amp;nbsp;</html>", "html('&nbsp;')"},
    {"decimal and hex references", "<html>&#233;&#xE9;&#XE9;&#x1F600;</html>", "html('ééé\U0001F600')"},
    {"invalid code points", "<html>&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999999999999;</html>",
     "html('\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD')"},
    {"references that are not numbers stay", "<html>&#12a;&#;&#x;&bogus;</html>", "html('&#12a;&#;&#x;&bogus;')"},
    {"an & far from its ; stays as written", "<html><p>Tom & Jerry; x</p></html>", "html(p('Tom & Jerry; x'))"},
    {"& with no ; after it ends everything", "<html><div><p>a; b & c<p>d</p></div>e</html>", "html(div(p('a; b ')))"},
    {"missing end tags run to the end", "<html><div><span>x", "html(div(span('x')))"},
    {"text at the end of the page", "<html><div>x</div>y", "html(div('x') 'y')"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlReader, ::testing::ValuesIn(kReaderCases));

TEST(uHtml, AttributeLookupTakesTheLastOfItsName)
{
    // class appears twice, so a lookup must return the later value, b.
    const auto root = ParseHtml("<html><p class=\"a\" id=1 class=\"b\">t</p></html>");
    ASSERT_NE(root, nullptr);
    const tHtmlTag &p = *root->Items()[0].Tag;
    EXPECT_EQ(p.Class(), "b");
    EXPECT_EQ(p.PropValue("id"), "1");
    EXPECT_EQ(p.Prop("ID"), nullptr) << "names compare exactly";
    EXPECT_EQ(p.PropValue("href"), "");
}

TEST(uHtml, WalksInDocumentOrderWithinItsBoundary)
{
    const auto root = ParseHtml("<html><a><b><c></c></b><d></d></a><e><f></f></e></html>");
    ASSERT_NE(root, nullptr);
    std::string order;
    // With false as the last argument the walk is a preorder over the whole tree, so a, b, c come
    // before d.
    for (const tHtmlTag *e = root.get(); e; e = NextHtmlTag(e, root.get(), false))
        order += e->Name();
    EXPECT_EQ(order, "htmlabcdef");

    const tHtmlTag *a = root->Items()[0].Tag.get();
    const tHtmlTag *b = a->Items()[0].Tag.get();
    // With true, b's child c is skipped and the walk goes on to b's next sibling d; from a it goes
    // on to e.
    EXPECT_EQ(NextHtmlTag(b, root.get(), true)->Name(), "d") << "skipping b's children";
    EXPECT_EQ(NextHtmlTag(a, root.get(), true)->Name(), "e");
    std::string inside;
    // Starting at a with a itself as boundary yields only a's descendants and stops before e.
    for (const tHtmlTag *e = NextHtmlTag(a, a, false); e; e = NextHtmlTag(e, a, false))
        inside += e->Name();
    EXPECT_EQ(inside, "bcd") << "the walk never leaves the boundary's subtree";
    // The root with its children skipped has nothing left inside the boundary.
    EXPECT_EQ(NextHtmlTag(root.get(), root.get(), true), nullptr);
    EXPECT_EQ(b->IndexInParent(), 0);
    // -1 marks a tag that has no parent.
    EXPECT_EQ(root->IndexInParent(), -1);
}

// A page nested 100,000 deep: the tree stops at the depth limit, the deepest element keeps the text and the
// closing tags beyond it are passed over.
TEST(uHtml, AHundredThousandDeepPageStopsAtTheDepthLimit)
{
    // Far more than kMaxHtmlDepth, so both the opening and closing tags overrun the limit.
    constexpr int kDeep = 100000;
    std::string page = "<html>";
    for (int i = 0; i < kDeep; ++i)
        page += "<div class=\"d\">";
    page += "bottom";
    for (int i = 0; i < kDeep; ++i)
        page += "</div>";
    page += "after</html>";
    const auto root = ParseHtml(page);
    ASSERT_NE(root, nullptr);
    const tHtmlTag *deepest = root.get();
    // Follows the first item down as long as it holds a tag, so the loop stops at the first
    // element whose first item is text.
    while (!deepest->Items().empty() && deepest->Items()[0].Tag)
        deepest = deepest->Items()[0].Tag.get();
    EXPECT_EQ(deepest->Depth(), kMaxHtmlDepth);
    ASSERT_EQ(deepest->Items().size(), 1u);
    EXPECT_EQ(deepest->Items()[0].Text, "bottom");
    // The 100,000 closing tags beyond the limit are passed over, so "after" lands directly in html
    // rather than in some div.
    EXPECT_EQ(root->Items()[0].Text, "after");
}

TEST(uHtml, FreesAVeryDeepTreeWithoutRecursion)
{
    auto root = std::make_unique<tHtmlTag>(nullptr, "html");
    tHtmlTag *e = root.get();
    for (int i = 0; i < 300000; ++i)
        e = e->AddChild("div");
    e->AddText("bottom");
    // The root counts as depth 1, so 300,000 added children put the last one at 300,001.
    EXPECT_EQ(e->Depth(), 300001);
    root.reset(); // a recursive destructor would overflow the stack here
}

} // namespace
