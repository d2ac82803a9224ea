/*
 * Checks profile setup in two layers. First the rights logic (tSetupProfilLogic) runs alone: it
 * gets a flag word and one tick or untick, and Rights() is compared with the word expected. Then
 * the dialog (tSetupProfilForm) is driven by a ScriptedDialogs step that clicks boxes, types into
 * the password edits and presses OK or Cancel. After the step, the result of Execute and the
 * edited tProfil are checked. ScriptedUiScope records the message boxes shown, and the stored
 * password check is tested through PasswordMatches.
 */
#include "setup/uSetupProfil.h"

#include "setup/uGetPsw.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace R = ProfilRight;

// One row of the rights table: the flag word the profile starts with, the bit that is ticked (on)
// or unticked, and the whole word Rights() must return afterwards. A zero bit with on set asks for
// nothing new, so such a row shows only what taking the starting word does.
struct tRightCase {
    uint32_t before;
    uint32_t bit;
    bool on;
    uint32_t after;
};

// The rights that hang together: 0x04, 0x08 and 0x10 need 0x02; the general profile is never protected.
TEST(uSetupProfil, RightsKeepTheirDependencies)
{
    // Unticking the base right takes its dependants with it (0x1E ends as 0) but leaves an
    // unrelated right (0x3E keeps SwitchProfile). Ticking a dependant adds the base. On the
    // general profile Password is dropped, both when ticked and when it is already in the starting
    // word.
    const tRightCase cases[] = {
        // before                          bit                 on     after
        {0,                                R::OtherProfiles,   true,  R::OtherProfiles | R::OwnSettings},
        {0,                                R::ManageProfiles,  true,  R::ManageProfiles | R::OwnSettings},
        {0,                                R::Hardware,        true,  R::Hardware | R::OwnSettings},
        {0,                                R::SwitchProfile,   true,  R::SwitchProfile},
        {0,                                R::OwnSettings,     true,  R::OwnSettings},
        {0x1E,                             R::OwnSettings,     false, 0},
        {0x3E,                             R::OwnSettings,     false, R::SwitchProfile},
        {0x1E,                             R::OtherProfiles,   false, R::OwnSettings | R::ManageProfiles | R::Hardware},
        {R::OtherProfiles | R::Hardware,   0,                  true,  R::OtherProfiles | R::Hardware | R::OwnSettings},
        {R::OwnSettings,                   R::Password,        true,  R::OwnSettings | R::Password},
        {R::OwnSettings | R::Password,     R::Password,        false, R::OwnSettings},
        {R::General,                       R::Password,        true,  R::General},
        {R::General | R::Password,         0,                  true,  R::General},
    };
    // Each row gets a fresh profile and logic, so no row sees the result of the one before; a
    // failure prints the row as before plus or minus bit, in hex.
    for (const tRightCase &c : cases) {
        tProfil p;
        p.Flags = c.before;
        tSetupProfilLogic logic(p);
        logic.SetRight(c.bit, c.on);
        EXPECT_EQ(logic.Rights(), c.after) << std::hex << "0x" << c.before << (c.on ? " + 0x" : " - 0x") << c.bit;
    }
}

TEST(uSetupProfil, ARightOpenedFromAFileWithoutItsBaseGetsIt)
{
    tProfil p;
    p.Flags = R::Hardware; // hand-edited: hardware without own settings
    // Rights() is read with no SetRight call, so building the logic already adds the missing base
    // right.
    EXPECT_EQ(tSetupProfilLogic(p).Rights(), R::Hardware | R::OwnSettings);
}

// ---- the dialog, driven as an operator would

class uSetupProfilForm : public ::testing::Test {
protected:
    // Members are built in this order, so the scripted UI and the dialog steps exist before the
    // form and are destroyed after it.
    ScriptedUiScope ui;
    ScriptedDialogs dialogs;
    tSetupProfilForm form;

    // A profile that may change its own settings and is protected; its check value comes from
    // MakePasswordCheck over the given text, so later checks can tell whether the stored value
    // still matches that text.
    static tProfil Protected(const std::string &password)
    {
        tProfil p;
        p.Name = "Kántor";
        p.Flags = R::OwnSettings | R::Password;
        p.Psw = MakePasswordCheck(password, 1000);
        return p;
    }
    static QCheckBox *Box(QDialog &d, const char *name) { return d.findChild<QCheckBox *>(name); }
    // A click on the box itself (the widget is wider than its box and caption).
    static void Tick(QDialog &d, const char *name)
    {
        // A real mouse event also emits clicked, which setChecked would not, so handlers tied to
        // either signal run as they would for an operator.
        QTest::mouseClick(Box(d, name), Qt::LeftButton, {}, QPoint(8, Box(d, name)->height() / 2));
    }
    static tPswEdit *Edit(QDialog &d, const char *name) { return d.findChild<tPswEdit *>(name); }
    static void Key(QDialog &d, const char *edit, Qt::Key key) { QTest::keyClick(Edit(d, edit), key); }
    // Types both edits and presses OK in one go; when the two texts differ the dialog stays open
    // and the step carries on, as the mismatch test needs.
    static void Passwords(QDialog &d, const char *first, const char *second)
    {
        ScriptedDialogs::Type(d, "PswEd1", QString::fromUtf8(first));
        ScriptedDialogs::Type(d, "PswEd2", QString::fromUtf8(second));
        ScriptedDialogs::Click(d, "OkBtn");
    }
};

TEST_F(uSetupProfilForm, TickingABoxTicksWhatItNeedsAndUntickingTakesAway)
{
    tProfil p;
    p.Name = "Új profil";
    // With this starting word ModCb begins ticked, so the first click below clears it.
    p.Flags = R::NewProfile;
    dialogs.steps = {[](QDialog &d) {
        EXPECT_FALSE(d.findChild<QLabel *>("DefLbl")->isVisible());
        EXPECT_TRUE(Box(d, "PswCb")->isEnabled());
        EXPECT_FALSE(Edit(d, "PswEd1")->isEnabled()) << "no password edits without protection";
        Tick(d, "ModCb");
        EXPECT_FALSE(Box(d, "ModCb")->isChecked());
        for (const char *name : {"ModOtherCb", "ModHwCb", "ModProfilCb"}) {
            Tick(d, name);
            EXPECT_TRUE(Box(d, "ModCb")->isChecked()) << name << " brings the right to change own settings";
        }
        // SwitchCb is ticked first, so unticking ModCb afterwards shows that only the three
        // dependants go and not every right.
        Tick(d, "SwitchCb");
        Tick(d, "ModCb");
        for (const char *name : {"ModOtherCb", "ModHwCb", "ModProfilCb"})
            EXPECT_FALSE(Box(d, name)->isChecked()) << name;
        EXPECT_TRUE(Box(d, "SwitchCb")->isChecked());
        // Builds the expected end state: ManageProfiles, which brings OwnSettings back, and then
        // protection.
        Tick(d, "ModProfilCb");
        Tick(d, "PswCb");
        EXPECT_TRUE(Edit(d, "PswEd1")->isEnabled());
        EXPECT_EQ(d.focusWidget(), Edit(d, "PswEd1")) << "protecting moves to the password";
        QLineEdit *name = d.findChild<QLineEdit *>("NamEd");
        EXPECT_EQ(name->text(), "Új profil");
        name->setText("Orgonista");
        // A screenshot is saved under the temp folder for a person to look at; nothing compares
        // the picture.
        QDir().mkpath(QDir::temp().filePath("lumora-setup"));
        d.grab().save(QDir::temp().filePath("lumora-setup/setup-profil.png"));
        ScriptedDialogs::Click(d, "OkBtn");
    }};
    // After OK the name, the flags and the password check are written back into p.
    ASSERT_TRUE(form.Execute(p));
    EXPECT_EQ(p.Name, "Orgonista");
    EXPECT_EQ(p.Flags, R::OwnSettings | R::ManageProfiles | R::SwitchProfile | R::Password);
    EXPECT_TRUE(PasswordMatches(p.Psw, "")) << "protected now without typing: the empty password";
    EXPECT_FALSE(PasswordMatches(p.Psw, "x"));
}

TEST_F(uSetupProfilForm, UntouchedEditsKeepThePasswordAndShowBullets)
{
    tProfil p = Protected("titok");
    const std::string before = p.Psw;
    dialogs.steps = {[](QDialog &d) {
        for (const char *name : {"PswEd1", "PswEd2"}) {
            EXPECT_TRUE(Edit(d, name)->text().isEmpty()) << "no stand-in characters";
            // Eight U+25CF characters in the placeholder show that a password is set, while the
            // edit text itself stays empty.
            EXPECT_EQ(Edit(d, name)->placeholderText(), QString(8, QChar(0x25CF)));
            EXPECT_FALSE(Edit(d, name)->Edited());
        }
        ScriptedDialogs::Click(d, "OkBtn");
    }};
    ASSERT_TRUE(form.Execute(p));
    // OK with both edits untouched leaves the stored check value byte for byte.
    EXPECT_EQ(p.Psw, before);

    // Switching protection off keeps the check value; the profile is simply not asked any more.
    dialogs.steps = {[](QDialog &d) {
        // Protected ticked PswCb, so this click unticks it.
        Tick(d, "PswCb");
        ScriptedDialogs::Click(d, "OkBtn");
    }};
    ASSERT_TRUE(form.Execute(p));
    EXPECT_EQ(p.Flags, R::OwnSettings);
    EXPECT_EQ(p.Psw, before);
}

TEST_F(uSetupProfilForm, TypedPasswordsMustMatchAndOnlyTheirCheckIsStored)
{
    tProfil p = Protected("titok");
    // The step captures this so it can read the messages recorded in ui.
    dialogs.steps = {[this](QDialog &d) {
        // "új" and "uj" differ only by an accent, so the comparison must be exact.
        Passwords(d, "új", "uj");
        EXPECT_TRUE(d.isVisible()) << "a mismatch keeps the dialog open";
        EXPECT_EQ(d.focusWidget(), Edit(d, "PswEd2"));
        EXPECT_TRUE(Edit(d, "PswEd1")->placeholderText().isEmpty()) << "no bullets once edited";
        ASSERT_EQ(ui.ui.shown.size(), 1u);
        EXPECT_EQ(ui.ui.shown[0].text, "A jelszó ismétlése eltér!");
        // The old text of the second edit is selected first so the typed text takes its place; the
        // first edit keeps "új", since nothing is added to it.
        Edit(d, "PswEd2")->selectAll();
        Passwords(d, "", "új");
    }};
    ASSERT_TRUE(form.Execute(p));
    EXPECT_TRUE(PasswordMatches(p.Psw, "új"));
    EXPECT_EQ(p.Psw.find("új"), std::string::npos);
    EXPECT_TRUE(form.findChild<tPswEdit *>("PswEd1")->text().isEmpty()) << "the typed text is not kept";

    // The form and ui are reused, so the count of shown messages adds up over both runs and
    // reaches two.
    dialogs.steps = {[](QDialog &d) { Passwords(d, "csak az egyik", ""); }};
    ASSERT_FALSE(form.Execute(p)) << "one entry typed, the other untouched: they differ";
    EXPECT_EQ(ui.ui.shown.size(), 2u);
}

TEST_F(uSetupProfilForm, ClearingBothEditsSetsTheEmptyPassword)
{
    tProfil p = Protected("titok");
    dialogs.steps = {[](QDialog &d) {
        // Backspace and Delete in edits that are already empty change no text but still mark the
        // edits as edited, so OK stores the empty password.
        Key(d, "PswEd1", Qt::Key_Backspace);
        Key(d, "PswEd2", Qt::Key_Delete);
        EXPECT_TRUE(Edit(d, "PswEd1")->Edited());
        ScriptedDialogs::Click(d, "OkBtn");
    }};
    ASSERT_TRUE(form.Execute(p));
    EXPECT_TRUE(PasswordMatches(p.Psw, ""));
    EXPECT_FALSE(PasswordMatches(p.Psw, "titok"));
}

TEST_F(uSetupProfilForm, CancelChangesNothing)
{
    // Cancel comes after a right, the name and a password edit were changed; p must still compare
    // equal to the copy taken before.
    const tProfil before = Protected("titok");
    tProfil p = before;
    dialogs.steps = {[](QDialog &d) {
        Tick(d, "ModCb");
        d.findChild<QLineEdit *>("NamEd")->setText("Más");
        ScriptedDialogs::Type(d, "PswEd1", "x");
        ScriptedDialogs::Click(d, "CancelBtn");
    }};
    EXPECT_FALSE(form.Execute(p));
    EXPECT_EQ(p, before);
}

TEST_F(uSetupProfilForm, TheGeneralProfileSaysSoAndCannotBeProtected)
{
    tProfil p;
    p.Name = "(általános)";
    p.Flags = R::All | R::Password; // a hand-edited file
    dialogs.steps = {[](QDialog &d) {
        // DefLbl is shown here for the general profile, while the new-profile test expects it
        // hidden.
        EXPECT_TRUE(d.findChild<QLabel *>("DefLbl")->isVisible());
        EXPECT_FALSE(Box(d, "PswCb")->isEnabled());
        EXPECT_FALSE(Box(d, "PswCb")->isChecked());
        // The dialog handed to the step is the form itself, so this cast reaches its Caps Lock
        // group.
        auto &form = static_cast<tSetupProfilForm &>(d);
        EXPECT_TRUE(form.CapsLockGrp().Tmr()->isActive()) << "Caps Lock is watched while the form exists";
        // The probe is replaced so Caps Lock reads as on without touching the keyboard, and Poll
        // is called directly instead of waiting for the timer.
        form.CapsLockGrp().SetProbe([] { return true; });
        form.CapsLockGrp().Poll();
        EXPECT_TRUE(form.CapsLockGrp().isVisible());
        d.grab().save(QDir::temp().filePath("lumora-setup/setup-profil-general.png"));
        ScriptedDialogs::Click(d, "OkBtn");
    }};
    ASSERT_TRUE(form.Execute(p));
    // The saved word loses Password but keeps every other right.
    EXPECT_EQ(p.Flags, R::All);
}

} // namespace
