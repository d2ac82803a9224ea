/*
 * Tests the profile records and the password checks stored with them. Pbkdf2Sha256 is compared
 * with fixed outputs, and PasswordMatches is tried on salted check strings, on legacy eight-digit
 * checksums and on malformed strings. tProfil defaults and the small conversion helpers are
 * checked directly. The ProfilTest fixture drives a tGlobals whose setters clamp values and keep
 * the current profile in step with the stored list, counting MainMenu notifications so a test can
 * see when a change was announced. Function-key items are shared pointers, so copies of a profile
 * hold the same items.
 */
#include "core/uProfil.h"

#include "core/uGlobals.h"
#include "store/uTxTarLib.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Hex text lets byte results be compared with printable expected strings.
std::string Hex(const std::string &bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex().toStdString();
}

// One store named name holding one song with verses "1." and "2.".
std::unique_ptr<tKotet> MakeStore(const std::string &name, const std::string &file, uint32_t firstId)
{
    auto store = std::make_unique<tKotet>();
    store->Name = name;
    store->ShortName = name;
    store->FileName = file;
    auto song = std::make_unique<tVers>("Ének");
    for (int i = 0; i < 2; ++i) {
        auto verse = std::make_unique<tVersszak>();
        verse->Name = std::to_string(i + 1) + ".";
        verse->Lines = {"sor"};
        // The two verses get ids firstId and firstId + 1; callers space firstId so that stores do
        // not share ids.
        verse->SetId(firstId + uint32_t(i));
        song->AddVersszak(std::move(verse));
    }
    store->AddVers(std::move(song));
    return store;
}

class ProfilTest : public ::testing::Test {
protected:
    ProfilTest()
    {
        // Each notification bumps changes, so a test compares the count before and after a call to
        // see whether it announced a change.
        g.RegisterReceiver(tSettingsReceiver::MainMenu, [this] { ++changes; });
    }
    tGlobals g;
    int changes = 0;
};

} // namespace

TEST(Profil, Pbkdf2KnownAnswers)
{
    // RFC 7914 section 11 and the widely published PBKDF2-HMAC-SHA256 vectors.
    EXPECT_EQ(Hex(Pbkdf2Sha256("password", "salt", 1, 32)),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(Hex(Pbkdf2Sha256("password", "salt", 2, 32)),
              "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
    EXPECT_EQ(Hex(Pbkdf2Sha256("password", "salt", 4096, 32)),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // A 64-byte result spans two 32-byte SHA-256 output blocks, which exercises the block counter.
    EXPECT_EQ(Hex(Pbkdf2Sha256("passwd", "salt", 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

TEST(Profil, PasswordChecks)
{
    const std::string check = MakePasswordCheck("Jelszó!", 1000);
    // The check value must not carry the password text.
    EXPECT_EQ(check.find("Jelszó"), std::string::npos);
    EXPECT_TRUE(PasswordMatches(check, "Jelszó!"));
    EXPECT_FALSE(PasswordMatches(check, "jelszó!"));
    EXPECT_FALSE(PasswordMatches(check, ""));
    EXPECT_NE(MakePasswordCheck("Jelszó!", 1000), check) << "a random salt per check value";
    // An empty check accepts only an empty password.
    EXPECT_TRUE(PasswordMatches("", ""));
    EXPECT_FALSE(PasswordMatches("", "x"));
    // A legacy check is VerseChecksum of the password as eight uppercase hex digits, and it is
    // still accepted.
    const std::string legacy = QString::asprintf("%08X", VerseChecksum("régi")).toStdString();
    EXPECT_TRUE(PasswordMatches(legacy, "régi"));
    EXPECT_FALSE(PasswordMatches(legacy, "uj"));
    // Rejected: a nine-digit legacy value, a zero or too large second field, empty third and
    // fourth fields, and an unknown scheme name.
    for (const char *bad : {"0000ABCDE", "pbkdf2-sha256$0$c2FsdA==$AAAA", "pbkdf2-sha256$99999999999$c2FsdA==$AAAA",
                            "pbkdf2-sha256$10$$", "md5$1$a$b"})
        EXPECT_FALSE(PasswordMatches(bad, "")) << bad;

    std::string typed = "titok";
    const char *bytes = typed.data(); // a short text stays in the string's own buffer
    WipePassword(typed);
    EXPECT_TRUE(typed.empty());
    // Reading the old buffer shows the five bytes were zeroed, not just the length reset.
    EXPECT_EQ(std::string(bytes, 5), std::string(5, '\0'));
}

TEST(Profil, DefaultsAndConversions)
{
    tProfil p;
    p.Name = "Anna";
    p.Flags = ProfilRight::General | ProfilRight::Hardware;
    p.LmrFlags = {1, 7};
    p.Fxx[0] = MakeFxxItem(new tKep("/x.jpg"));
    p.NDiaLists = 5;
    p.DiaListFile = {"a", "b"};
    // SetProfileDefaults keeps Name, the Hardware right and LmrFlags, but drops General, the Fxx
    // items and the list files, and puts NDiaLists back to 1.
    SetProfileDefaults(p, "DejaVu Sans");
    EXPECT_EQ(p.Name, "Anna");
    EXPECT_EQ(p.Flags, ProfilRight::Hardware);
    EXPECT_EQ(p.LmrFlags, (std::vector<int32_t>{1, 7}));
    EXPECT_EQ(p.Fxx[0], nullptr);
    EXPECT_EQ(p.FontName, "DejaVu Sans");
    EXPECT_EQ(p.ListName, "DejaVu Sans");
    EXPECT_EQ(p.Symbol, (tQuickSymbols{198, 230, 338, 339, 8211, 8212, 8222, 8221, 8230}));
    EXPECT_TRUE(p.DiaListFile.empty());
    EXPECT_EQ(p.NDiaLists, 1);
    EXPECT_EQ(p.MaxTransTime, 500u);
    EXPECT_EQ(p.HiColor, 0xFFFF00);

    // The 100 pair are inverses: 150 percent maps to track 5 and back; the 10 pair maps track 19
    // to 200 percent.
    EXPECT_EQ(PercToTrack100(150), 5);
    EXPECT_EQ(TrackToPerc100(5), 150);
    EXPECT_EQ(PercToTrack10(10), 0);
    EXPECT_EQ(PercToTrack10(5), 0) << "truncates toward zero";
    EXPECT_EQ(TrackToPerc10(19), 200);
    // Bits 1 and 3 of 0b1010 switch on the second and fourth styles.
    EXPECT_EQ(CharAttribsToFontStyles(0b1010), (tFontStyles{false, true, false, true}));
    int32_t w = LmrFlag::Default;
    // The bits are independent: clearing shown leaves the song-list bit of the default word and
    // the new favorite bit set.
    w = SetLmrFavorite(ClearLmrShown(w));
    EXPECT_FALSE(IsLmrShown(w));
    EXPECT_TRUE(IsLmrInSongLst(w));
    EXPECT_TRUE(IsLmrFavorite(w));
}

TEST(Profil, FunctionKeyItemsAreShared)
{
    auto store = MakeStore("X", "/s/x.lmr", 10);
    tVersszak *verse = store->GetVers(0)->GetVersszak(0);
    tFxxItem picture = MakeFxxItem(new tKep("/p.jpg"));
    std::weak_ptr<tTxBase> watch = picture;
    tProfil a;
    a.Fxx[2] = picture;
    a.Fxx[3] = MakeFxxItem(verse);
    // Copying a profile copies the pointers, so the picture lives until both profiles drop it.
    tProfil copy = a;
    picture.reset();
    a.Fxx[2].reset();
    EXPECT_FALSE(watch.expired()) << "the copy still holds the item";
    copy.Fxx[2].reset();
    EXPECT_TRUE(watch.expired());
    copy.Fxx[3].reset();
    a.Fxx[3].reset();
    EXPECT_EQ(store->GetVers(0)->GetVersszak(0), verse) << "a verse stays with its song";
}

TEST_F(ProfilTest, DefaultProfileAndSetters)
{
    // A fresh tGlobals starts with the default font at size 70.
    EXPECT_EQ(g.GetFontName(), g.DefaultFont());
    EXPECT_EQ(g.GetFontSize(), 70);
    // MaxTransTime is clamped to 100–2000.
    g.SetMaxTransTime(50);
    EXPECT_EQ(g.GetMaxTransTime(), 100u);
    g.SetMaxTransTime(5000);
    EXPECT_EQ(g.GetMaxTransTime(), 2000u);
    g.SetMaxTransTime(2000);
    // Only the two calls that changed the value notified; 2000 equalled the clamped value already.
    EXPECT_EQ(changes, 2);
    // NDiaLists is clamped to 1–99.
    g.SetNDiaLists(0);
    EXPECT_EQ(g.GetNDiaLists(), 1);
    g.SetNDiaLists(500);
    EXPECT_EQ(g.GetNDiaLists(), 99);
    g.SetNDiaLists(3);
    g.SetDiaListFile(3, "c.dia");
    g.SetDiaListFile(4, "d.dia");
    // With three lists, index 3 is kept and index 4 is ignored.
    EXPECT_EQ(g.GetDiaListFile(3), "c.dia");
    EXPECT_EQ(g.GetDiaListFile(4), "");
    g.SetLastFile(9, "l.dia");
    g.SetLastFile(10, "x.dia");
    // LastFile accepts index 9 but not 10.
    EXPECT_EQ(g.GetLastFile(9), "l.dia");
    EXPECT_EQ(g.GetLastFile(0), "");
    EXPECT_EQ(g.GetFxx(13), nullptr);
    EXPECT_FALSE(g.GetFxxIsKotet(0));
}

TEST_F(ProfilTest, ProfileCount)
{
    // The count never drops below one.
    g.SetProfilCount(0);
    EXPECT_EQ(g.ProfilCount(), 1);
    g.SetProfilCount(3);
    ASSERT_EQ(g.ProfilCount(), 3);
    // New profiles are named after their index and get Flags 2 and the default font.
    EXPECT_EQ(g.Profiles()[1].Name, "Profil 1");
    EXPECT_EQ(g.Profiles()[2].Name, "Profil 2");
    EXPECT_EQ(g.Profiles()[2].Flags, 2u);
    EXPECT_EQ(g.Profiles()[2].FontName, g.DefaultFont());

    g.SetProfilIndex(2);
    g.SetStartProfilIndex(2);
    g.SetFontSize(33);
    g.SetProfilCount(2);
    // Shrinking past the current profile loads profile 0's values, and an out-of-range start index
    // reads as -1.
    EXPECT_EQ(g.ProfilIndex(), 0) << "shrinking below the current profile makes profile 0 current";
    EXPECT_EQ(g.GetFontSize(), 70);
    EXPECT_EQ(g.StartProfilIndex(), -1);
    g.SetStartProfilIndex(5);
    EXPECT_EQ(g.StartProfilIndex(), -1);
}

TEST_F(ProfilTest, SwitchingGivesOneNotification)
{
    g.SetProfilCount(2);
    g.SetProfilIndex(0);
    const int before = changes;
    g.SetProfilIndex(1); // equal to profile 0 but for name and rights
    // Switching between profiles that differ only in name and rights sends nothing.
    EXPECT_EQ(changes, before);
    tProfil p = g.GetProfil(0);
    p.BkColor = 1, p.TxtColor = 2, p.HiColor = 3, p.FontSize = 4, p.TitleSize = 5;
    p.HCenter = true, p.VCenter = true, p.BgMode = 3, p.KottaPerc = 50, p.LastFile[0] = "x.dia";
    g.SetProfil(0, p);
    // Writing profile 0 while profile 1 is current does not notify.
    EXPECT_EQ(changes, before);
    g.SetProfilIndex(0);
    // Switching to the changed profile notifies once for all its new fields.
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(g.Profil(), p);
    EXPECT_EQ(g.ProfilIndex(), 0);
    g.SetFontSize(40);
    EXPECT_EQ(g.GetProfil(0).FontSize, 40) << "the current profile is written back first";
    // An index past the list gives EmptyProfil.
    EXPECT_EQ(g.GetProfil(7), EmptyProfil());
}

TEST_F(ProfilTest, StoreFlagsFollowTheStores)
{
    auto stores = std::make_shared<tKotetList>();
    for (int i = 0; i < 5; ++i)
        stores->push_back(MakeStore("S" + std::to_string(i), "/s/" + std::to_string(i) + ".lmr", 100 * uint32_t(i)));
    g.SetKotetList(stores);
    tProfil p = g.GetProfil(0);
    // Setting the store list sizes the flags to one word per store.
    EXPECT_EQ(p.LmrFlags.size(), 5u);
    p.LmrFlags = {0, 4, 1};
    g.SetProfil(0, p);
    g.SetProfilIndex(0);
    // The profile now holds flags for only three stores; later and negative indices read 3.
    EXPECT_EQ(g.GetLmrFlags(1), 4);
    EXPECT_EQ(g.GetLmrFlags(3), 3) << "new words read as 3";
    EXPECT_EQ(g.GetLmrFlags(5), 3);
    EXPECT_EQ(g.GetLmrFlags(-1), 3);
    EXPECT_FALSE(g.LmrShown(0));
    // Word 0 is not shown, and word 4 carries the favorite bit.
    EXPECT_TRUE(g.LmrFavorite(1));
    g.SetLmrFlags(9, 0);
    g.SetLmrFlags(2, 7);
    // An index within the stores but past the three words is still stored.
    EXPECT_EQ(g.GetLmrFlags(2), 7);
}

TEST_F(ProfilTest, FunctionKeyCaptions)
{
    auto stores = std::make_shared<tKotetList>();
    stores->push_back(MakeStore("X", "/s/x.lmr", 1));
    g.SetKotetList(stores);
    tVersszak *verse = (*stores)[0]->GetVers(0)->GetVersszak(0);
    g.SetFxx(3, MakeFxxItem(verse));
    g.SetFxxIsKotet(3, true);
    // With the store flag set, a verse item is captioned by its store's name; without it, by the
    // verse's full title.
    EXPECT_EQ(g.GetFxxCaption(3), "F3: X");
    g.SetFxxIsKotet(3, false);
    EXPECT_EQ(g.GetFxxCaption(3), "F3: " + verse->FullTitle());
    g.SetFxx(4, MakeFxxItem(new tKep("/p.jpg")));
    g.SetFxxIsKotet(4, true);
    // A picture item or an empty slot with the store flag gets the fixed suffix after an empty
    // name; an empty slot without it gets only the key label.
    EXPECT_EQ(g.GetFxxCaption(4), "F4:  (fő énekrend)");
    g.SetFxxIsKotet(5, true);
    EXPECT_EQ(g.GetFxxCaption(5), "F5:  (fő énekrend)");
    EXPECT_EQ(g.GetFxxCaption(6), "F6: ");
}

// Asking for a profile outside the list gives the empty record, not a profile with the defaults.
TEST_F(ProfilTest, AProfileOutsideTheListIsTheEmptyRecord)
{
    g.SetProfilCount(2);
    for (int n : {-1, 2, 50}) {
        const tProfil p = g.GetProfil(n);
        EXPECT_EQ(p.Name, "") << n;
        EXPECT_EQ(p.FontSize, 0) << n;
        EXPECT_EQ(p.TxtColor, 0) << n;
        EXPECT_FALSE(p.ShowBlankPic) << n;
        EXPECT_FALSE(p.UseSongLst) << n;
        EXPECT_EQ(p.NDiaLists, 0) << n;
        EXPECT_EQ(p.MaxTransTime, 0u) << n;
        EXPECT_EQ(p.KottaPerc, 0) << n;
    }
    EXPECT_EQ(g.GetProfil(1).FontSize, 70) << "a profile in the list keeps its values";
}
