/*
 * Checks the song store's item types through their public calls, with each test building its own
 * objects and sharing no state. A fixture builds a store holding one song with one verse. The
 * tests read back the titles built from song names, verse names and first lines, and the copies
 * and frees done on each item kind. They also cover escape stripping and trailing-line trimming,
 * and how adding items, media links, kept originals and id lookups follow later changes.
 */
#include "store/uTxTar.h"

#include <gtest/gtest.h>

namespace {

// A store "EK" with the song name and one verse of the given name and lines.
struct SongFixture {
    tKotet store;
    tVers *song;
    tVersszak *verse;

    // The song and verse pointers are the ones AddVers and AddVersszak return, so they stay valid
    // only while this fixture's store lives. Lines default to none and the short name defaults to
    // "EK".
    SongFixture(const std::string &songName, const std::string &verseName, std::vector<std::string> lines = {},
                const std::string &shortName = "EK")
    {
        store.ShortName = shortName;
        song = store.AddVers(std::make_unique<tVers>(songName));
        auto v = std::make_unique<tVersszak>();
        v->Name = verseName;
        v->Lines = std::move(lines);
        verse = song->AddVersszak(std::move(v));
    }
};

} // namespace

TEST(TxTar, VerseTitles)
{
    EXPECT_EQ(SongFixture("Ave", "").verse->Title(), "Ave");
    EXPECT_EQ(SongFixture("Ave", "2.").verse->Title(), "Ave/2.");
    EXPECT_EQ(SongFixture("Ave", "2.").verse->LongTitle(), "Ave/2.");
    // The long title adds the first line, with its escapes stripped, in parentheses: \b and \B
    // drop and "\GC;" drops up to its semicolon, so the result is "Ave Maria".
    EXPECT_EQ(SongFixture("Ave", "1.", {"\\bAve\\B \\GC;Maria"}).verse->LongTitle(), "Ave/1. (Ave Maria)");
    // An empty first line still yields empty parentheses.
    EXPECT_EQ(SongFixture("Ave", "1.", {""}).verse->LongTitle(), "Ave/1. ()");

    // The song name counts in bytes, not characters: "Áldás" is 7 bytes in UTF-8 (5 characters).
    const SongFixture aldas("Áldás", "1.", {"Dicsérd"});
    // Each byte of the song name becomes a space, so "Áldás" (7 bytes) gives seven spaces before
    // "/1.".
    EXPECT_EQ(aldas.verse->SpacedTitle(), "       /1.");
    EXPECT_EQ(aldas.verse->SpacedLongTitle(), "       /1. (Dicsérd)");
    EXPECT_EQ(aldas.verse->FullTitle(), "EK: Áldás/1. (Dicsérd)");
    // "EK: " is four bytes, so four spaces lead the spaced long title.
    EXPECT_EQ(aldas.verse->SpacedFullTitle(), "    " "       /1. (Dicsérd)");
    EXPECT_EQ(aldas.verse->CaptionTitle(), "EK: Áldás/1.");

    const SongFixture noShort("Ave", "1.", {"x"}, "");
    // Without a short name the full title still starts with ": ".
    EXPECT_EQ(noShort.verse->FullTitle(), ": Ave/1. (x)");
    // ": " and "Ave" give five bytes, hence five leading spaces.
    EXPECT_EQ(noShort.verse->SpacedFullTitle().substr(0, 5), "     ");
}

TEST(TxTar, SpacedTitleIsCutAt9999BytesOnACharacterBoundary)
{
    std::string longLine;
    // Each "é" is two bytes, so a cut at an odd byte count would split one; the spaced title must
    // still be valid UTF-8 and at most 10000 bytes.
    while (longLine.size() < 12000)
        longLine += "é";
    const SongFixture f("A", "1.", {longLine});
    const std::string spaced = f.verse->SpacedLongTitle();
    EXPECT_LE(spaced.size(), 1u + 9999u);
    EXPECT_TRUE(IsValidUTF8(spaced));
}

TEST(TxTar, OtherItemsTitleIsTheirName)
{
    // A separator returns its bare name from every title call, with no spacing, store prefix or
    // first line.
    tTxSeparator sep("Áldozás");
    for (const std::string &t : {sep.Title(), sep.LongTitle(), sep.SpacedTitle(), sep.SpacedLongTitle(),
                                 sep.FullTitle(), sep.SpacedFullTitle(), sep.CaptionTitle()})
        EXPECT_EQ(t, "Áldozás");
}

TEST(TxTar, CloneItem)
{
    EXPECT_EQ(CloneItem(nullptr), nullptr);

    // A tTxHiba item clones into a separator of the same name, not into its own type.
    tTxHiba missing("hiányzó");
    tTxBase *copy = CloneItem(&missing);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(tTxSeparator));
    EXPECT_EQ(copy->Name, "hiányzó");
    FreeItem(copy);

    tTxGoto jump("vég");
    jump.RepeatCount = 3;
    jump.JumpCounter = 2;
    jump.SetId(7);
    // The copy keeps the repeat and jump counters but not the id set by SetId.
    auto *jumpCopy = dynamic_cast<tTxGoto *>(CloneItem(&jump));
    ASSERT_NE(jumpCopy, nullptr);
    EXPECT_EQ(jumpCopy->RepeatCount, 3);
    EXPECT_EQ(jumpCopy->JumpCounter, 2);
    EXPECT_FALSE(jumpCopy->HasId);
    FreeItem(jumpCopy);

    tLiteral literal;
    literal.Name = "Szöveg";
    literal.Lines = {"a", "b"};
    literal.Comments.Add("megjegyzés");
    auto *literalCopy = dynamic_cast<tLiteral *>(CloneItem(&literal));
    ASSERT_NE(literalCopy, nullptr);
    EXPECT_EQ(literalCopy->Lines, literal.Lines);
    EXPECT_EQ(literalCopy->Comments, literal.Comments);
    FreeItem(literalCopy);

    tKep picture("/x/kep.jpg");
    tTxBase *pictureCopy = CloneItem(&picture);
    EXPECT_EQ(typeid(*pictureCopy), typeid(tKep));
    FreeItem(pictureCopy);
    tText text("/x/a.txt");
    tTxBase *textCopy = CloneItem(&text);
    EXPECT_EQ(typeid(*textCopy), typeid(tText));
    FreeItem(textCopy);

    SongFixture f("Ave", "1.");
    // A verse is not copied: CloneItem returns the very same pointer, while songs, stores and bare
    // file items give null.
    EXPECT_EQ(CloneItem(f.verse), f.verse);
    EXPECT_EQ(CloneItem(f.song), nullptr);
    EXPECT_EQ(CloneItem(&f.store), nullptr);
    tTxFileBase bareFile("x");
    EXPECT_EQ(CloneItem(&bareFile), nullptr);
}

TEST(TxTar, FreeItemLeavesVersesInTheirSong)
{
    SongFixture f("Ave", "1.", {"x"});
    // Freeing a verse leaves it owned by its song with its lines intact, and freeing null does
    // nothing.
    FreeItem(f.verse);
    FreeItem(nullptr);
    ASSERT_EQ(f.song->VersszakCount(), 1);
    EXPECT_EQ(f.song->GetVersszak(0)->Lines[0], "x");
}

TEST(TxTar, StripEscapes)
{
    // A doubled backslash gives one backslash. \G, \K and \? runs drop up to their semicolon, or
    // to the end when none follows, and a lone trailing backslash drops. \. and a backslash before
    // a space give a space, while \_ and \- give a hyphen. Format markers drop, and an unknown
    // escape such as \q keeps its letter.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\\\b", "a\\b"},
        {"x\\Gdm/F;y", "xy"},
        {"x\\Gunterminated", "x"},
        {"x\\K1c2d;y", "xy"},
        {"x\\?Zabc;y", "xy"},
        {"end\\", "end"},
        {"a\\.b\\_c", "a b-c"},
        {"\\BBold\\b \\Iit\\i \\Uu\\u \\Ss\\s \\(slur\\)", "Bold it u s slur"},
        {"a\\ b\\-c", "a b-c"},
        {"\\qx", "qx"},
        {"", ""},
    };
    for (const auto &[line, plain] : cases)
        EXPECT_EQ(StripEscapes(line), plain) << line;
}

TEST(TxTar, DropTrailingEmptyLines)
{
    tLiteral a;
    // Lines that are empty or hold only spaces go from the end, but an empty line before text
    // stays.
    a.Lines = {"a", " ", ""};
    a.DropTrailingEmptyLines();
    EXPECT_EQ(a.Lines, (std::vector<std::string>{"a"}));
    tLiteral b;
    b.Lines = {"", "a"};
    b.DropTrailingEmptyLines();
    EXPECT_EQ(b.Lines, (std::vector<std::string>{"", "a"}));
}

TEST(TxTar, VerseMediaFallBackToTheSong)
{
    SongFixture f("Ave", "1.");
    // A verse without its own media reports the song's; once set, the verse's own links win.
    f.song->SetSoundFile("/s/song.mp3");
    f.song->SetFotoFile("/s/song.jpg");
    EXPECT_EQ(f.verse->GetSoundFile(), "/s/song.mp3");
    EXPECT_EQ(f.verse->GetFotoFile(), "/s/song.jpg");
    f.verse->SetSoundFile("/s/verse.mp3");
    f.verse->SetFotoFile("/s/verse.jpg");
    EXPECT_EQ(f.verse->GetSoundFile(), "/s/verse.mp3");
    EXPECT_EQ(f.verse->GetFotoFile(), "/s/verse.jpg");
}

// A verse's media links and kept copies share one record: clearing one must not lose the other.
TEST(TxTar, VerseMediaAndKeptCopiesAreIndependent)
{
    SongFixture f("Ave", "", {});
    // Clearing the sound link right after setting it must keep the saved original, whose lines are
    // an empty list rather than null.
    f.verse->SaveOriginal(); // an empty verse without a name is still a local variant once kept
    f.verse->SetSoundFile("/s/verse.mp3");
    f.verse->SetSoundFile("");
    EXPECT_TRUE(f.verse->HasLocalVariant());
    ASSERT_NE(f.verse->OrigLines(), nullptr);
    EXPECT_TRUE(f.verse->OrigLines()->empty());

    f.verse->SetFotoFile("/s/verse.jpg");
    f.verse->Lines = {"új"};
    f.verse->Name = "1.";
    // Restoring brings back the empty lines and name and ends the local variant, yet the photo
    // link set after saving stays.
    f.verse->RestoreOriginal();
    EXPECT_FALSE(f.verse->HasLocalVariant());
    EXPECT_TRUE(f.verse->Lines.empty());
    EXPECT_EQ(f.verse->Name, "");
    EXPECT_EQ(f.verse->FotoFile(), "/s/verse.jpg");
    f.verse->SetFotoFile("");
    EXPECT_EQ(f.verse->GetFotoFile(), "");
}

TEST(TxTar, AddingSetsOwnersAndIndexes)
{
    tKotet store;
    tVers *second = store.AddVers(std::make_unique<tVers>("B"));
    tVers *first = store.AddVers(std::make_unique<tVers>("A"), 0);
    // Without an index a song is appended, index 0 inserts before existing songs, and an index
    // past the count appends.
    store.AddVers(std::make_unique<tVers>("C"), 99); // beyond the count: appended
    ASSERT_EQ(store.VersCount(), 3);
    EXPECT_EQ(store.GetVers(0), first);
    EXPECT_EQ(store.GetVers(1), second);
    EXPECT_EQ(store.GetVers(2)->Name, "C");
    EXPECT_EQ(first->Store, &store);

    tVersszak *v2 = first->AddVersszak(std::make_unique<tVersszak>());
    tVersszak *v1 = first->AddVersszak(std::make_unique<tVersszak>(), 0);
    EXPECT_EQ(first->GetVersszak(0), v1);
    EXPECT_EQ(first->GetVersszak(1), v2);
    // Adding sets the owner back-pointers: Store on each song, Song on each verse.
    EXPECT_EQ(v1->Song, first);
}

TEST(TxTar, FindVerseByIdFindsTheFirstAndFollowsChanges)
{
    tKotet store;
    tVers *song = store.AddVers(std::make_unique<tVers>("A"));
    tVersszak *a = song->AddVersszak(std::make_unique<tVersszak>());
    tVersszak *b = song->AddVersszak(std::make_unique<tVersszak>());
    a->SetId(5);
    b->SetId(5);
    // With duplicate ids the lookup returns the first verse in order, and it reflects SetId
    // changes and verses of songs added later.
    EXPECT_EQ(store.FindVerseById(5), a);
    EXPECT_EQ(store.FindVerseById(6), nullptr);
    a->SetId(6);
    EXPECT_EQ(store.FindVerseById(5), b);
    EXPECT_EQ(store.FindVerseById(6), a);
    tVersszak *c = store.AddVers(std::make_unique<tVers>("B"))->AddVersszak(std::make_unique<tVersszak>());
    c->SetId(9);
    EXPECT_EQ(store.FindVerseById(9), c);
}
