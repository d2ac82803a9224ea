/*
 * Tests for the add dialog, driven through its buttons, mouse and keys. Message boxes, file
 * dialogs and modal dialogs are answered by queued scripts. AddFormTest builds one store and shows
 * the form. SetOrder builds a song order from the compact row notation described below, and Table
 * reads it back in the same notation, so each case compares plain strings. The parameterised
 * suites run one click per case from a before table to an after table. Every scripted answer must
 * be queued before the click that opens its dialog, because the dialog runs modally inside that
 * click.
 */
#include "app/uAdd.h"

#include "app/uMainCommandsLogic.h"
#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "core/uControlBase.h"
#include "store/uTxTarLib.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Rows are written "name flags": a verse as "song/verse", a separator "-name", a jump ">target", a picture
// "P:path", a text file "T:path", anything else a free text; the flags: @ current, * selected, D heads a double
// slide, S plays a sound, F forwards after its sound.
class AddFormTest : public ::testing::Test {
protected:
    // Records every message box shown in ui.ui.shown and hands out the queued answers and
    // fileAnswers in order; tests read the count of shown boxes to prove that a click asked or did
    // not ask.
    ScriptedUiScope ui;
    // Each modal dialog the form opens is passed to the next queued step; EveryControlOnce expects
    // the queue empty at its end, and PropertiesEdit reads the titles collected in seen.
    ScriptedDialogs dialogs;
    TempDir dir;
    tGlobals globals;
    // Shared with globals; Verse() looks titles up only in the first store of this list.
    std::shared_ptr<tKotetList> stores = std::make_shared<tKotetList>();
    std::unique_ptr<tAddForm> form;

    void SetUp() override
    {
        // One store holds songs A with four verses and B with two, both with sounds, and C with
        // two verses and no sound, so the forwarding cases can tell songs with sound from songs
        // without.
        auto store = std::make_unique<tKotet>();
        store->Name = "Énektár";
        store->ShortName = "ÉT";
        AddSong(*store, "A", 4, true);
        AddSong(*store, "B", 2, true);
        AddSong(*store, "C", 2, false);
        stores->push_back(std::move(store));
        globals.SetKotetList(stores);
        // Sound, automatic forwarding and double slides are switched on before the form is made;
        // AddFormTablesNoDouble and AddFormForwarding change a switch afterwards.
        globals.SetUseSound(true);
        globals.SetAutoSndFwd(true);
        globals.SetUseDblDia(true);
        form = std::make_unique<tAddForm>(globals, nullptr);
        form->resize(900, 560);
        form->show();
        // Lets the show and layout events run, so row rectangles used by the mouse tests are laid
        // out before any click.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Separators, jumps and free texts made by SetOrder are allocated with new, while verse
        // rows point into the store; the order's rows go to FreeEditorRows before the form that
        // holds the list is destroyed.
        FreeEditorRows(form->DiaLst().Items());
        form.reset();
    }
    static void AddSong(tKotet &store, const std::string &name, int verses, bool sound)
    {
        // Each verse is named by its number alone, has the sound file song name plus number (A/2
        // gets "A2.mp3") and waits 100 ms per verse number (A/2 waits 200), which
        // AddedVersesTakeTheir… checks.
        tVers *song = store.AddVers(std::make_unique<tVers>(name));
        for (int v = 1; v <= verses; ++v) {
            auto verse = std::make_unique<tVersszak>();
            verse->Name = std::to_string(v);
            verse->Lines = {name + " dal " + std::to_string(v) + ". versszaka", "második sora"};
            if (sound)
                verse->SetSoundFile(name + std::to_string(v) + ".mp3");
            verse->ForwardMSec = 100 * v;
            song->AddVersszak(std::move(verse));
        }
    }
    tDiaLstLogic &Order() { return form->DiaLst().Logic(); }
    tDiaLstLogic &Store() { return form->LmrLst().Logic(); }
    // "A/2" splits at the slash into song "A" and verse "2"; every caller passes a title with a
    // slash.
    tVersszak *Verse(const std::string &title) const
    {
        const size_t slash = title.find('/');
        return FindVersszak(FindEnek((*stores)[0].get(), title.substr(0, slash)), title.substr(slash + 1));
    }
    // Replaces the whole order. "A/1 @*S" reads as name "A/1" and flags "@*S"; a spec without a
    // second word leaves flags empty. The old rows are freed before Clear so no allocated row is
    // lost.
    void SetOrder(const std::vector<std::string> &rows)
    {
        tTxList &items = Order().Items();
        FreeEditorRows(items);
        Order().Clear();
        int current = -1;
        for (const std::string &spec : rows) {
            std::istringstream in(spec);
            std::string name, flags;
            in >> name >> flags;
            tTxBase *tx = nullptr;
            // The first character is tested before the slash, so "-" and ">" win over the verse
            // form; any other name without a slash becomes a free text.
            if (name[0] == '-')
                tx = new tTxSeparator(name.substr(1));
            else if (name[0] == '>')
                tx = new tTxGoto(name.substr(1));
            else if (name.find('/') != std::string::npos)
                tx = Verse(name);
            else {
                auto *text = new tLiteral;
                text->Name = name;
                tx = text;
            }
            const int row = items.Add(tx);
            if (flags.find('@') != std::string::npos)
                current = row;
            if (flags.find('S') != std::string::npos) {
                // The sound file is named after the spec's name; only the Play mode matters, since
                // Table writes S from the mode alone.
                items.SetSoundFile(row, name + ".mp3");
                items.SetSoundMode(row, tSoundMode::Play);
            }
            // Selection, pair and forwarding flags are set from whether their letter appears, so a
            // row without letters is unselected, unpaired and not forwarding.
            items.SetSelected(row, flags.find('*') != std::string::npos);
            items.SetDblDia(row, flags.find('D') != std::string::npos);
            items.SetSoundForward(row, flags.find('F') != std::string::npos);
        }
        // Set only after all rows exist; stays -1, meaning no current row, when no spec carries
        // '@'.
        Order().SetItemIndex(current);
        // Brings the button states in line with the new order, as a click test needs the right
        // buttons enabled.
        form->UpdateButtons();
    }
    // The inverse of SetOrder, which adds pictures (P:) and text files (T:). Flags are always
    // written in the order @ * D S F, so a spec round-trips unchanged only when its letters follow
    // that order, e.g. "B/1 @*D".
    std::vector<std::string> Table()
    {
        std::vector<std::string> rows;
        tTxList &items = Order().Items();
        for (int i = 0; i < items.GetCount(); ++i) {
            const tTxBase *tx = items.GetTx(i);
            std::string text;
            if (const auto *verse = dynamic_cast<const tVersszak *>(tx))
                text = verse->Song->Name + "/" + verse->Name;
            else if (dynamic_cast<const tTxSeparator *>(tx))
                text = "-" + tx->Name;
            else if (dynamic_cast<const tTxGoto *>(tx))
                text = ">" + tx->Name;
            else if (dynamic_cast<const tKep *>(tx))
                text = "P:" + tx->Name;
            else if (dynamic_cast<const tText *>(tx))
                text = "T:" + tx->Name;
            else
                text = tx->Name;
            std::string flags;
            if (Order().ItemIndex() == i)
                flags += '@';
            if (items.GetFlags(i) & lfSelected)
                flags += '*';
            if (items.GetDblDia(i))
                flags += 'D';
            if (items.GetSoundMode(i) == tSoundMode::Play)
                flags += 'S';
            if (items.GetSoundForward(i))
                flags += 'F';
            // A row without flags is its text alone, matching a spec with no second word.
            rows.push_back(flags.empty() ? text : text + " " + flags);
        }
        return rows;
    }
    // SelectSingle(-1) clears the browser's selection first; the last title becomes the browser's
    // current row, which AddCase's chosen list relies on.
    void SelectInStore(const std::vector<std::string> &titles)
    {
        Store().SelectSingle(-1);
        for (const std::string &title : titles)
            Store().SetSelected(Store().Items().IndexOfTx(Verse(title)), true);
        if (!titles.empty())
            Store().SetItemIndex(Store().Items().IndexOfTx(Verse(titles.back())));
    }
    // Finds the button by object name; the ASSERT leaves only this helper, so a missing button
    // also fails the test.
    void Click(const char *name)
    {
        auto *button = form->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The input box answered with text (OkBtn) or cancelled.
    void AnswerInput(const std::string &text, bool ok = true)
    {
        dialogs.steps.push_back([text, ok](QDialog &d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Elválasztó");
            auto *edit = d.findChild<QLineEdit *>("ValueEd");
            // Emptied first so the typed text replaces whatever the box holds when it opens, e.g.
            // the old name when renaming a separator.
            edit->clear();
            ScriptedDialogs::Type(d, "ValueEd", QString::fromStdString(text));
            ScriptedDialogs::Click(d, ok ? "OkBtn" : "CancelBtn");
        });
    }
};

using Rows = std::vector<std::string>;

// One click case: the order before, the object name of the button clicked and the order expected
// after.
struct TableCase {
    const char *name;
    Rows before;
    const char *button;
    Rows after;
};

// Makes gtest print the case name rather than a byte dump of the struct.
void PrintTo(const TableCase &c, std::ostream *os) { *os << c.name; }

class AddFormTables : public AddFormTest, public ::testing::WithParamInterface<TableCase> {
protected:
    // The song order before, one click, the song order after.
    void RunCase()
    {
        const TableCase &c = GetParam();
        SetOrder(c.before);
        if (std::string(c.button) == "SeparBtn")
            AnswerInput("x");
        Click(c.button);
        EXPECT_EQ(Table(), c.after);
        EXPECT_EQ(form->Logic().Modified, c.before != c.after);
    }
};

// With double slides switched off in the profile a stored pair flag means nothing: rows go in after the current
// row itself and move one by one, and a stored pair whose halves come apart ends.
class AddFormTablesNoDouble : public AddFormTables {
protected:
    // Calls the base SetUp first so the form exists before the switch is changed; the hide and
    // show below make it take the change.
    void SetUp() override
    {
        AddFormTables::SetUp();
        globals.SetUseDblDia(false);
        form->hide();
        form->show(); // the dialog takes the profile's switches when it is shown
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_P(AddFormTables, OneClick)
{
    RunCase();
}

TEST_P(AddFormTablesNoDouble, OneClick)
{
    RunCase();
}

// Traced: in "UpBetweenTheHalves" the pair flag on a means nothing here, so c moves up past b
// alone, giving a c b, and a loses D because its halves came apart; in "APairLeftTogether…" c and
// d stay adjacent, so c keeps D.
INSTANTIATE_TEST_SUITE_P(
    FlagWithoutDoubleSlides, AddFormTablesNoDouble,
    ::testing::Values(
        TableCase{"SeparatorRightAfterTheCurrentRow", {"a @*D", "b", "c"}, "SeparBtn", {"a", "-x @*", "b", "c"}},
        TableCase{"UpMovesTheRowAlone", {"a", "b @*D", "c"}, "UpBtn", {"b @*", "a", "c"}},
        TableCase{"DownMovesTheRowAlone", {"a @*D", "b", "c"}, "DnBtn", {"b", "a @*", "c"}},
        TableCase{"DownPassesOneRowOfAFlaggedPair", {"a @*", "b D", "c"}, "DnBtn", {"b", "a @*", "c"}},
        TableCase{"UpBetweenTheHalves", {"a D", "b", "c @*"}, "UpBtn", {"a", "c @*", "b"}},
        TableCase{"APairLeftTogetherKeepsItsFlag", {"a @*", "b", "c D", "d"}, "DnBtn", {"b", "a @*", "c D", "d"}}),
    [](const auto &info) { return std::string(info.param.name); });

// With double slides on, a D row and the row after it move as one unit: in
// "UpDoubleSlideSwapsBothHalves" b and c pass a together. In "UpTwoApart" the selected b and d
// each move one place, giving b a d c. A selection already at the top moves nothing, not even its
// lower selected neighbour.
INSTANTIATE_TEST_SUITE_P(
    Moving, AddFormTables,
    ::testing::Values(
        TableCase{"UpOne", {"a", "b @*", "c"}, "UpBtn", {"b @*", "a", "c"}},
        TableCase{"UpBlockMovesAsOne", {"a", "b *", "c @*", "d"}, "UpBtn", {"b *", "c @*", "a", "d"}},
        TableCase{"UpAtTheEdgeStaysAndSoDoesItsNeighbour", {"a *", "b @*", "c"}, "UpBtn", {"a *", "b @*", "c"}},
        TableCase{"UpTwoApart", {"a", "b *", "c", "d @*"}, "UpBtn", {"b *", "a", "d @*", "c"}},
        TableCase{"UpDoubleSlideSwapsBothHalves", {"a", "b @*D", "c"}, "UpBtn", {"b @*D", "c", "a"}},
        TableCase{"UpOverADoubleSlide", {"a D", "b", "c @*"}, "UpBtn", {"c @*", "a D", "b"}},
        TableCase{"DownOne", {"a @*", "b", "c"}, "DnBtn", {"b", "a @*", "c"}},
        TableCase{"DownBlockMovesAsOne", {"a", "b *", "c @*", "d"}, "DnBtn", {"a", "d", "b *", "c @*"}},
        TableCase{"DownAtTheEdgeStays", {"a", "b *", "c @*"}, "DnBtn", {"a", "b *", "c @*"}},
        TableCase{"DownDoubleSlideOverADoubleSlide", {"a @*D", "b", "c D", "d"}, "DnBtn",
                  {"c D", "d", "a @*D", "b"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A separator typed "x" goes in after the current row, after both halves of a double slide, at the end, or at
// the top with no current row.
INSTANTIATE_TEST_SUITE_P(
    InsertionPoint, AddFormTables,
    ::testing::Values(TableCase{"AfterTheCurrentRow", {"a *", "b @*", "c"}, "SeparBtn", {"a", "b", "-x @*", "c"}},
                      TableCase{"AfterADoubleSlide", {"a @*D", "b", "c"}, "SeparBtn", {"a D", "b", "-x @*", "c"}},
                      TableCase{"AfterTheLastRow", {"a", "b @*"}, "SeparBtn", {"a", "b", "-x @*"}},
                      TableCase{"AtTheTopWithoutACurrentRow", {"a", "b"}, "SeparBtn", {"-x @*", "a", "b"}},
                      TableCase{"IntoAnEmptyOrder", {}, "SeparBtn", {"-x @*"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Removing: "<" takes the selected rows from the bottom up, "<=" whole songs going down; sound forwarding is
// mended around each gap.
INSTANTIATE_TEST_SUITE_P(
    RemoveRun, AddFormTables,
    ::testing::Values(
        TableCase{"MiddleVerseKeepsTheFirstForwardingIntoTheThird",
                  {"A/1 SF", "A/2 @*SF", "A/3 S"}, "SubBtn", {"A/1 SF", "A/3 @*S"}},
        TableCase{"ForwardingEndsWhenTheNextIsAnotherSong", {"A/1 SF", "A/2 @*S", "B/1 S"}, "SubBtn",
                  {"A/1 S", "B/1 @*S"}},
        TableCase{"AdjacentSelectedRowsAreAllRemoved", {"a *", "b *", "c @*", "d"}, "SubBtn", {"d @*"}},
        TableCase{"ADoubleSlideGoesWithItsHead", {"a", "b @*D", "c", "d"}, "SubBtn", {"a", "d @*"}},
        TableCase{"LastRowsGoneCurrentIsTheLast", {"a", "b *", "c @*"}, "SubBtn", {"a @*"}},
        TableCase{"WholeSongsAroundTheSelection", {"x", "A/1 S", "A/2 @*S", "A/3 S", "y", "B/1 *S", "B/2 S", "z"},
                  "NoneBtn", {"x", "y", "z @"}},
        TableCase{"SelectedNeighboursAreNotSkipped", {"a *", "b *", "c @*", "d"}, "NoneBtn", {"d @"}},
        TableCase{"TheGapJoinsTwoRunsOfOneSong", {"A/1 S", "x @*", "A/2 S"}, "NoneBtn", {"A/1 SF", "A/2 @S"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Which verses are chosen in the browser and which add button is clicked; autoForward sets the
// profile switch before the click.
struct AddCase {
    const char *name;
    Rows before;
    std::vector<std::string> chosen; // selected in the browser; the last is its current row
    const char *button;
    bool autoForward;
    Rows after;
};

void PrintTo(const AddCase &c, std::ostream *os) { *os << c.name; }

class AddFormForwarding : public AddFormTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddFormForwarding, AddingVerses)
{
    const AddCase &c = GetParam();
    globals.SetAutoSndFwd(c.autoForward);
    SetOrder(c.before);
    SelectInStore(c.chosen);
    Click(c.button);
    EXPECT_EQ(Table(), c.after);
}

// Traced for "TwoAfterTheFirstOfTheirSong": A/2 and A/3 go in after the current A/1. A/1 and A/2
// each get F because the next row is the same song with sound. A/3 is last, so it gets no F. The
// added rows stay selected, and the last becomes current. AllBtn adds every verse of the chosen
// verse's song, so choosing A/3 still adds A/1 to A/4.
INSTANTIATE_TEST_SUITE_P(
    SoundForwarding, AddFormForwarding,
    ::testing::Values(
        AddCase{"TwoAfterTheFirstOfTheirSong", {"A/1 @*S"}, {"A/2", "A/3"}, "AddBtn", true, {"A/1 SF", "A/2 *SF", "A/3 @*S"}},
        AddCase{"TheLastForwardsIntoTheFollowingVerse", {"A/1 @*S", "A/4 S"}, {"A/2", "A/3"}, "AddBtn", true,
                {"A/1 SF", "A/2 *SF", "A/3 @*SF", "A/4 S"}},
        AddCase{"AnotherSongBreaksTheChain", {"A/1 @*SF", "A/2 S"}, {"B/1"}, "AddBtn", true,
                {"A/1 S", "B/1 @*S", "A/2 S"}},
        AddCase{"WithoutAutomaticForwarding", {"A/1 @*S"}, {"A/2", "A/3"}, "AddBtn", false,
                {"A/1 S", "A/2 *S", "A/3 @*S"}},
        AddCase{"AVerseWithoutSoundDoesNotForward", {}, {"C/1", "C/2"}, "AddBtn", true, {"C/1 *", "C/2 @*"}},
        AddCase{"AllVersesOfTheSong", {"x @*", "y"}, {"B/1"}, "AllBtn", true, {"x", "B/1 SF", "B/2 @*S", "y"}},
        AddCase{"AllVersesJoinTheSameSongBefore", {"A/1 @*S"}, {"A/3"}, "AllBtn", true,
                {"A/1 SF", "A/1 SF", "A/2 SF", "A/3 SF", "A/4 @*S"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Song B sits at index 1 of the store; its sound reaches row 1 because B/1's own sound is emptied,
// while the delays come from SetUp (A/2 200 ms, B/1 100 ms).
TEST_F(AddFormTest, AddedVersesTakeTheirSoundForwardingDelayAndPhoto)
{
    Verse("A/2")->SetFotoFile("a2.jpg");
    (*stores)[0]->GetVers(1)->SetSoundFile("b.mp3");
    Verse("B/1")->SetSoundFile("");
    SetOrder({});
    SelectInStore({"A/2", "B/1"});
    Click("AddBtn");
    tTxList &rows = Order().Items();
    EXPECT_EQ(rows.GetSoundFile(0), "A2.mp3");
    EXPECT_EQ(rows.GetForwardMSec(0), 200);
    EXPECT_EQ(rows.GetFotoFile(0), "a2.jpg");
    EXPECT_EQ(rows.GetSoundFile(1), "b.mp3") << "the song's sound when the verse has none";
    EXPECT_EQ(rows.GetForwardMSec(1), 100);
}

TEST_F(AddFormTest, RenamingASeparatorRenamesItsJumps)
{
    // Only jumps whose target is the renamed separator follow it; ">Other" keeps its name, and a
    // cancelled box leaves every row as it was.
    SetOrder({"-Start @*", "a", ">Start", ">Other", "-Other", ">Start"});
    AnswerInput("Begin");
    Click("ModStrBtn");
    EXPECT_EQ(Table(), (Rows{"-Begin @*", "a", ">Begin", ">Other", "-Other", ">Begin"}));
    EXPECT_TRUE(form->Logic().Modified);

    AnswerInput("Ignored", false);
    Click("ModStrBtn");
    EXPECT_EQ(Table(), (Rows{"-Begin @*", "a", ">Begin", ">Other", "-Other", ">Begin"}));
}

TEST_F(AddFormTest, ClearAsksFirstAndEmptiesTheOrder)
{
    // Cancel keeps the order and leaves Modified false; OK empties the order but not the store; a
    // third click on an empty order shows no box, so the count stays two.
    SetOrder({"a", "A/1 @*S", "-s"});
    ui.ui.answers = {MsgResult::Cancel};
    Click("ClrBtn");
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "Az egész eddigi összeállítás törlődik. Biztosan minden éneket kivegyünk?");
    EXPECT_EQ(ui.ui.shown[0].caption, "Ellenőrizze");
    EXPECT_EQ(ui.ui.shown[0].flags & MsgButtons::ButtonMask, MsgButtons::OkCancel);
    EXPECT_TRUE(ui.ui.shown[0].flags & MsgButtons::DefButton2);
    EXPECT_EQ(Table(), (Rows{"a", "A/1 @*S", "-s"}));
    EXPECT_FALSE(form->Logic().Modified);

    ui.ui.answers = {MsgResult::Ok};
    Click("ClrBtn");
    EXPECT_TRUE(Table().empty());
    EXPECT_EQ(Order().ItemIndex(), -1);
    EXPECT_NE(Verse("A/1"), nullptr) << "the verse stays with its song";
    EXPECT_TRUE(form->Logic().Modified);

    Click("ClrBtn");
    EXPECT_EQ(ui.ui.shown.size(), 2u) << "an empty order asks nothing";
}

TEST_F(AddFormTest, CancelAsksOnlyAfterChangesAndOkNeverAsks)
{
    // With no change, Cancel closes without asking; once the separator is added it asks, and both
    // the Cancel answer and the close box keep the form open, since Cancel is the default button.
    SetOrder({"a @*"});
    Click("CancelBtn");
    EXPECT_TRUE(ui.ui.shown.empty());
    EXPECT_EQ(form->result(), QDialog::Rejected);

    form->show();
    AnswerInput("s");
    Click("SeparBtn");
    ui.ui.answers = {MsgResult::Cancel};
    Click("CancelBtn");
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "Eldobhatjuk a módosításokat?");
    EXPECT_EQ(ui.ui.shown[0].flags & MsgButtons::ButtonMask, MsgButtons::OkCancel);
    EXPECT_TRUE(ui.ui.shown[0].flags & MsgButtons::DefButton2);
    EXPECT_TRUE(form->isVisible()) << "anything but OK keeps the dialog open";

    form->close(); // the window's close box asks as well; the default answer keeps it open
    EXPECT_EQ(ui.ui.shown.size(), 2u);
    EXPECT_TRUE(form->isVisible());

    Click("OkBtn");
    EXPECT_EQ(ui.ui.shown.size(), 2u);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->Logic().Modified);
    EXPECT_EQ(form->CurrentRow(), 0) << "shown again without a current row, the separator went first";
}

TEST_F(AddFormTest, FreeTextsAreInsertedOnlyWhenTheEditorIsConfirmed)
{
    // The EditVerse hook stands for the editor; its return value decides the insertion, so a false
    // return adds nothing and leaves Modified false.
    SetOrder({"a @*", "b"});
    bool confirm = false;
    form->EditVerse = [&](tLiteralBase &item, std::string &) {
        item.Name = "Köszöntés";
        item.Lines = {"Isten hozott"};
        return confirm;
    };
    Click("AddStrBtn");
    EXPECT_EQ(Table(), (Rows{"a @*", "b"}));
    EXPECT_FALSE(form->Logic().Modified);
    confirm = true;
    Click("AddStrBtn");
    EXPECT_EQ(Table(), (Rows{"a", "Köszöntés @*", "b"}));

    // Edited in place.
    form->EditVerse = [](tLiteralBase &item, std::string &) {
        item.Lines = {"Új szöveg"};
        return true;
    };
    Click("ModStrBtn");
    EXPECT_EQ(dynamic_cast<tLiteral *>(Order().Items().GetTx(1))->Lines, std::vector<std::string>{"Új szöveg"});
}

TEST_F(AddFormTest, EditingAVerseRowAsksHowToSave)
{
    // The editor must get a copy of the verse and the song title "A". Cancel in the save-mode
    // dialog changes nothing. "SaveTextBtn" replaces only the row with a free text named from the
    // store's short name, the new title and the verse name, keeping the row's sound, while the
    // store verse keeps its lines.
    SetOrder({"A/2 @*S"});
    tVersszak *verse = Verse("A/2");
    const tTxtBuf before = verse->Lines;
    std::string titleSeen;
    form->EditVerse = [&](tLiteralBase &item, std::string &title) {
        EXPECT_NE(&item, verse) << "the editor works on a copy";
        EXPECT_EQ(item.Lines, before);
        titleSeen = title;
        item.Lines = {"saját"};
        title = "A új";
        return true;
    };
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); });
    Click("ModStrBtn");
    EXPECT_EQ(titleSeen, "A");
    EXPECT_EQ(verse->Lines, before);
    EXPECT_FALSE(form->Logic().Modified);

    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "SaveTextBtn"); });
    Click("ModStrBtn");
    EXPECT_EQ(Table(), (Rows{"ÉT: A új/2 @*S"}));
    EXPECT_EQ(verse->Lines, before);
    EXPECT_TRUE(form->Logic().Modified);
    EXPECT_EQ(dialogs.seen.size(), 2u);
}

TEST_F(AddFormTest, PicturesTextFilesAndJumps)
{
    // The three file answers serve the three clicks in turn. Both pictures go in after the current
    // row, selected, with the first current. The text file goes in after that current picture. The
    // empty third answer counts as a cancel and adds nothing. The jump goes after the current row,
    // targets the only separator and takes its repeat count from CntEd.
    SetOrder({"a @*", "-Vége"});
    ui.ui.fileAnswers = {{"/képek/1.jpg", "/képek/2.png"}, {"/szöveg/a.txt"}, {}};
    Click("AddPicBtn");
    EXPECT_EQ(Table(), (Rows{"a", "P:/képek/1.jpg @*", "P:/képek/2.png *", "-Vége"}));
    Click("AddTxtBtn");
    EXPECT_EQ(Table(), (Rows{"a", "P:/képek/1.jpg", "T:/szöveg/a.txt @*", "P:/képek/2.png", "-Vége"}));
    ASSERT_EQ(ui.ui.fileDialogs.size(), 2u);
    EXPECT_EQ(ui.ui.fileDialogs[0].Title, "Képfájl megnyitása");
    EXPECT_EQ(ui.ui.fileDialogs[1].Title, "Szövegfájl megnyitása");
    EXPECT_EQ(ui.ui.fileDialogs[1].Filter, "Szöveg file-ok (*.txt)|*.txt|Minden file (*.*)|*.*");
    Click("AddPicBtn"); // cancelled
    EXPECT_EQ(Order().Items().GetCount(), 5);

    dialogs.steps.push_back([](QDialog &d) {
        d.findChild<QSpinBox *>("CntEd")->setValue(2);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    Click("GotoBtn");
    EXPECT_EQ(Table(), (Rows{"a", "P:/képek/1.jpg", "T:/szöveg/a.txt", ">Vége @*", "P:/képek/2.png", "-Vége"}));
    EXPECT_EQ(dynamic_cast<tTxGoto *>(Order().Items().GetTx(3))->RepeatCount, 2);
}

TEST_F(AddFormTest, ModifyIsEnabledForOneEditableRow)
{
    struct Case {
        Rows rows;
        bool enabled;
    };
    // Modify is enabled only when exactly one row is both current and selected, whatever its kind
    // among these four; "a @" is current but unselected, "a *" has no current row.
    for (const Case &c : {Case{{"a @*"}, true}, Case{{"A/1 @*"}, true}, Case{{"-s @*"}, true}, Case{{">s @*"}, true},
                          Case{{"a *", "b @*"}, false}, Case{{"a @"}, false}, Case{{"a *"}, false}}) {
        SetOrder(c.rows);
        form->UpdateButtons();
        EXPECT_EQ(form->findChild<QPushButton *>("ModStrBtn")->isEnabled(), c.enabled) << c.rows.back();
    }
    ui.ui.fileAnswers = {{"/k.jpg"}};
    SetOrder({});
    Click("AddPicBtn");
    EXPECT_FALSE(form->findChild<QPushButton *>("ModStrBtn")->isEnabled()) << "a picture is not edited here";
}

TEST_F(AddFormTest, ScreenshotWithASongOrder)
{
    // Writes the picture to the LUMORA_SHOTS folder, or the temporary folder when that variable is
    // unset. Pixels sampled on a three-pixel grid must show more than three colours in each list,
    // so both lists drew rows and not just background.
    SetOrder({"-Bevonulás", "A/1 SF", "A/2 S", "B/1 @*D", "B/2", "Köszöntés", ">Bevonulás"});
    SelectInStore({"A/3"});
    form->UpdateButtons();
    QCoreApplication::processEvents();
    const QImage image = form->grab().toImage();
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
    QDir().mkpath(folder);
    image.save(folder + "/add-form.png");
    ASSERT_FALSE(image.isNull());
    // Something besides the background was drawn in both lists.
    const QImage order = form->DiaLst().grab().toImage();
    const QImage store = form->LmrLst().grab().toImage();
    for (const QImage &list : {order, store}) {
        QSet<QRgb> colours;
        for (int y = 0; y < list.height(); y += 3)
            for (int x = 0; x < list.width(); x += 3)
                colours.insert(list.pixel(x, y));
        EXPECT_GT(colours.size(), 3);
    }
}

TEST_F(AddFormTest, DoubleClicksAddAVerseAndModifyARow)
{
    SetOrder({"-s @*"});
    // The single click makes the row current before the double click acts on it: in the browser it
    // adds the verse after the current row, and in the order it opens the rename box for the
    // separator.
    const auto doubleClick = [](tDiaLst &list, int row) {
        const QPoint at = list.Logic().RowRect(row).center();
        QTest::mouseClick(list.Surface(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.Surface(), Qt::LeftButton, {}, at);
    };
    doubleClick(form->LmrLst(), Store().Items().IndexOfTx(Verse("A/2")));
    EXPECT_EQ(Table(), (Rows{"-s", "A/2 @*S"}));
    AnswerInput("t");
    doubleClick(form->DiaLst(), 0);
    QCoreApplication::processEvents(); // the edit runs from the event loop
    EXPECT_EQ(Table(), (Rows{"-t @*", "A/2 S"}));
}

TEST_F(AddFormTest, CtrlRightAddsAndCtrlLeftRemoves)
{
    // The form must be the active window for the key clicks to reach the browser's focused
    // surface; Ctrl+Right adds the selected C/1 and Ctrl+Left removes it again.
    SetOrder({"a @*"});
    SelectInStore({"C/1"});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget *surface = form->LmrLst().Surface();
    surface->setFocus();
    QTest::keyClick(surface, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Table(), (Rows{"a", "C/1 @*"}));
    QTest::keyClick(surface, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Table(), (Rows{"a @*"}));
}

TEST_F(AddFormTest, PropertiesEditTheCurrentRowAndTheSongOrder)
{
    // Without a current row the button is disabled. Cancel in the property dialog leaves Modified
    // false. OK with the font size box ticked and set to 40 sets Props.FontSize.
    SetOrder({"a"});
    EXPECT_FALSE(form->findChild<QPushButton *>("PropEdBtn")->isEnabled()) << "no current row";
    SetOrder({"a @*"});
    ASSERT_TRUE(form->findChild<QPushButton *>("PropEdBtn")->isEnabled());
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); });
    Click("PropEdBtn");
    EXPECT_FALSE(form->Logic().Modified);
    dialogs.steps.push_back([](QDialog &d) {
        d.findChild<QCheckBox *>("AllFSizeCk")->setChecked(true);
        d.findChild<QSpinBox *>("AllFSizeEd")->setValue(40);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    Click("PropEdBtn");
    EXPECT_TRUE(form->Logic().Modified);
    EXPECT_EQ(form->Props.FontSize, 40);
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"PropEditForm Tulajdonságok", "PropEditForm Tulajdonságok"}));
}

// A click on the sound icon of a row without sound opens the property editor on its sound page; a row that has
// a sound is left to the list, which switches it off and on.
TEST_F(AddFormTest, SoundIconOfARowWithoutSound)
{
    // The sound column's x is found by scanning ColumnAt from the left edge. The first click makes
    // A/2 current and sets Modified even though it was cancelled. Choosing SndOrigRB gives the
    // verse's own "A2.mp3". The third click opens no dialog, so seen stays at two.
    SetOrder({"a @*", "A/2"});
    tDiaLstLogic &order = Order();
    int x = 0;
    while (order.ColumnAt(x) != tDiaLstColumn::Sound)
        ++x;
    const QPoint at(x, order.RowRect(1).center().y());
    const auto clickIcon = [&] {
        QTest::mouseClick(form->DiaLst().Surface(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents(); // the list hands the click on from the event loop
    };
    dialogs.steps.push_back([](QDialog &d) {
        EXPECT_TRUE(d.findChild<QLabel *>("GiveMeSoundLbl")->isVisible());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    clickIcon();
    EXPECT_EQ(Table(), (Rows{"a *", "A/2 @"})) << "cancelled: no sound, but the row became current";
    EXPECT_TRUE(form->Logic().Modified);

    dialogs.steps.push_back([](QDialog &d) {
        QTest::mouseClick(d.findChild<QRadioButton *>("SndOrigRB"), Qt::LeftButton);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    clickIcon();
    EXPECT_EQ(Table(), (Rows{"a *", "A/2 @S"}));
    EXPECT_EQ(Order().Items().GetSoundFile(1), "A2.mp3") << "the verse's own sound";

    clickIcon(); // a row with a sound: the list switches it off
    EXPECT_EQ(dialogs.seen.size(), 2u);
    EXPECT_EQ(Order().Items().GetSoundMode(1), tSoundMode::Off);
}

// Every control of the dialog clicked once, as an operator would, with each dialog it opens answered.
TEST_F(AddFormTest, EveryControlOnce)
{
    // The queued steps serve, in order, the separator box, the property dialog, the jump dialog
    // and the dialog opened by modifying the jump; the queue being empty afterwards shows each
    // opened once. ClrBtn takes the OK answer and empties the order, and the final Cancel asks
    // because of the changes.
    SetOrder({"-s", "A/1 @*S", "b"});
    form->EditVerse = [](tLiteralBase &item, std::string &) {
        item.Name = "új";
        return true;
    };
    SelectInStore({"B/1"});
    ui.ui.answers = {MsgResult::Ok};
    ui.ui.fileAnswers = {{"/k.jpg"}, {"/t.txt"}};
    AnswerInput("t");
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });     // PropEdBtn on "-t"
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });     // GotoBtn
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); }); // ModStrBtn on the jump
    for (const char *name : {"AddBtn", "AllBtn", "UpBtn", "DnBtn", "SubBtn", "NoneBtn", "AddPicBtn", "AddTxtBtn",
                             "AddStrBtn", "SeparBtn", "PropEdBtn", "GotoBtn", "ModStrBtn", "ClrBtn"}) {
        Click(name);
        EXPECT_TRUE(form->isVisible()) << name;
    }
    EXPECT_TRUE(Table().empty());
    EXPECT_TRUE(dialogs.steps.empty());
    ui.ui.answers = {MsgResult::Ok};
    Click("CancelBtn");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ui.ui.shown.back().text, "Eldobhatjuk a módosításokat?");
}
