/*
 * Tests the display, list, song-order and store pages of the settings dialog for profile 0. Each
 * setting is changed by clicks, spin values or list choices as an operator would, then OK stores
 * it in globals and in the registry file, and reopening the dialog must give the same profile
 * back. Other tests check several things: stored values the controls cannot show survive, unit
 * conversions and paired check boxes map onto one field, pickers start from the stored value and
 * keep it on cancel, and the font samples and pages actually paint. A picker opened by a click
 * takes its answer from dialogs.steps or ui.ui.fileAnswers, which must be queued before the click.
 */
#include "setup/uSetupFormDisplay.h"

#include "setup/uSetupFormStores.h"
#include "core/uControlBase.h"
#include "store/uLmrFlagsList.h"
#include "tests/setup/SetupPagesFixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

class uSetupFormDisplay : public SetupPagesFixture {
protected:
    static bool Checked(QDialog &d, const char *name) { return Find<QCheckBox>(d, name)->isChecked(); }
    static QString Text(QDialog &d, const char *name) { return Find<QComboBox>(d, name)->currentText(); }
    // A click on the box of column j in row i of the store flags list.
    static void ClickFlag(QDialog &d, int i, int j)
    {
        // The surface gets the click, not the list widget itself.
        auto *flags = Find<tLmrFlagsList>(d, "LmrFlagsList");
        const int h = flags->ItemHeight();
        // Rows are h high, and the point aims at the vertical middle of row i and at x = h + 2hj.
        // For example, with h = 20 the box of column 2 in row 1 is clicked at (100, 30).
        QTest::mouseClick(flags->Surface(), Qt::LeftButton, {}, QPoint(h + 2 * h * j, i * h + h / 2));
    }
};

// Turns any field into text so that one table can compare strings, numbers and flags alike: a bool
// becomes "1" or "0", and a number becomes its decimal form.
template <class T>
std::string Str(const T &v)
{
    if constexpr (std::is_same_v<T, std::string>)
        return v;
    else if constexpr (std::is_same_v<T, bool>)
        return v ? "1" : "0";
    else
        return std::to_string(v);
}

// One setting of a page: how the operator changes it, how the profile holds it and what it holds afterwards.
struct tRow {
    const char *name;
    std::function<void(QDialog &)> edit;
    std::function<std::string(const tProfil &)> field;
    std::string expected;
};

// Reads profile field f as text through Str.
#define FIELD(f) [](const tProfil &p) { return Str(p.f); }

TEST_F(uSetupFormDisplay, EveryProfileSettingOfThePagesRoundTripsThroughOkAndTheRegistry)
{
    const std::string diaDir = dir.path("enekrendek");
    QDir().mkpath(QString::fromStdString(diaDir));
    // Each helper returns an edit step. toggle flips a box, so a toggle row's expected value is
    // the opposite of a fresh profile's default.
    const auto toggle = [](const char *name) { return [name](QDialog &d) { Click(d, name); }; };
    // Queues the colour dialog's answer before the click that opens it, because steps go to
    // dialogs in the order the dialogs open.
    const auto colour = [this](const char *name, QColor chosen) {
        return [this, name, chosen](QDialog &d) {
            dialogs.steps.push_back([chosen](QDialog &colorDlg) {
                static_cast<QColorDialog &>(colorDlg).setCurrentColor(chosen);
                colorDlg.accept();
            });
            Click(d, name);
        };
    };
    const auto spin = [](const char *name, int value) { return [=](QDialog &d) { SetSpin(d, name, value); }; };
    const auto choose = [](const char *name, int index) { return [=](QDialog &d) { Choose(d, name, index); }; };
    const auto font = [](const char *name, const char *family) {
        return [=](QDialog &d) { Choose(d, name, Find<QComboBox>(d, name)->findText(family)); };
    };
    // Colours are stored with red in the lowest byte: QColor(0x12, 0x34, 0x56) becomes 0x563412.
    // List rows pair an index with the stored value; for example, SpacingLst entry 3 stores 130.
    // The hover spin boxes, in milliseconds, store a hundredth of their value: 700 becomes 7.
    const std::vector<tRow> rows{
        {"BkColor", colour("BkColor", QColor(0x12, 0x34, 0x56)), FIELD(BkColor), Str(0x563412)},
        {"TxtColor", colour("TxtColor", QColor(0xFE, 0xDC, 0xBA)), FIELD(TxtColor), Str(0xBADCFE)},
        {"HiColor", colour("HiColor", QColor(0, 0x80, 0)), FIELD(HiColor), Str(0x008000)},
        {"OffColor", colour("OffColor", QColor(0x40, 0, 0)), FIELD(BlankColor), Str(0x000040)},
        {"FontLst", font("FontLst", "DejaVu Serif"), FIELD(FontName), "DejaVu Serif"},
        {"FontSize", spin("FontSize", 90), FIELD(FontSize), "90"},
        {"TitleSize", spin("TitleSize", 20), FIELD(TitleSize), "20"},
        {"ListName", font("ListName", "Liberation Mono"), FIELD(ListName), "Liberation Mono"},
        {"ListSize", spin("ListSize", 14), FIELD(ListSize), "14"},
        {"IndentEd", spin("IndentEd", 7), FIELD(LeftIndent), "7"},
        {"ResizeCk", toggle("ResizeCk"), FIELD(AutoResize), "0"},
        {"BkPicEd",
         [this](QDialog &d) {
             ui.ui.fileAnswers.push_back({"/kepek/hatter.png"});
             Click(d, "BkPicBtn");
         },
         FIELD(BlankPicFile), "/kepek/hatter.png"},
        {"DiaDirEd",
         [this, diaDir](QDialog &d) {
             dialogs.steps.push_back([diaDir](QDialog &dirDlg) {
                 static_cast<QFileDialog &>(dirDlg).setDirectory(QString::fromStdString(diaDir));
                 dirDlg.accept();
             });
             Click(d, "DiaDirBtn");
         },
         FIELD(DiaDir), diaDir},
        {"DiaDir2Ed", [](QDialog &d) { Find<QLineEdit>(d, "DiaDir2Ed")->setText("/masodik"); }, FIELD(DiaDir2),
         "/masodik"},
        {"Hint1Ed", spin("Hint1Ed", 700), FIELD(HintStart), "7"},
        {"Hint2Ed", spin("Hint2Ed", 2500), FIELD(HintStop), "25"},
        {"SpacingLst", choose("SpacingLst", 3), FIELD(Spacing100), "130"},
        {"KottaPercLst", choose("KottaPercLst", 4), FIELD(KottaPerc), "50"},
        {"AkkordPercLst", choose("AkkordPercLst", 19), FIELD(AkkordPerc), "200"},
        {"BackTransPercLst", choose("BackTransPercLst", 3), FIELD(BackTransPerc), "30"},
        {"BlankTransPercLst", choose("BlankTransPercLst", 10), FIELD(BlankTransPerc), "100"},
        {"FxCk", toggle("FxCk"), FIELD(FxxGrp), "0"},
        {"NoQueryCk", toggle("NoQueryCk"), FIELD(NoQuerySave), "1"},
        {"BoldCk", toggle("BoldCk"), FIELD(DefCharAttribs), "1"},
        {"LstSearchCk", toggle("LstSearchCk"), FIELD(LstSearch), "0"},
        {"IndentedLstCk", toggle("IndentedLstCk"), FIELD(IndentedLst), "0"},
        {"NoTxtTitleCk", toggle("NoTxtTitleCk"), FIELD(NoTxtTitle), "1"},
        {"AutoLoadDiaCk", toggle("AutoLoadDiaCk"), FIELD(AutoLoadDia), "1"},
        {"DblDiaCk", toggle("DblDiaCk"), FIELD(UseDblDia), "0"},
        {"SoundCk", toggle("SoundCk"), FIELD(UseSound), "1"},
        {"AutoSndFwdCk", toggle("AutoSndFwdCk"), FIELD(AutoSndFwd), "0"},
        {"HCenterCk", toggle("HCenterCk"), FIELD(HCenter), "1"},
        {"VCenterCk", toggle("VCenterCk"), FIELD(VCenter), "1"},
        {"SongLstCk", toggle("SongLstCk"), FIELD(UseSongLst), "0"},
        {"HideFxxCk", toggle("HideFxxCk"), FIELD(HideFxx), "1"},
        {"UseTxHibaCk", toggle("UseTxHibaCk"), FIELD(UseTxHiba), "1"},
        {"UseTxHibaMsgCk", toggle("UseTxHibaMsgCk"), FIELD(UseTxHibaMsg), "1"},
        {"LstLimCk2", toggle("LstLimCk2"), FIELD(UseLstLimit), "1"},
        {"StrikeProjCk", toggle("StrikeProjCk"), FIELD(StrikeProjektSignal), "1"},
        {"TransCk", toggle("TransCk"), FIELD(UseTransitions), "1"},
        {"MaxTransEd", spin("MaxTransEd", 1200), FIELD(MaxTransTime), "1200"},
        {"NDiaEd", spin("NDiaEd", 4), FIELD(NDiaLists), "4"},
        {"AlwaysDiaTabCk", toggle("AlwaysDiaTabCk"), FIELD(AlwaysDiaTabs), "1"},
        {"HideTitleCk", toggle("HideTitleCk"), FIELD(HideTitle), "1"},
        {"InverzKottaCk", toggle("InverzKottaCk"), FIELD(InverzKotta), "1"},
        {"DiaLst",
         [this](QDialog &d) {
             // NDiaEd was set to 4 by an earlier row, so tab 2 exists when its file is chosen.
             Find<QListWidget>(d, "DiaLst")->setCurrentRow(2);
             ui.ui.fileAnswers.push_back({"/enekrendek/litania.dia"});
             Click(d, "DiaLstSetBtn");
         },
         [](const tProfil &p) { return p.DiaListFile.size() > 2 ? p.DiaListFile[2] : "(none)"; },
         "/enekrendek/litania.dia"},
        {"BgModeLst", choose("BgModeLst", 4), FIELD(BgMode), "4"},
        {"AutoSave", toggle("AutoSave"), FIELD(AutoSave), "1"},
        {"StretchModeLst", choose("StretchModeLst", 16), FIELD(StretchMode), "16"},
        {"LmrFlags",
         [](QDialog &d) {
             // ClickFlag does not bring its page forward the way Click does, so the store page is
             // shown first. The field then joins the three stores' flag values as decimal texts
             // for one comparison.
             ShowPage(d, SetupPage::Lmr);
             ClickFlag(d, 1, 2); // favourite
             ClickFlag(d, 2, 0); // hidden
         },
         [](const tProfil &p) { return Str(p.LmrFlags[0]) + Str(p.LmrFlags[1]) + Str(p.LmrFlags[2]); }, "372"},
    };

    ASSERT_TRUE(Run([&](QDialog &d) {
        for (const tRow &row : rows)
            row.edit(d);
    }));
    // A second globals reads the saved registry file with the same stores, so what OK wrote to the
    // file is checked separately from what it kept in memory.
    tGlobals reread(kFamilies);
    reread.SetKotetList(stores);
    reread.SetRegistryFile(dir.path("lumora.reg"));
    ASSERT_TRUE(reread.LoadFromRegistry());
    const tProfil stored = globals.GetProfil(0), reloaded = reread.GetProfil(0);
    for (const tRow &row : rows) {
        EXPECT_EQ(row.field(stored), row.expected) << row.name << " after OK";
        EXPECT_EQ(row.field(reloaded), row.expected) << row.name << " read back from the registry";
    }
    EXPECT_EQ(globals.GetProfil(1).FontSize, tProfil().FontSize); // the other profile is untouched

    // Opened again, the pages show what was stored: an untouched OK stores exactly the same.
    ASSERT_TRUE(Run([](QDialog &) {}));
    // Reopening and pressing OK without edits must give back the profile as stored, so every
    // control must show exactly what it loaded.
    EXPECT_EQ(globals.GetProfil(0), stored);
}

TEST_F(uSetupFormDisplay, AnUntouchedListKeepsAStoredValueItCannotShow)
{
    // These are values that no entry offers: the spacing, the percentages, the modes, and fonts
    // outside kFamilies.
    EditProfil([](tProfil &p) {
        p.Spacing100 = 250;
        p.KottaPerc = 15;
        p.AkkordPerc = 5;
        p.BackTransPerc = 35;
        p.BgMode = 9;
        p.StretchMode = 40;
        p.FontName = "Arial";
        p.ListName = "Verdana";
    });
    tProfil before = globals.GetProfil(0);
    before.DiaListFile.resize(size_t(before.NDiaLists)); // the tab page keeps one entry per tab
    std::string fontShown;
    int spacingShown = 0;
    ASSERT_TRUE(Run([&](QDialog &d) {
        fontShown = Text(d, "FontLst").toStdString();
        spacingShown = Find<QComboBox>(d, "SpacingLst")->currentIndex();
    }));
    EXPECT_EQ(globals.GetProfil(0), before);
    EXPECT_EQ(fontShown, "Arial");
    // The font box shows an unknown family as its edit text, while the spacing list selects no
    // entry at all, yet OK changes nothing.
    EXPECT_EQ(spacingShown, -1);

    // A choice, even of the entry shown, is stored; a typed font that is no entry is not.
    ASSERT_TRUE(Run([](QDialog &d) {
        // Activating the entry shown, even without a change, stores that entry's value: KottaPerc
        // goes from 15 to 10.
        Choose(d, "KottaPercLst", Find<QComboBox>(d, "KottaPercLst")->currentIndex());
        Find<QComboBox>(d, "FontLst")->setEditText("Nincs ilyen betű");
        // The list-font text differs from an entry only in case and is stored with that entry's
        // spelling. A text matching no entry leaves FontName as it was.
        Find<QComboBox>(d, "ListName")->setEditText("dejavu serif");
    }));
    EXPECT_EQ(globals.GetProfil(0).KottaPerc, 10);
    EXPECT_EQ(globals.GetProfil(0).FontName, "Arial");
    EXPECT_EQ(globals.GetProfil(0).ListName, "DejaVu Serif");
    EXPECT_EQ(globals.GetProfil(0).Spacing100, 250);
}

TEST_F(uSetupFormDisplay, ListsAndConversionsShowTheStoredValue)
{
    EditProfil([](tProfil &p) {
        p.BackTransPerc = 30;
        p.BlankTransPerc = 100;
        p.Spacing100 = 120;
        p.KottaPerc = 70;
        p.DefCharAttribs = 3;
        p.StretchMode = 11;
        p.BgMode = 3;
    });
    ASSERT_TRUE(Run([](QDialog &d) {
        // The transition percentage lists pad the number to three places; the spacing and
        // staff-size lists do not.
        EXPECT_EQ(Text(d, "BackTransPercLst"), "  30%");
        EXPECT_EQ(Text(d, "BlankTransPercLst"), " 100%");
        EXPECT_EQ(Text(d, "SpacingLst"), "120%");
        EXPECT_EQ(Text(d, "KottaPercLst"), "70%");
        EXPECT_EQ(Text(d, "StretchModeLst"), "Lánczos");
        EXPECT_EQ(Text(d, "BgModeLst"), "Csempézve");
        EXPECT_TRUE(Checked(d, "BoldCk"));
    }));
    EXPECT_EQ(globals.GetProfil(0).DefCharAttribs, 1); // italic is not offered here and falls away
}

TEST_F(uSetupFormDisplay, HoverPreviewTimesAreTenthsShownAsMilliseconds)
{
    // The shown value is the stored one times 100. A stop of 0 means off: it unticks HintCk,
    // disables the boxes and stores 0 for both. A stop of 150 shows 10000, as 100 does, and stores
    // 100. Unticking, as in the last case, also stores 0 and 0, although the boxes still showed
    // the times.
    const struct {
        int32_t start, stop;
        bool untick;
        int ms1, ms2;
        bool on;
        int32_t storedStart, storedStop;
    } cases[] = {
        {4, 100, false, 400, 10000, true, 4, 100},
        {4, 0, false, 400, 0, false, 0, 0},
        {4, 150, false, 400, 10000, true, 4, 100},
        {4, 100, true, 400, 10000, true, 0, 0},
    };
    for (const auto &c : cases) {
        EditProfil([&](tProfil &p) {
            p.HintStart = c.start;
            p.HintStop = c.stop;
        });
        ASSERT_TRUE(Run([&](QDialog &d) {
            EXPECT_EQ(Find<QSpinBox>(d, "Hint1Ed")->value(), c.ms1);
            EXPECT_EQ(Find<QSpinBox>(d, "Hint2Ed")->value(), c.ms2);
            EXPECT_EQ(Checked(d, "HintCk"), c.on);
            EXPECT_EQ(Find<QSpinBox>(d, "Hint1Ed")->isEnabled(), c.on);
            if (c.untick) {
                Click(d, "HintCk");
                EXPECT_FALSE(Find<QSpinBox>(d, "Hint2Ed")->isEnabled());
            }
        }));
        EXPECT_EQ(globals.GetProfil(0).HintStart, c.storedStart) << c.start << "/" << c.stop;
        EXPECT_EQ(globals.GetProfil(0).HintStop, c.storedStop) << c.start << "/" << c.stop;
    }
}

TEST_F(uSetupFormDisplay, ReEnabledPagesKeepTheHoverTimesFollowingTheirBox)
{
    // Both profiles may switch profile, and the hover stop is 0, so the hover box starts unticked.
    for (int i = 0; i < 2; ++i) {
        tProfil p = globals.GetProfil(i);
        p.Flags = ProfilRight::OwnSettings | ProfilRight::SwitchProfile;
        p.HintStop = 0;
        globals.SetProfil(i, p);
    }
    ASSERT_TRUE(Run([](QDialog &d) {
        // Choosing profile 1 disables the pages until SwitchBtn takes that profile over. After
        // that, the hover time boxes must again follow HintCk instead of all being enabled
        // together.
        auto *profiles = Find<QComboBox>(d, "ProfilLst");
        profiles->setCurrentIndex(1);
        emit profiles->activated(1);
        EXPECT_FALSE(Find<QWidget>(d, "HintCk")->isEnabled()); // another profile's pages are disabled
        Click(d, "SwitchBtn");
        EXPECT_TRUE(Find<QWidget>(d, "HintCk")->isEnabled());
        EXPECT_FALSE(Find<QWidget>(d, "Hint1Ed")->isEnabled());
        Click(d, "HintCk");
        EXPECT_TRUE(Find<QWidget>(d, "Hint2Ed")->isEnabled());
    }));
}

TEST_F(uSetupFormDisplay, TheTwoListLimitBoxesStoreOneNumber)
{
    // The two boxes encode one number: neither ticked is 0, only the first is 1, and both is 2.
    // Unticking the second from 2 gives 1, and unticking the first gives 0. Clicking the second
    // from 0 still stores 0.
    const struct {
        int32_t stored;
        bool ck1, ck2;
        const char *click;
        int32_t after;
    } cases[] = {
        {0, false, false, nullptr, 0}, {1, true, false, nullptr, 1},    {2, true, true, nullptr, 2},
        {0, false, false, "LstLimCk2", 0}, {2, true, true, "LstLimCk2", 1}, {2, true, true, "LstLimCk1", 0},
    };
    for (const auto &c : cases) {
        EditProfil([&](tProfil &p) { p.UseLstLimit = c.stored; });
        ASSERT_TRUE(Run([&](QDialog &d) {
            EXPECT_EQ(Checked(d, "LstLimCk1"), c.ck1) << c.stored;
            EXPECT_EQ(Checked(d, "LstLimCk2"), c.ck2) << c.stored;
            if (c.click)
                Click(d, c.click);
        }));
        EXPECT_EQ(globals.GetProfil(0).UseLstLimit, c.after) << c.stored << " " << (c.click ? c.click : "");
    }
}

TEST_F(uSetupFormDisplay, AutoLoadWithoutAFolderWarnsOnceAndStaysChecked)
{
    // The first tick has no folder, so the warning is shown and the box stays ticked. The last
    // tick finds the second folder set and shows no warning.
    ASSERT_TRUE(Run([&](QDialog &d) {
        Click(d, "AutoLoadDiaCk");
        EXPECT_TRUE(Checked(d, "AutoLoadDiaCk"));
        Click(d, "AutoLoadDiaCk"); // unticking asks nothing
        Find<QLineEdit>(d, "DiaDir2Ed")->setText("/enekrendek");
        Click(d, "AutoLoadDiaCk"); // a second folder is enough
    }));
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "Ez a lehetőség csak akkor fog helyesen működni, ha megadja a dia-mentési "
                                   "könyvtárat!");
    EXPECT_TRUE(globals.GetProfil(0).AutoLoadDia);

    // Loading a profile that has the option without a folder warns nobody.
    EditProfil([](tProfil &p) { p.DiaDir = p.DiaDir2 = ""; });
    // The profile keeps AutoLoadDia from the first run, so only loading with the option on and
    // both folders empty is exercised.
    ASSERT_TRUE(Run([](QDialog &) {}));
    EXPECT_EQ(ui.ui.shown.size(), 1u);
}

TEST_F(uSetupFormDisplay, PickersStartFromTheShownValueAndCancelKeepsIt)
{
    EditProfil([this](tProfil &p) {
        p.BkColor = 0x0000FF;
        p.BlankPicFile = "/regi/kep.jpg";
        p.DiaDir = dir.path("regi");
    });
    QDir().mkpath(QString::fromStdString(dir.path("regi")));
    QColor offered;
    QString dirOffered, dirCaption;
    // Neither picker step accepts, so both pickers end cancelled; each step only records what its
    // picker was opened with.
    dialogs.steps.push_back([&](QDialog &colorDlg) { offered = static_cast<QColorDialog &>(colorDlg).currentColor(); });
    dialogs.steps.push_back([&](QDialog &dirDlg) {
        dirCaption = dirDlg.windowTitle();
        dirOffered = static_cast<QFileDialog &>(dirDlg).directory().absolutePath();
    });
    // The dialog runs first: its step is put in front of the two pickers it opens.
    tSetupForm form(globals);
    // Pushed to the front so that the settings dialog, which opens first, gets this step; the
    // picker steps then follow in the order the clicks open them. The picture picker goes through
    // ui.ui.fileDialogs with no answer queued.
    dialogs.steps.push_front([](QDialog &d) {
        Click(d, "BkColor");
        Click(d, "BkPicBtn");
        Click(d, "DiaDirBtn");
        Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());

    // 0x0000FF is offered as pure red, because red sits in the lowest byte.
    EXPECT_EQ(offered, QColor(0xFF, 0, 0));
    EXPECT_EQ(dirCaption.toStdString(), "Válassza ki a DIA fájlok elsődleges mentési/betöltési könyvtárát:");
    EXPECT_EQ(dirOffered.toStdString(), dir.path("regi"));
    ASSERT_EQ(ui.ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.ui.fileDialogs[0].Title, "Háttérkép kiválasztása");
    EXPECT_EQ(ui.ui.fileDialogs[0].FileName, "/regi/kep.jpg");
    EXPECT_NE(ui.ui.fileDialogs[0].Filter.find("*.png"), std::string::npos);
    const tProfil p = globals.GetProfil(0);
    EXPECT_EQ(p.BkColor, 0x0000FF);
    EXPECT_EQ(p.BlankPicFile, "/regi/kep.jpg");
    EXPECT_EQ(p.DiaDir, dir.path("regi"));
}

TEST_F(uSetupFormDisplay, FontSamplesAreSizedWhenTheFontChangesNotWhenPainted)
{
    ASSERT_TRUE(Run([](QDialog &d) {
        for (const char *list : {"FontLst", "ListName"}) {
            // The projection font list drives ProjTestTxt, and the list font list drives
            // ListTestTxt.
            auto *sample = Find<tFontSample>(d, list == std::string("FontLst") ? "ProjTestTxt" : "ListTestTxt");
            for (const char *family : {"DejaVu Serif", "Liberation Mono"}) {
                Choose(d, list, Find<QComboBox>(d, list)->findText(family));
                EXPECT_EQ(sample->font().family(), family);
                const QFontMetrics m(sample->font());
                const QString phrase = QString::fromUtf8(tFontSample::kPhrase);
                // The expected width is the wider of the phrase and its capitals, and the expected
                // height is two lines of the chosen font, both set when the family is chosen.
                const QSize expected(std::max(m.horizontalAdvance(phrase), m.horizontalAdvance(phrase.toUpper())),
                                     2 * m.height());
                EXPECT_EQ(sample->size(), expected) << list << " " << family;
                const QImage shot = sample->grab().toImage();
                EXPECT_EQ(sample->size(), expected); // painting changed nothing
                // Counting dark pixels in the grabbed image shows that the phrase is actually
                // drawn.
                int ink = 0;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        ink += qGray(shot.pixel(x, y)) < 128;
                EXPECT_GT(ink, 50) << list << " " << family;
            }
        }
    }));
}

TEST_F(uSetupFormDisplay, EachPageRendersItsControls)
{
    EditProfil([this](tProfil &p) {
        // Shortcut entries, tabs and a store flag give the pages content to draw.
        p.Fxx[0] = MakeFxxItem(Verse(1, 0));
        p.FxxIsKotet[0] = true;
        p.Fxx[1] = MakeFxxItem(Verse(0, 1));
        p.NDiaLists = 3;
        p.DiaListFile = {"", "/enekrendek/litania.dia", ""};
        p.LmrFlags[1] = LmrFlag::Shown | LmrFlag::Favorite;
    });
    const QString folder = QDir::temp().filePath("lumora-settings-pages");
    QDir().mkpath(folder);
    ASSERT_TRUE(Run([&](QDialog &d) {
        const std::pair<int, const char *> pages[] = {{SetupPage::Show, "PgShow"}, {SetupPage::Proj, "PgProj"},
                                                      {SetupPage::Lst, "PgLst"},   {SetupPage::Fxx, "PgFxx"},
                                                      {SetupPage::Lmr, "PgLmr"},   {SetupPage::Dia, "PgDia"}};
        for (const auto &[page, name] : pages) {
            ShowPage(d, page);
            // Lets the layout and paint events of the newly shown page run before the grab.
            QApplication::processEvents();
            const QImage shot = d.grab().toImage();
            ASSERT_TRUE(shot.save(folder + "/" + name + ".png"));
            // The page itself, right of the tree, holds text and controls.
            const QWidget *shown = Find<QWidget>(d, name);
            // This is the page's rectangle in dialog coordinates. Sampling every second pixel in
            // each direction, more than 200 dark pixels must be found inside it.
            const QRect area(shown->mapTo(&d, QPoint(0, 0)), shown->size());
            int ink = 0;
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2)
                    ink += qGray(shot.pixel(x, y)) < 100;
            EXPECT_GT(ink, 200) << name;
        }
    }));
}

} // namespace
