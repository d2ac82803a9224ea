/*
 * Checks that tGlobals writes its machine-wide settings, hot keys and profiles to the registry
 * file and reads them back, across separate runs that each build a fresh tGlobals against the same
 * file. For the fixture's lifetime, LUMORA_CONFIG_DIR puts the default registry file in the test's
 * temp folder. Start plays a program start: the three stores of MakeStores are installed before
 * the file is read, because profile slots name verses in those stores. Other tests write registry
 * text directly, to check how an old layout is converted, how bad values are read, how store marks
 * are matched, and which saves may write, including saves killed midway or failing at the rename.
 */
#include "core/uGlobals.h"

#include "core/uRemoteCmds.h"
#include "platform/uRegistry.h"
#include "store/uTxTar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <random>

namespace {

// Root key of the settings; profiles sit under Profil<n> and hot keys under Keys.
const std::string kTop = "Software\\Lumora";

// A store with one song of two verses whose ids are firstId and firstId + 1, so stores made with
// 0x100, 0x200 and 0x300 never share an id.
std::unique_ptr<tKotet> MakeStore(const std::string &name, const std::string &file, uint32_t firstId)
{
    auto store = std::make_unique<tKotet>();
    store->Name = name;
    store->ShortName = name;
    store->FileName = file;
    auto song = std::make_unique<tVers>("Ének " + name);
    for (int i = 0; i < 2; ++i) {
        auto verse = std::make_unique<tVersszak>();
        verse->Name = std::to_string(i + 1) + ".";
        verse->SetId(firstId + uint32_t(i));
        song->AddVersszak(std::move(verse));
    }
    store->AddVers(std::move(song));
    return store;
}

// The same three stores in every run, as the program loads them again at each start.
std::shared_ptr<tKotetList> MakeStores()
{
    auto stores = std::make_shared<tKotetList>();
    stores->push_back(MakeStore("Alfa", "/songs/alfa.lmr", 0x100));
    stores->push_back(MakeStore("Béta", "/songs/beta.lmr", 0x200));
    stores->push_back(MakeStore("Gamma", "/other/gamma.lmr", 0x300));
    return stores;
}

// Every machine-wide setting away from its default.
void ChangeEverySetting(tGlobals &g)
{
    g.SetCommPort(3);
    g.SetCommDown(false);
    for (int n = 1; n <= 8; ++n)
        g.SetCommBtn(n, 20 + n);
    g.SetCommSign(1, 7);
    g.SetCommSign(2, 3);
    g.SetCommRep(4);
    g.SetCommRep1(9);
    g.SetCommType(3);
    g.SetDualOnControl(true);
    g.SetNetDir("/srv/közös/");
    g.SetEndProg(int32_t(CmdShutdownPc));
    g.SetEndAsk(2);
    for (int n = 1; n <= 6; ++n) {
        g.SetIPnum(n, "192.168.1." + std::to_string(n));
        g.SetIPport(n, 2000 + n);
    }
    g.SetRecIPport(3000);
    g.SetNetOnIP(false);
    g.SetHasNet(true);
    g.SetScrCtrl(-2); // stored as is; no monitor source here
    g.SetScrProj(-3);
    g.SetScrFoto(-4);
    g.SetScrRot(5);
    g.SetHideCursor(false);
    g.SetSyncPoint(true);
    g.SetBorder(tRect{1, 2, 3, 4});
    g.SetUseBorderRect(true);
    g.SetHKey(-150);
    g.SetSerialPort(2);
    g.SetSerialBaud(6);
    // Script lines are stored as written, backslash sequences included.
    g.SerialOn().Add("PWR ON\\r");
    g.SerialOn().Add("\\w10");
    g.SerialOff().Add("PWR OFF");
    g.SerialBlank().Add("BLANK");
    g.SerialProj().Add("SHOW");
    g.SetSerialAskOn(true);
    g.SetSerialAskOff(true);
    g.SetSerialOffProj(false);
    g.SetSerialOnProj(false);
    g.SetSerialNetAsk(true);
    g.SetSerialNetAskOn(true);
    g.SetSerialFlowControl(false);
    g.SetScholaMode(true);
    g.SetKorusMode(true);
    g.SetUseAkkord(true);
    g.SetTavAkkord(true);
    g.SetUseKotta(false);
    g.SetTavKotta(true);
    g.SetShowKotta(true);
    g.SetFotoFormUsage(3);
    g.SetLargeBtns(true);
    g.SetSaveCnt(11);
    g.SetKottaCnt(0x01020304);
    g.SetShutdownCmd("/sbin/poweroff");
    g.SetMqttId(77);
    // The MQTT user, password and channel are held in scrambled form; TwoRunsKeepEverything
    // unscrambles the password after a reload.
    g.SetMqttU(tGlobals::ScrambleStr("user"));
    g.SetMqttP(tGlobals::ScrambleStr("titok"));
    g.SetMqttC(tGlobals::ScrambleStr("csatorna"));
    g.SetWebService("https://127.0.0.1:8443");
    g.SetBreviarService("https://127.0.0.1:9443");
    g.SetNetMaxFrameMB(16);
    g.SetMqttHost("127.0.0.1");
    g.SetMqttPort(18830);
    g.SetMqttTls(true);
    g.SetMqttCaFile("/etc/lumora/ca.pem");
    g.SetMqttRecvU("vetito");
    g.SetMqttRecvP(tGlobals::ScrambleStr("fogad"));
    g.SetMqttAdminU("admin");
    g.SetMqttAdminP(tGlobals::ScrambleStr("kezel"));
    g.SetMqttMaxPacketMB(8);
    g.Windows() = tWindowPlaces{{1, 2, 3, 4}, 2, {5, 6, 7, 8}, 2, {9, 10, 11, 12}, 2, {13, 14, 15, 16}, 2,
                                {17, 18, 19, 20}, true};
}

// Every profile field away from its default; the items are made from stores and files of the run.
tProfil FullProfile(const std::string &name, const tKotetList &stores, const std::string &picture, int shift)
{
    // shift changes the background colour, the font size and the last symbol, so that the three
    // profiles differ from each other.
    tProfil p;
    p.Name = name;
    p.Psw = MakePasswordCheck("pw" + name, 10);
    p.Flags = ProfilRight::OwnSettings | ProfilRight::Password;
    p.AutoResize = p.FxxGrp = p.LstSearch = p.IndentedLst = p.ShowBlankPic = p.UseDblDia = false;
    p.AutoSndFwd = p.UseSongLst = false;
    p.HideOnScrollLock = p.NoQuerySave = p.NoTxtTitle = p.AutoLoadDia = p.UseSound = p.HCenter = true;
    p.VCenter = p.HideFxx = p.UseTxHiba = p.UseTxHibaMsg = p.StrikeProjektSignal = p.AlwaysDiaTabs = true;
    p.UseTransitions = p.InverzKotta = p.HideTitle = p.HideMain = p.AutoSave = true;
    p.DefCharAttribs = 0x0B;
    p.BkColor = 0x112233 + shift;
    p.TxtColor = 0x445566;
    p.HiColor = 0x778899;
    p.BlankColor = 0x0A0B0C;
    p.FontName = "DejaVu Sans";
    p.ListName = "Liberation Sans";
    p.FontSize = 55 + shift;
    p.TitleSize = 9;
    p.ListSize = 14;
    p.LeftIndent = 6;
    p.BlankPicFile = "/kepek/háttér.png";
    p.HintStart = 7;
    p.HintStop = 70;
    p.DiaLstSplit = 44;
    p.Spacing100 = 150;
    p.DiaDir = "/dia1/";
    p.DiaDir2 = "/dia2/";
    // One slot of each kind: a picture, a text file named by the same path, a literal text, and
    // the second verse of the second store's song.
    p.Fxx[0] = MakeFxxItem(new tKep(picture));
    p.Fxx[1] = MakeFxxItem(new tText(picture));
    auto *text = new tLiteral;
    text->Name = "Közlemény";
    text->Lines = {"első \\bsor\\B", "", "harmadik"};
    p.Fxx[2] = MakeFxxItem(text);
    p.Fxx[3] = MakeFxxItem(stores[1]->GetVers(0)->GetVersszak(1));
    // FxxIsKotet is set for slot 3, which holds a verse, and for slot 11.
    p.FxxIsKotet[3] = true;
    p.FxxIsKotet[11] = true;
    p.LmrFlags = {LmrFlag::Favorite | LmrFlag::Shown, 0, LmrFlag::Default};
    p.Symbol = {1, 2, 3, 4, 5, 6, 7, 8, 9 + shift};
    p.LstLimit1 = 10;
    p.LstLimit2 = 90;
    p.UseLstLimit = 1;
    p.NDiaLists = 3;
    p.DiaListFile = {"", "b.dia", "c.dia"}; // tab 1's file is not stored
    p.MaxTransTime = 1500;
    p.BgMode = 4;
    for (int n = 0; n < LastFiles; ++n)
        p.LastFile[size_t(n)] = "/dia/" + std::to_string(n) + ".dia";
    p.KottaPerc = 80;
    p.AkkordPerc = 120;
    p.BackTransPerc = 30;
    p.BlankTransPerc = 40;
    p.StretchMode = 9;
    return p;
}

// Function-key items compare by what they name, the rest of the profile field by field.
void ExpectSameProfile(tProfil a, tProfil b)
{
    // Slot pointers differ between runs, so each slot is compared by type, by name and, for
    // literals, by lines, and is then emptied, leaving the final EXPECT_EQ to compare only the
    // other fields.
    for (int n = 0; n < FxxSlots; ++n) {
        const tTxBase *x = a.Fxx[size_t(n)].get(), *y = b.Fxx[size_t(n)].get();
        ASSERT_EQ(x == nullptr, y == nullptr) << "slot " << n + 1;
        if (!x)
            continue;
        EXPECT_EQ(typeid(*x), typeid(*y)) << "slot " << n + 1;
        EXPECT_EQ(x->Name, y->Name) << "slot " << n + 1;
        if (auto *lx = dynamic_cast<const tLiteralBase *>(x)) {
            EXPECT_EQ(lx->Lines, dynamic_cast<const tLiteralBase *>(y)->Lines);
        }
        a.Fxx[size_t(n)].reset();
        b.Fxx[size_t(n)].reset();
    }
    EXPECT_EQ(a, b);
}

class GlobalsRegistry : public ::testing::Test {
protected:
    GlobalsRegistry()
    {
        // Set before any tGlobals exists, so tRegistry::DefaultFile points into this test's
        // folder; the destructor unsets it again.
        qputenv("LUMORA_CONFIG_DIR", QByteArray::fromStdString(dir.path("config")));
        // A picture file that exists, for the picture and text slots to name.
        picture = dir.write("kep.png", "png");
    }
    ~GlobalsRegistry() override { qunsetenv("LUMORA_CONFIG_DIR"); }

    // A run of the program: a settings object with the stores loaded and the registry read.
    std::unique_ptr<tGlobals> Start(std::vector<std::string> fonts = {})
    {
        // fonts lists the installed fonts; when the list is empty, no font name is replaced.
        auto g = std::make_unique<tGlobals>(std::move(fonts));
        // The stores must be in place before the load, because verse slots are looked up in them.
        g->SetKotetList(MakeStores());
        g->SetRegistryFile(tRegistry::DefaultFile());
        EXPECT_TRUE(g->LoadFromRegistry()) << g->LastRegistryError();
        return g;
    }
    tRegistry ReadFile() const
    {
        tRegistry reg(tRegistry::DefaultFile());
        reg.Load();
        return reg;
    }
    void WriteFile(const std::string &text) const
    {
        tRegistry reg(tRegistry::DefaultFile());
        reg.FromText(text);
        ASSERT_TRUE(reg.Save());
    }

    TempDir dir;
    std::string picture;
};

} // namespace

TEST_F(GlobalsRegistry, TwoRunsKeepEverything)
{
    tGlobalVars vars;
    tWindowPlaces windows;
    tHotKeyTable keys;
    std::vector<tProfil> profiles;
    std::unique_ptr<tGlobals> first; // kept alive: its profiles point into its stores
    {
        auto &g = first = Start();
        ChangeEverySetting(*g);
        g->SetProfilCount(3);
        for (int k = 0; k < 3; ++k)
            g->SetProfil(k, FullProfile("P" + std::to_string(k), *g->KotetList(), picture, k));
        g->SetStartProfilIndex(2);
        g->HotKeys().SetHotKey(7, 4, KeyMod::Either, KeyMod::Down, KeyMod::Up, VK::F1 + 6);
        g->HotKeys().SetHotKey(1, 1, 0, 0, 0, 0);
        g->SetProfilIndex(1);
        g->SetFontSize(99); // a change of the current profile is saved too
        ASSERT_TRUE(g->SaveToRegistry()) << g->LastRegistryError();
        vars = g->Vars();
        windows = g->Windows();
        keys = g->HotKeys();
        for (int k = 0; k < 3; ++k)
            profiles.push_back(g->GetProfil(k));
    }
    // Read before the second run, this shows that the save took the change made to the current
    // profile.
    EXPECT_EQ(profiles[1].FontSize, 99);
    auto g = Start();
    EXPECT_EQ(g->Vars(), vars);
    EXPECT_EQ(g->Windows(), windows);
    EXPECT_EQ(g->HotKeys(), keys);
    EXPECT_EQ(g->StartProfilIndex(), 2);
    ASSERT_EQ(g->ProfilCount(), 3);
    // Only profile 0 carries the general bit after a load, and the general profile never a password.
    profiles[0].Flags = (profiles[0].Flags | ProfilRight::General) & ~ProfilRight::Password;
    for (int k = 0; k < 3; ++k)
        ExpectSameProfile(g->GetProfil(k), profiles[size_t(k)]);
    // Pointer equality: the slot is resolved against this run's stores rather than copied from the
    // saved run.
    EXPECT_EQ(g->GetProfil(1).Fxx[3].get(), (*g->KotetList())[1]->GetVers(0)->GetVersszak(1))
        << "a verse slot points at the verse of this run";
    EXPECT_EQ(tGlobals::UnscrambleStr(g->GetMqttP()), "titok");
    EXPECT_TRUE(PasswordMatches(g->GetProfil(2).Psw, "pwP2"));
}

TEST_F(GlobalsRegistry, EmptyRegistryKeepsEveryDefault)
{
    auto g = Start();
    tGlobals fresh;
    EXPECT_EQ(g->Vars(), fresh.Vars());
    EXPECT_EQ(g->HotKeys(), fresh.HotKeys());
    EXPECT_EQ(g->ProfilCount(), 1);
    EXPECT_EQ(g->StartProfilIndex(), -1);
    ASSERT_TRUE(g->SaveToRegistry());
    const tRegistry reg = ReadFile();
    // No start profile is -1 in memory and is stored as 99999; the last line shows it reads back
    // as -1.
    EXPECT_EQ(reg.ReadInt(kTop, "StartProfilIndex"), 99999);
    EXPECT_EQ(reg.ReadString(kTop, "CommBtn2"), "NEXT");
    EXPECT_EQ(reg.ReadString(kTop + "\\Profil0", "Name"), "(általános)");
    EXPECT_TRUE(reg.KeyExists(kTop + "\\Profil0\\F12"));
    EXPECT_TRUE(reg.KeyExists(kTop + "\\Profil0\\FavoriteLMRs"));
    EXPECT_EQ(reg.ReadInt(kTop + "\\Keys", "19K1"), VK::Right);
    EXPECT_EQ(Start()->StartProfilIndex(), -1);
}

TEST_F(GlobalsRegistry, FewerProfilesAndScriptLinesLeaveNothingBehind)
{
    {
        auto g = Start();
        // Four profiles and three script lines are saved, then two profiles and one line; the
        // second save must delete Profil2, Profil3 and SerialOn1 rather than leave them behind.
        g->SetProfilCount(4);
        for (int i = 0; i < 3; ++i)
            g->SerialOn().Add("line " + std::to_string(i));
        ASSERT_TRUE(g->SaveToRegistry());
        g->SetProfilCount(2);
        g->SerialOn().Clear();
        g->SerialOn().Add("only");
        ASSERT_TRUE(g->SaveToRegistry());
    }
    const tRegistry reg = ReadFile();
    EXPECT_TRUE(reg.KeyExists(kTop + "\\Profil1"));
    EXPECT_FALSE(reg.KeyExists(kTop + "\\Profil2"));
    EXPECT_FALSE(reg.KeyExists(kTop + "\\Profil3"));
    EXPECT_EQ(reg.ReadString(kTop, "SerialOn0"), "only");
    EXPECT_FALSE(reg.ValueExists(kTop, "SerialOn1"));
    EXPECT_EQ(Start()->Vars().SerialOn.GetCount(), 1);
}

TEST_F(GlobalsRegistry, OldLayoutIsConverted)
{
    // Profile values sit directly under the root key, with F1 and HiddenLMRs beside them: the
    // layout used before profiles had keys of their own.
    WriteFile("[Software\\Lumora]\n"
              "\"ProfilCount\"=dword:00000001\n"
              "\"BkColor\"=dword:000000ff\n"
              "\"FontSize\"=dword:00000030\n"
              "\"HiColor\"=dword:00001234\n"
              "\"ListName\"=\"Old Font\"\n"
              "[Software\\Lumora\\F1]\n"
              "\"caption\"=\"Régi\"\n"
              "\"lines\"=dword:00000001\n"
              "\"line0\"=\"szöveg\"\n"
              "[Software\\Lumora\\HiddenLMRs]\n"
              "\"1\"=\"beta.lmr\"\n");
    {
        auto g = Start();
        const tProfil p = g->GetProfil(0);
        EXPECT_EQ(p.BkColor, 0xFF);
        EXPECT_EQ(p.FontSize, 0x30);
        EXPECT_EQ(p.HiColor, 0x1234);
        EXPECT_EQ(p.ListName, "Old Font") << "no font list given, so no font is replaced";
        ASSERT_NE(p.Fxx[0], nullptr);
        EXPECT_EQ(p.Fxx[0]->Name, "Régi");
        // The second store, whose file is beta.lmr, gets a different mark from the two others.
        EXPECT_EQ(p.LmrFlags, (std::vector<int32_t>{3, 2, 3}));
        EXPECT_EQ(p.Flags & ProfilRight::General, ProfilRight::General);
        // Saving converts the file: the listed old values leave the root, and F1 and the store
        // marks are written in the new layout, as the reload below shows.
        ASSERT_TRUE(g->SaveToRegistry());
    }
    const tRegistry reg = ReadFile();
    for (const char *gone : {"BkColor", "FontSize"})
        EXPECT_FALSE(reg.ValueExists(kTop, gone)) << gone;
    EXPECT_TRUE(reg.ValueExists(kTop, "HiColor")) << "values the old layout list does not name stay";
    EXPECT_TRUE(reg.ValueExists(kTop, "ListName"));
    EXPECT_FALSE(reg.KeyExists(kTop + "\\F1"));
    EXPECT_FALSE(reg.KeyExists(kTop + "\\HiddenLMRs"));
    auto g = Start();
    EXPECT_EQ(g->GetProfil(0).BkColor, 0xFF);
    EXPECT_EQ(g->GetProfil(0).Fxx[0]->Name, "Régi");
    EXPECT_EQ(g->GetProfil(0).LmrFlags, (std::vector<int32_t>{3, 2, 3}));
}

TEST_F(GlobalsRegistry, StoreMarksMatchPathOrFileName)
{
    // Entries name stores by file name or by full path and are numbered from 1; entry 5 comes
    // after the missing 4.
    WriteFile("[Software\\Lumora\\Profil0\\HiddenLMRs]\n\"1\"=\"same.lmr\"\n\"2\"=\"/b/other.lmr\"\n"
              "\"3\"=\"missing.lmr\"\n\"5\"=\"gamma.lmr\"\n"
              "[Software\\Lumora\\Profil0\\FavoriteLMRs]\n\"1\"=\"other.lmr\"\n");
    auto g = std::make_unique<tGlobals>();
    auto stores = std::make_shared<tKotetList>();
    stores->push_back(MakeStore("A", "/a/same.lmr", 1));
    stores->push_back(MakeStore("B", "/b/same.lmr", 10));
    stores->push_back(MakeStore("C", "/b/other.lmr", 20));
    stores->push_back(MakeStore("D", "/c/gamma.lmr", 30));
    g->SetKotetList(stores);
    g->SetRegistryFile(tRegistry::DefaultFile());
    ASSERT_TRUE(g->LoadFromRegistry());
    // A is hidden as the first of the two same.lmr stores and C by its full path; C is also a
    // favourite by file name; D keeps the default because gamma.lmr comes after the gap.
    EXPECT_EQ(g->GetProfil(0).LmrFlags, (std::vector<int32_t>{2, 3, 6, 3}))
        << "only the first same-named store is hidden; numbering stops at the first gap";
}

TEST_F(GlobalsRegistry, HostileFileLoadsSafely)
{
    std::string text = "[Software\\Lumora]\n"
                       "\"ProfilCount\"=dword:7fffffff\n"
                       "\"StartProfilIndex\"=dword:00000500\n"
                       "\"HideCursor\"=\"no\"\n"
                       "\"CommPort\"=\"3\"\n"
                       "\"NetDir\"=dword:00000001\n"
                       "\"EndProg\"=dword:00000007\n"
                       "\"CommBtn1\"=\"XXXX\"\n"
                       "\"MainLeft\"=dword:00000005\n"
                       "\"MainTop\"=\"x\"\n"
                       "[Software\\Lumora\\Profil0]\n"
                       "\"NDiaLists\"=dword:00000000\n"
                       "\"MaxTransTime\"=dword:00000005\n"
                       "\"FontSize\"=\"big\"\n"
                       "\"Flags\"=dword:ffffffff\n"
                       "[Software\\Lumora\\Profil0\\F1]\n"
                       "\"caption\"=\"sok\"\n"
                       "\"lines\"=dword:7fffffff\n";
    // The line count claims 0x7fffffff and 10005 lines follow; the load keeps 10000.
    for (int i = 0; i < 10005; ++i)
        text += "\"line" + std::to_string(i) + "\"=\"x\"\n";
    // A picture that does not exist, an id no store holds, a second profile with counts far out of
    // range, and a key given as text.
    text += "[Software\\Lumora\\Profil0\\F2]\n\"kep\"=\"/no/such/file.png\"\n"
            "[Software\\Lumora\\Profil0\\F3]\n\"id\"=\"DEADBEEF\"\n"
            "[Software\\Lumora\\Profil1]\n\"NDiaLists\"=dword:7fffffff\n\"MaxTransTime\"=dword:ffffffff\n"
            "[Software\\Lumora\\Keys]\n\"2K1\"=\"40\"\n\"2S1\"=dword:0\n\"2C1\"=dword:0\n\"2A1\"=dword:0\n";
    WriteFile(text);
    auto g = Start();
    const tGlobals fresh;
    // 0x7fffffff profiles are cut to 1000, and a start index of 0x500, beyond them, reads as no
    // start profile.
    EXPECT_EQ(g->ProfilCount(), 1000);
    EXPECT_EQ(g->StartProfilIndex(), -1);
    // Values of the wrong type are not taken: HideCursor keeps its default, while CommPort, NetDir
    // and MainTop read as zero or empty, and EndProg 7 reads as 0.
    EXPECT_EQ(g->GetHideCursor(), fresh.GetHideCursor());
    EXPECT_EQ(g->GetCommPort(), 0);
    EXPECT_EQ(g->GetNetDir(), "");
    EXPECT_EQ(g->GetEndProg(), 0);
    // The unknown storage code XXXX leaves button 1 at code 1.
    EXPECT_EQ(g->GetCommBtn(1), 1);
    EXPECT_EQ(g->Windows().MainRect, (tRect{5, 0, 0, 0}));
    const tProfil p0 = g->GetProfil(0);
    // NDiaLists 0 becomes 1 and MaxTransTime 5 becomes 100; profile 1 below shows the upper ends,
    // 99 and 2000.
    EXPECT_EQ(p0.NDiaLists, 1);
    EXPECT_EQ(p0.MaxTransTime, 100u);
    EXPECT_EQ(p0.FontSize, 70);
    EXPECT_EQ(p0.Flags, 0xFFFFFFFFu & ~ProfilRight::Password) << "the general profile is never protected";
    ASSERT_NE(p0.Fxx[0], nullptr);
    EXPECT_EQ(dynamic_cast<const tLiteral &>(*p0.Fxx[0]).Lines.size(), 10000u);
    EXPECT_EQ(p0.Fxx[1], nullptr) << "a picture that no longer exists leaves the slot empty";
    EXPECT_EQ(p0.Fxx[2], nullptr) << "a verse that cannot be found leaves the slot empty";
    const tProfil p1 = g->GetProfil(1);
    EXPECT_EQ(p1.NDiaLists, 99);
    EXPECT_EQ(p1.MaxTransTime, 2000u);
    EXPECT_EQ(p1.Flags & ProfilRight::General, 0u);
    EXPECT_EQ(g->HotKeys().GetHotKey(2, 1).Key, VK::Down);
}

TEST_F(GlobalsRegistry, InstalledFontsOnly)
{
    WriteFile("[Software\\Lumora\\Profil0]\n\"FontName\"=\"Gone Font\"\n\"ListName\"=\"DejaVu Sans\"\n");
    auto g = Start({"DejaVu Sans", "Liberation Sans"});
    EXPECT_EQ(g->GetProfil(0).FontName, "Liberation Sans");
    EXPECT_EQ(g->GetProfil(0).ListName, "DejaVu Sans");
}

// How the copy was started decides, not the role it plays for the run: a copy started as a projector PC writes
// nothing even when the settings dialog made it another role, and any other copy writes even as a projector PC.
TEST_F(GlobalsRegistry, OnlyACopyStartedAsProjectorPcNeverWrites)
{
    struct Case {
        const char *name;
        int32_t started, playing;
        bool written;
    };
    const Case cases[] = {
        {"started and playing a projector PC", PcRole::Projector, PcRole::Projector, false},
        {"started as a projector PC, made stand-alone for the run", PcRole::Projector, PcRole::StandAlone, false},
        {"started stand-alone, made a projector PC for the run", PcRole::StandAlone, PcRole::Projector, true},
        {"started as a controller", PcRole::Controller, PcRole::Controller, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no settings file, so whether the file exists afterwards shows
        // whether that case wrote.
        QFile::remove(QString::fromStdString(tRegistry::DefaultFile()));
        auto g = Start();
        g->StartAs(c.started);
        g->SetRole(c.playing);
        // A changed value that a written file must carry, checked by a fresh start.
        g->SetRecIPport(4711);
        EXPECT_TRUE(g->SaveToRegistry());
        EXPECT_EQ(TempDir::exists(tRegistry::DefaultFile()), c.written);
        if (c.written) {
            EXPECT_EQ(Start()->Vars().RecIPport, 4711);
        }
    }
}

// Settings saves killed at random moments, as a power cut or a kill would end them: afterwards the settings file is
// whole (the old or the new settings) and at most one temporary file lies beside it, the one the next save writes
// anew. The saves run in this test binary started again, which saves until it is killed.
TEST_F(GlobalsRegistry, KillsAtRandomMomentsLeaveAWholeFileAndOneTemporaryFileAtMost)
{
    const char *const kForever = "LUMORA_SAVE_FOREVER";
    // The child copy of this binary reads and writes the folder named in the variable and saves in
    // an endless loop until the parent kills it.
    if (qEnvironmentVariableIsSet(kForever)) {
        qputenv("LUMORA_CONFIG_DIR", qgetenv(kForever));
        auto g = Start();
        g->SetProfilIndex(0);
        // The parent's waitForReadyRead waits for this line, so the kill falls during saves rather
        // than during start-up.
        std::puts("saving");
        std::fflush(stdout);
        for (int i = 0;; ++i) {
            // Only the current profile's font size changes, between 10 and 59, so every file the
            // child saves has the same machine-wide values.
            g->SetFontSize(10 + i % 50);
            g->SaveToRegistry();
        }
    }
    {
        // The parent first writes a file with every setting changed, then reads back the values
        // that the child's saves must keep.
        auto g = Start();
        ChangeEverySetting(*g);
        ASSERT_TRUE(g->SaveToRegistry());
    }
    const tGlobalVars expected = Start()->Vars();
    const QString folder = QString::fromStdString(dir.path("config"));
    // A fixed seed gives the same kill moments in every run.
    std::mt19937 random(46);
    for (int kill = 0; kill < 30; ++kill) {
        QProcess saver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kForever, folder);
        saver.setProcessEnvironment(env);
        saver.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=GlobalsRegistry.KillsAtRandomMomentsLeaveAWholeFileAndOneTemporaryFileAtMost"});
        ASSERT_TRUE(saver.waitForReadyRead(30000)) << "the saver did not start";
        // The kill comes up to 30 ms after the child has started saving.
        QThread::usleep(std::uniform_int_distribution<unsigned>(0, 30000)(random));
        ::kill(pid_t(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished(10000));

        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Either the settings file alone, or the file together with the temporary registry.reg.$$$
        // left by an interrupted save.
        EXPECT_TRUE(left == QStringList{"registry.reg"} || left == (QStringList{"registry.reg", "registry.reg.$$$"}))
            << "kill " << kill << ": " << left.join(' ').toStdString();
        auto g = Start();
        EXPECT_EQ(g->Vars(), expected) << "kill " << kill << ": the settings file is whole";
        // Every font size the child writes is at least 10.
        EXPECT_GE(g->GetProfil(0).FontSize, 10) << "kill " << kill;
    }
}

TEST_F(GlobalsRegistry, FailedSaveKeepsTheOldProfiles)
{
    auto g = Start();
    g->SetProfilCount(3);
    ASSERT_TRUE(g->SaveToRegistry());
    // The file as it is after saving three profiles.
    const std::string before = TempDir::read(tRegistry::DefaultFile());
    g->SetProfilCount(1);
    tRegistry reg(tRegistry::DefaultFile());
    ASSERT_TRUE(reg.Load());
    // Writes the one-profile state into reg in memory only; the file on disk still holds three
    // profiles.
    g->SaveToRegistry(reg);
    EXPECT_FALSE(reg.KeyExists(kTop + "\\Profil1"));
    // The save's rename step is made to fail, so the new text never replaces the old file.
    reg.InjectSaveFailure(tRegSaveStep::Rename);
    EXPECT_FALSE(reg.Save());
    EXPECT_EQ(TempDir::read(tRegistry::DefaultFile()), before);
    EXPECT_EQ(Start()->ProfilCount(), 3);
}

TEST_F(GlobalsRegistry, UnreadableFileIsNotOverwritten)
{
    const std::string file = tRegistry::DefaultFile();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file))); // a folder where the file should be
    tGlobals g;
    g.SetRegistryFile(file);
    EXPECT_FALSE(g.LoadFromRegistry());
    // After a failed load, the save refuses to write, and the folder stays where the file should
    // be.
    EXPECT_FALSE(g.SaveToRegistry());
    EXPECT_FALSE(g.LastRegistryError().empty());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(file)).isDir());
}

TEST(GlobalsScramble, LettersOnlyAndReversible)
{
    // The inputs cover empty text, non-ASCII text, punctuation and a backslash, and the bytes 0
    // and 255.
    for (const std::string &text : std::vector<std::string>{"", "a", "jelszó 123 !\"\\", std::string("\0\xff", 2)}) {
        const std::string s = tGlobals::ScrambleStr(text);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](char c) { return std::isalpha(uint8_t(c)); })) << s;
        EXPECT_EQ(tGlobals::UnscrambleStr(s), text);
        if (!text.empty()) {
            // The scrambled form never contains the plain text.
            EXPECT_EQ(s.find(text), std::string::npos);
        }
    }
    // Neither abc nor a1 is the output of a scramble, and both unscramble to an empty string.
    EXPECT_EQ(tGlobals::UnscrambleStr("abc"), "");
    EXPECT_EQ(tGlobals::UnscrambleStr("a1"), "");
}
