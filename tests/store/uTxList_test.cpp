/*
 * Tests for the row list of a song order and for how its display options are resolved. tEventLog
 * hooks the list's four callbacks and records each one as a short string, and each test calls Take
 * to compare only the events since its last check. The log is usually created after the rows a
 * test sets up, so those setup adds are not recorded. The later tests layer the options: a
 * profile's values at the bottom, the song order's common options over them, and a current row's
 * options on top.
 */
#include "store/uTxList.h"

#include "core/uProfil.h"
#include "store/uTxTar.h"

#include <gtest/gtest.h>

namespace {

// Records the events of a list as text: "A0" added row 0, "D-1" cleared, "C1" row 1 changed, "I2" flags of row 2.
struct tEventLog {
    // Events in the order the list fired them; they are kept until Take empties the vector.
    std::vector<std::string> events;
    // The destructor writes to this list, so the list must outlive the log; each test declares the
    // list first.
    tTxList &list;
    explicit tEventLog(tTxList &l) : list(l)
    {
        // Each handler captures this, which is why the destructor has to unhook them.
        list.OnAdded = [this](tTxList &, int i) { events.push_back("A" + std::to_string(i)); };
        list.OnDeleted = [this](tTxList &, int i) { events.push_back("D" + std::to_string(i)); };
        list.OnChanged = [this](tTxList &, int i) { events.push_back("C" + std::to_string(i)); };
        list.OnItemChanged = [this](tTxList &, int i) { events.push_back("I" + std::to_string(i)); };
    }
    // The log usually ends before its list, whose destruction still reports the rows it drops.
    ~tEventLog()
    {
        // Without this, the list's own destruction would fire OnDeleted(-1), as
        // DestroyingTheListClearsIt shows, into a log that no longer exists.
        list.OnAdded = list.OnDeleted = list.OnChanged = list.OnItemChanged = nullptr;
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

// One object of each kind a song order can hold.
struct tItems {
    tVers song{"Ave"};
    // Members are built in declaration order, so song exists before the verse is added to it; the
    // verse pointer stays valid as long as song does.
    tVersszak *verse = song.AddVersszak(std::make_unique<tVersszak>());
    tLiteral literal;
    tKep kep{"/p.png"};
    tText text{"/t.txt"};
    tTxSeparator separator{"S"};
    tTxHiba hiba{"Nincs"};
    tTxGoto jump{"S"};
};

} // namespace

TEST(TxList, AddInsertDeleteClearEvents)
{
    tTxSeparator a("a"), b("b"), c("c");
    tTxList list;
    tEventLog log(list);

    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    list.Insert(1, &c);
    // The list has three rows here, so index 3 equals the count and appends; the reported index is
    // the insertion position.
    list.Insert(3, &a);   // at the end
    list.Insert(5, &a);   // beyond the end: nothing
    list.Insert(-1, &a);  // nothing
    // The list is now a, c, b, a; the two rejected inserts add no event and no row.
    EXPECT_EQ(log.Take(), (Events{"A0", "A1", "A1", "A3"}));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetTx(1), &c);
    EXPECT_EQ(list.GetTx(2), &b);

    list.Delete(7);
    list.Delete(-1);
    EXPECT_TRUE(log.Take().empty());
    // Deleting row 1 removes c, so b moves up to row 1.
    list.Delete(1);
    EXPECT_EQ(log.Take(), (Events{"D1"}));
    EXPECT_EQ(list.GetTx(1), &b);

    list.Clear();
    EXPECT_EQ(log.Take(), (Events{"D-1"})); // once, not per row
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(TxList, DestroyingTheListClearsIt)
{
    tTxSeparator a("a");
    Events events;
    {
        tTxList list;
        list.Add(&a);
        // The handler is attached after Add, so the only event recorded is the clear done by
        // destruction.
        list.OnDeleted = [&](tTxList &, int i) { events.push_back("D" + std::to_string(i)); };
    }
    EXPECT_EQ(events, (Events{"D-1"}));
}

TEST(TxList, ExchangeAndPutTx)
{
    tTxSeparator s[4] = {tTxSeparator("0"), tTxSeparator("1"), tTxSeparator("2"), tTxSeparator("3")};
    tTxList list;
    for (auto &x : s)
        list.Add(&x);
    list.SetSoundFile(1, "one.mp3");
    list.SetDblDia(1, true);
    tEventLog log(list);

    // Both rows report a change, in the order the indices were given.
    list.Exchange(1, 3);
    EXPECT_EQ(log.Take(), (Events{"C1", "C3"}));
    EXPECT_EQ(list.GetTx(1), &s[3]);
    EXPECT_EQ(list.GetTx(3), &s[1]);
    EXPECT_EQ(list.GetSoundFile(3), "one.mp3"); // options travel with their row
    EXPECT_TRUE(list.GetDblDia(3));
    EXPECT_FALSE(list.GetDblDia(1));

    // With one index outside the list nothing is swapped and no event fires.
    list.Exchange(1, 9);
    EXPECT_TRUE(log.Take().empty());

    list.PutTx(3, &s[0]);
    EXPECT_EQ(log.Take(), (Events{"C3"}));
    EXPECT_EQ(list.GetTx(3), &s[0]);
    EXPECT_EQ(list.GetSoundFile(3), "one.mp3"); // PutTx keeps the row's options
}

TEST(TxList, NewRowHasResetOptions)
{
    tTxSeparator a("a");
    tTxList list;
    tEventLog log(list);
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(log.Take(), (Events{"A0"}));
    const tTxListItemProperties p = list.GetProperties(0);
    // 0x20000000 is the colour the resolution tests below treat as not set.
    EXPECT_EQ(p.BkColor, 0x20000000);
    EXPECT_EQ(p.TxColor, 0x20000000);
    EXPECT_EQ(p.HiColor, 0x20000000);
    EXPECT_EQ(p.Flags, 0);
    EXPECT_EQ(list.GetSoundMode(0), tSoundMode::None);
    tTxListItemProperties reset;
    reset.FontSize = 5;
    reset.Flags = 3;
    // The reset overwrites fields that were set beforehand, so a new row matches a reset struct
    // whatever it started with.
    ResetItemProperties(reset);
    EXPECT_EQ(p, reset);
}

TEST(TxList, FlagSettersFireOnlyOnChange)
{
    tItems items;
    tTxList list;
    list.Add(&items.literal);
    list.Add(&items.kep);
    tEventLog log(list);

    // The second call leaves the flags word as it is, so only one I0 is logged.
    list.SetDblDia(0, true);
    list.SetDblDia(0, true);
    EXPECT_EQ(log.Take(), (Events{"I0"}));
    list.SetSelected(1, true);
    list.SetSelected(1, false);
    list.SetSelected(1, false);
    list.SetSoundForward(1, true);
    // Writing back the same word changes nothing. Together with the repeated false above, that
    // leaves three events: select, deselect and sound forward.
    list.SetFlags(1, list.GetFlags(1));
    EXPECT_EQ(log.Take(), (Events{"I1", "I1", "I1"}));
    EXPECT_EQ(list.GetFlags(1), lfSoundForward);

    // The other options never fire.
    list.SetBkColor(0, 0xFF);
    list.SetFontName(0, "Arial");
    list.SetProperties(0, tTxListItemProperties());
    list.SetRowHeight(0, 20);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(list.GetRowHeight(0), 20);

    list.SetDblDia(5, true); // outside: nothing
    EXPECT_TRUE(log.Take().empty());
}

TEST(TxList, SoundModeBits)
{
    tTxSeparator a("a");
    tTxList list;
    list.Add(&a);
    struct Case { tSoundMode set; uint16_t bits; tSoundMode got; };
    const Case cases[] = {
        {tSoundMode::Play, 0x04, tSoundMode::Play},
        {tSoundMode::Off, 0x0C, tSoundMode::Off},
        {tSoundMode::None, 0x00, tSoundMode::None},
        {static_cast<tSoundMode>(7), 0x00, tSoundMode::None},
    };
    for (const auto &c : cases) {
        // Each case starts from 0x21, so the setter must replace only the two sound bits (mask
        // 0x0C) and keep the rest; an unknown mode such as 7 clears them to None.
        list.SetFlags(0, 0x21);
        list.SetSoundMode(0, c.set);
        EXPECT_EQ(list.GetFlags(0), 0x21 | c.bits);
        EXPECT_EQ(list.GetSoundMode(0), c.got);
    }
    list.SetFlags(0, 8); // the pattern 10 reads as no sound
    EXPECT_EQ(list.GetSoundMode(0), tSoundMode::None);
}

TEST(TxList, SkippedOnlyOnSkippableRows)
{
    tItems items;
    tTxList list;
    struct Case { tTxBase *tx; bool skippable; };
    const Case cases[] = {
        {items.verse, true}, {&items.literal, true}, {&items.kep, true}, {&items.text, true},
        {&items.separator, false}, {&items.hiba, false}, {&items.jump, false}, {&items.song, false},
    };
    for (const auto &c : cases) {
        const int i = list.Add(c.tx);
        // The raw write bypasses any check. On rows that cannot be skipped, GetSkipped still reads
        // false after both writes.
        list.SetFlags(i, lfSkipped); // the whole word is not checked
        list.SetSkipped(i, true);
        EXPECT_EQ(list.IsSkippable(i), c.skippable) << i;
        EXPECT_EQ(list.GetSkipped(i), c.skippable) << i;
        list.SetSkipped(i, false);
        EXPECT_FALSE(list.GetSkipped(i));
    }
}

TEST(TxList, IndexOfTxSearchesFromTheEnd)
{
    tTxSeparator s[6] = {tTxSeparator("0"), tTxSeparator("1"), tTxSeparator("x"),
                         tTxSeparator("3"), tTxSeparator("4"), tTxSeparator("none")};
    tTxList list;
    for (int i = 0; i < 5; ++i)
        list.Add(&s[i]);
    // Rows are now s0, s1, s2, s3, s2.
    list.PutTx(4, &s[2]); // the same object in rows 2 and 4
    list.Add(&s[3]);      // and a sixth row
    // The search from the end finds row 4 before row 2, and s3 is found at row 5 before row 3.
    EXPECT_EQ(list.IndexOfTx(&s[2]), 4);
    // A missing object gives 0, the same answer as an object held in row 0.
    EXPECT_EQ(list.IndexOfTx(&s[5]), 0); // held by no row
    EXPECT_EQ(list.IndexOfTx(&s[0]), 0);
    EXPECT_EQ(list.IndexOfTx(&s[3]), 5);
}

TEST(TxList, OutsideTheListGettersGiveNotSetValues)
{
    tTxSeparator a("a");
    tTxList list;
    list.Add(&a);
    // Getters return the not-set defaults at -1, at the count and beyond. The setter and PutTx
    // calls change nothing, so the count stays 1.
    for (int i : {-1, 1, 100}) {
        EXPECT_EQ(list.GetTx(i), nullptr);
        EXPECT_EQ(list.GetProperties(i), tTxListItemProperties());
        EXPECT_EQ(list.GetBkColor(i), 0x20000000);
        EXPECT_EQ(list.GetTxColor(i), 0x20000000);
        EXPECT_EQ(list.GetHiColor(i), 0x20000000);
        EXPECT_EQ(list.GetFlags(i), 0);
        EXPECT_EQ(list.GetFontName(i), "");
        EXPECT_FALSE(list.IsSkippable(i));
        list.SetFontSize(i, 3);
        list.PutTx(i, &a);
    }
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(TxList, OptionGettersAndSetters)
{
    tTxSeparator a("a");
    tTxList list;
    list.Add(&a);
    list.SetSoundFile(0, "s.mp3");
    list.SetFotoFile(0, "f.jpg");
    list.SetForwardMSec(0, 1500);
    list.SetBkColor(0, 1);
    list.SetTxColor(0, 2);
    list.SetHiColor(0, 3);
    list.SetFontName(0, "DejaVu Sans");
    list.SetFontSize(0, 40);
    list.SetTitleSize(0, 12);
    list.SetIndent(0, 1);
    list.SetSpacing(0, 120);
    list.SetFontBold(0, 2);
    list.SetHCenter(0, 1);
    list.SetVCenter(0, 2);
    tTxListItemProperties p;
    p.SoundFile = "s.mp3";
    p.FotoFile = "f.jpg";
    p.ForwardMSec = 1500;
    p.BkColor = 1;
    p.TxColor = 2;
    p.HiColor = 3;
    p.FontName = "DejaVu Sans";
    p.FontSize = 40;
    p.TitleSize = 12;
    p.Indent = 1;
    p.Spacing = 120;
    p.FontBold = 2;
    p.HCenter = 1;
    p.VCenter = 2;
    // Each setter writes exactly its own field, so the whole struct compares equal to one filled
    // by hand.
    EXPECT_EQ(list.GetProperties(0), p);
    EXPECT_EQ(list.GetSpacing(0), 120);
    EXPECT_EQ(list.GetVCenter(0), 2);
}

TEST(TxList, ClearCommonProperties)
{
    // The field order is colours (background, text, highlight, off), font name, font size, title
    // size, indent, spacing, bold, horizontal and vertical centring.
    tCommonProperties p{1, 2, 3, 4, "Arial", 5, 6, 7, 8, 1, 2, 1};
    ClearCommonProperties(p);
    EXPECT_EQ(p.BkColor, 0x20000000);
    EXPECT_EQ(p.TxColor, 0x20000000);
    EXPECT_EQ(p.HiColor, 0x20000000);
    EXPECT_EQ(p.OffColor, 0x20000000);
    EXPECT_EQ(p.FontName, "");
    EXPECT_EQ(p.FontSize + p.TitleSize + p.Indent + p.Spacing + p.FontBold + p.HCenter + p.VCenter, 0);
}

// For each field the current row wins over the song order, which wins over the profile, but only
// where a layer's value counts as set. A colour is set unless it is 0x20000000, so black is set. A
// number is set only when above 0, and a tri-state only when non-zero. Song order and row store
// the indent plus one, so 6 gives 5, 1 gives 0 and 0 means not set.
TEST(TxList, DisplayPropertyResolution)
{
    // The profile's values: every field set, the indent as it is.
    const tCommonProperties profile{0x000000, 0xFFFFFF, 0x00FFFF, 0x000001, "DejaVu Sans", 70, 12, 2, 100, 1, 1, 2};
    tCommonProperties unset;
    ClearCommonProperties(unset);
    // A default-constructed row counts as having nothing set.
    const tTxListItemProperties noRow;

    struct Case {
        const char *what;
        tCommonProperties songOrder;
        tTxListItemProperties row;
        bool hasRow;
        tCommonProperties expected;
    };
    // Each helper starts from its base (cleared, default or profile values) and applies the
    // lambda, so a case lists only the fields it changes.
    auto order = [&](auto change) { tCommonProperties p = unset; change(p); return p; };
    auto row = [&](auto change) { tTxListItemProperties p; change(p); return p; };
    auto result = [&](auto change) { tCommonProperties p = profile; change(p); return p; };
    const Case cases[] = {
        {"nothing set", unset, noRow, true, profile},
        {"no current row", unset, noRow, false, profile},
        {"song order colours", order([](auto &p) { p.BkColor = 0x10; p.TxColor = 0; p.HiColor = 0x30; p.OffColor = 0x40; }),
         noRow, true, result([](auto &p) { p.BkColor = 0x10; p.TxColor = 0; p.HiColor = 0x30; p.OffColor = 0x40; })},
        {"row colour over song order", order([](auto &p) { p.BkColor = 0x10; }), row([](auto &p) { p.BkColor = 0x99; }),
         true, result([](auto &p) { p.BkColor = 0x99; })},
        {"row ignored without a current row", order([](auto &p) { p.BkColor = 0x10; }),
         row([](auto &p) { p.BkColor = 0x99; }), false, result([](auto &p) { p.BkColor = 0x10; })},
        {"font name", order([](auto &p) { p.FontName = "A"; }), row([](auto &p) { p.FontName = "B"; }), true,
         result([](auto &p) { p.FontName = "B"; })},
        {"numbers 0 and below are not set", order([](auto &p) { p.FontSize = -1; p.TitleSize = 0; p.Spacing = 150; }),
         row([](auto &p) { p.FontSize = 0; p.Spacing = -3; }), true, result([](auto &p) { p.Spacing = 150; })},
        {"row numbers", unset, row([](auto &p) { p.FontSize = 40; p.TitleSize = 20; p.Spacing = 130; }), true,
         result([](auto &p) { p.FontSize = 40; p.TitleSize = 20; p.Spacing = 130; })},
        {"indent stored plus one", order([](auto &p) { p.Indent = 6; }), noRow, true,
         result([](auto &p) { p.Indent = 5; })},
        {"row indent 1 is an indent of 0 over the song order's", order([](auto &p) { p.Indent = 6; }),
         row([](auto &p) { p.Indent = 1; }), true, result([](auto &p) { p.Indent = 0; })},
        {"row indent 0 leaves the song order's", order([](auto &p) { p.Indent = 6; }), row([](auto &p) { p.Indent = 0; }),
         true, result([](auto &p) { p.Indent = 5; })},
        {"tri-states", order([](auto &p) { p.FontBold = 2; p.HCenter = 2; p.VCenter = 1; }),
         row([](auto &p) { p.FontBold = 1; p.HCenter = 0; }), true,
         result([](auto &p) { p.FontBold = 1; p.HCenter = 2; p.VCenter = 1; })},
        {"row colour 0 (black) is set", unset, row([](auto &p) { p.TxColor = 0; }), true,
         result([](auto &p) { p.TxColor = 0; })},
    };
    // In the "numbers" case, font size comes from the profile (70) because -1 and 0 are not set,
    // and spacing comes from the song order (150) because the row's -3 is not set.
    for (const auto &c : cases)
        EXPECT_EQ(ResolveDisplayProperties(profile, c.songOrder, c.hasRow ? &c.row : nullptr), c.expected) << c.what;
}

TEST(TxList, ProfileLayerOfTheDisplayProperties)
{
    tProfil profil;
    SetProfileDefaults(profil, "DejaVu Sans");
    profil.BkColor = 0x102030;
    profil.BlankColor = 0x000001;
    profil.LeftIndent = 0;
    profil.Spacing100 = 150;
    profil.DefCharAttribs = 3; // bold and italic: only bold counts here
    profil.VCenter = true;
    // Font size 70, title size 12 and the text and highlight colours come from SetProfileDefaults.
    // BlankColor becomes the off colour and Spacing100 the spacing. LeftIndent is copied without
    // the plus one. VCenter true gives 2 and bold (bit 1 of DefCharAttribs) gives 2.
    const tCommonProperties p = ProfileDisplayProperties(profil);
    EXPECT_EQ(p, (tCommonProperties{0x102030, 0xFFFFFF, 0xFFFF00, 0x000001, "DejaVu Sans", 70, 12, 0, 150, 2, 1, 2}));
    // An indent of 0 in the profile stays 0 when nothing overrides it.
    tCommonProperties unset;
    // unset is left as constructed here, not cleared, and its indent still does not override the
    // profile's 0.
    EXPECT_EQ(ResolveDisplayProperties(p, unset, nullptr).Indent, 0);
    profil.DefCharAttribs = 2;
    // With the bold bit clear the tri-state is 1.
    EXPECT_EQ(ProfileDisplayProperties(profil).FontBold, 1);
}
