/*
 * Tests the choice of the start profile and its password check, first as plain functions and then
 * through the profile list and the password prompt, driven as an operator would drive them.
 * ChooseStart decides from the profile count and a start index whether the list is shown.
 * CheckProfilPsw keeps asking through the supplied callback until the answer matches or the
 * callback returns nothing. The form tests queue one scripted step for each dialog that opens, and
 * the steps are used in order, so a test's step list is also its expected sequence of dialogs.
 * dialogs.seen records the dialogs actually opened, and ui.ui.shown records the message boxes.
 */
#include "setup/uSelectProfil.h"

#include "core/uGlobals.h"
#include "setup/uGetPsw.h"
#include "store/uTxTarLib.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"

#include <QDir>
#include <QListWidget>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Builds a profile with its own settings. Only a protected profile gets the Password right and a
// check value made from the given text; an open profile keeps Psw empty.
tProfil Profile(const std::string &name, const std::string &password = {}, bool protectedByPassword = false)
{
    tProfil p;
    p.Name = name;
    p.Flags = ProfilRight::OwnSettings | (protectedByPassword ? ProfilRight::Password : 0);
    p.Psw = protectedByPassword ? MakePasswordCheck(password, 1000) : std::string();
    return p;
}

// Answers the password prompt from a script and records whom it asked.
struct ScriptedPsw {
    // Answers are used from the front. Once they run out, the callback returns an empty optional,
    // which CheckProfilPsw treats as a cancel.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> asked;
    // The returned callback captures this, so it is valid only while this ScriptedPsw lives. Each
    // call also appends the name of the profile asked for.
    tAskPsw Ask()
    {
        return [this](const std::string &name) {
            asked.push_back(name);
            std::optional<std::string> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        };
    }
};

// Holds the profile count, the start index, whether the list is expected, and the expected index,
// which is checked only when no list is shown.
struct tStartCase {
    int count, start;
    bool list;
    int index;
};

TEST(uSelectProfil, TheListIsOfferedOnlyForSeveralProfilesWithoutAStartProfile)
{
    // For example, three profiles with start 7, or one with start 5, give an index outside the
    // list, so profile 0 is chosen without a list. A negative start with two or more profiles
    // shows the list.
    const tStartCase cases[] = {
        {1, -1, false, 0}, {2, -1, true, 0}, {3, -5, true, 0}, {2, 1, false, 1},
        {3, 7, false, 0},  {3, 2, false, 2}, {1, 5, false, 0},
    };
    for (const tStartCase &c : cases) {
        const tStartChoice choice = ChooseStart(c.count, c.start);
        EXPECT_EQ(choice.ShowList, c.list) << c.count << " profiles, start " << c.start;
        if (!c.list) {
            EXPECT_EQ(choice.Index, c.index) << c.count << " profiles, start " << c.start;
        }
    }
}

TEST(uSelectProfil, APasswordIsAskedUntilRightOrCancelled)
{
    ScriptedUiScope ui;
    ScriptedPsw psw;
    EXPECT_TRUE(CheckProfilPsw(Profile("Nyitott"), psw.Ask()));
    EXPECT_TRUE(psw.asked.empty()) << "an open profile is entered at once";

    const tProfil kantor = Profile("Kántor", "titok", true);
    // Three tries: "rossz" and "Titok" both fail, and "Titok" shows that the match is
    // case-sensitive. So two error boxes appear, and the third answer enters.
    psw.answers = {std::string("rossz"), std::string("Titok"), std::string("titok")};
    EXPECT_TRUE(CheckProfilPsw(kantor, psw.Ask()));
    EXPECT_EQ(psw.asked.size(), 3u);
    ASSERT_EQ(ui.ui.shown.size(), 2u);
    EXPECT_EQ(ui.ui.shown[0].text, "Hibás jelszó!");
    EXPECT_EQ(ui.ui.shown[0].caption, "Stop!");

    // A cancel after a wrong try returns false instead of asking again.
    psw.answers = {std::string("rossz"), std::nullopt};
    EXPECT_FALSE(CheckProfilPsw(kantor, psw.Ask()));

    // The check of the empty text: an empty answer enters, a cancel does not.
    tProfil empty = Profile("Üres", "", true);
    psw.answers = {std::string()};
    EXPECT_TRUE(CheckProfilPsw(empty, psw.Ask()));
    psw.answers = {std::nullopt};
    EXPECT_FALSE(CheckProfilPsw(empty, psw.Ask()));
    empty.Psw.clear(); // no check value stored: the empty password
    psw.answers = {std::string()};
    EXPECT_TRUE(CheckProfilPsw(empty, psw.Ask()));

    // A check value of an old file (the keyed 32-bit checksum in hexadecimal) is still accepted.
    tProfil old = Profile("Régi", "", true);
    old.Psw = QString::asprintf("%08X", VerseChecksum("régi")).toStdString();
    psw.answers = {std::string("régi")};
    EXPECT_TRUE(CheckProfilPsw(old, psw.Ask()));
}

// ---- the dialogs, driven as an operator would

class uSelectProfilForms : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    ScriptedDialogs dialogs;
    tProfiles profiles{Profile("(általános)"), Profile("Kántor", "titok", true), Profile("Lelkész")};

    static void Row(QDialog &d, int row) { d.findChild<QListWidget *>("ProfilLst")->setCurrentRow(row); }
    static void Password(QDialog &d, const char *text, const char *button = "OkBtn")
    {
        ScriptedDialogs::Type(d, "PswEd", QString::fromUtf8(text));
        ScriptedDialogs::Click(d, button);
    }
};

TEST_F(uSelectProfilForms, TheListStaysOpenUntilAProfileIsEntered)
{
    // Five steps for five dialogs: the list, then four prompts. OK on row 1 opens the first
    // prompt, which cancels. The double click opens a prompt that gets a wrong answer, shows the
    // error box and asks again, and that second prompt cancels. Return opens the last prompt,
    // which gets the right answer and closes the list with index 1.
    dialogs.steps = {
        [](QDialog &d) {
            auto *list = d.findChild<QListWidget *>("ProfilLst");
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(1)->text(), "Kántor");
            EXPECT_EQ(list->currentRow(), 0) << "the first is selected";
            // The screenshot goes to the system temporary folder, and whether the save succeeded
            // is not checked.
            QDir().mkpath(QDir::temp().filePath("lumora-setup"));
            d.grab().save(QDir::temp().filePath("lumora-setup/select-profil.png"));
            Row(d, 1);
            ScriptedDialogs::Click(d, "OkBtn"); // the prompt is cancelled: the list stays
            EXPECT_TRUE(d.isVisible());
            ScriptedDialogs::DoubleClickRow(list, 1);
            EXPECT_TRUE(d.isVisible()) << "a wrong password, then a cancel, keeps it open too";
            QTest::keyClick(list, Qt::Key_Return); // the right one
        },
        [](QDialog &d) { Password(d, "", "CancelBtn"); },
        [](QDialog &d) { Password(d, "rossz"); },
        [](QDialog &d) { Password(d, "", "CancelBtn"); },
        [](QDialog &d) { Password(d, "titok"); },
    };
    // Runs before the list form and uses none of the queued steps. Had it opened any dialog, the
    // list step would have gone to that dialog and the checks on seen below would fail.
    EXPECT_EQ(SelectProfil(*std::make_unique<tGlobals>(), -1), 0) << "one profile: no list, no prompt";
    tSelectProfilForm form(profiles);
    EXPECT_EQ(form.Execute(-1), 1);
    EXPECT_TRUE(dialogs.steps.empty());
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"SelectProfilForm Válasszon profilt!",
                                                      "GetPswForm Kántor - Lumora jelszó",
                                                      "GetPswForm Kántor - Lumora jelszó",
                                                      "GetPswForm Kántor - Lumora jelszó",
                                                      "GetPswForm Kántor - Lumora jelszó"}));
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "Hibás jelszó!");
}

TEST_F(uSelectProfilForms, CancellingTheListOrTheStartProfilesPromptGivesMinusOne)
{
    // The same form is executed four times. The queued step list is replaced before each prompting
    // call, and the call with start 7 needs no step.
    tSelectProfilForm form(profiles);
    dialogs.steps = {[](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); }};
    EXPECT_EQ(form.Execute(-1), -1);
    // The right password, typed but then cancelled, still gives -1: only OK enters.
    dialogs.steps = {[](QDialog &d) { Password(d, "titok", "CancelBtn"); }};
    EXPECT_EQ(form.Execute(1), -1) << "only the prompt is shown for a start profile";
    dialogs.steps = {[](QDialog &d) { Password(d, "titok"); }};
    EXPECT_EQ(form.Execute(1), 1);
    EXPECT_EQ(form.Execute(7), 0) << "outside the list: profile 0, open";
    // One list and two prompts; the call with start 7 opened nothing.
    EXPECT_EQ(dialogs.seen.size(), 3u);
}

TEST_F(uSelectProfilForms, ThePromptShowsTheCapsLockHintWhileCapsLockIsOn)
{
    bool capsLock = true;
    dialogs.steps = {[&](QDialog &d) {
        // The hint group's timer runs only while the prompt is shown. SetProbe replaces the real
        // Caps Lock reading, so each Poll shows or hides the hint from capsLock alone.
        auto &hint = static_cast<TGetPswForm &>(d).CapsLockGrp();
        EXPECT_EQ(hint.Tmr()->interval(), 500);
        EXPECT_TRUE(hint.Tmr()->isActive());
        hint.SetProbe([&] { return capsLock; });
        hint.Poll(); // the timer's tick
        EXPECT_TRUE(hint.isVisible());
        d.grab().save(QDir::temp().filePath("lumora-setup/get-psw.png"));
        capsLock = false;
        hint.Poll();
        EXPECT_FALSE(hint.isVisible());
        Password(d, "ő");
    }};
    TGetPswForm form;
    // The non-ASCII text comes back unchanged as the result. After the prompt closes, its timer is
    // stopped and the password field is emptied.
    EXPECT_EQ(form.Execute("Kántor"), std::optional<std::string>("ő"));
    EXPECT_FALSE(form.CapsLockGrp().Tmr()->isActive()) << "the timer stops with the prompt";
    EXPECT_TRUE(form.findChild<QLineEdit *>("PswEd")->text().isEmpty()) << "the typed text is not kept";
}

} // namespace
