/*
 * Drives the MQTT account dialogs for login, registration, password change, profile and sender
 * choice against the broker and mail service that the fixture provides. Each test pushes a lambda
 * onto dialogs.steps. The Execute call then opens its dialog, and the step runs with that dialog:
 * it types into named line edits and clicks named buttons. A click may start an operation that
 * ends later, so a step calls WaitForEnd before it checks or clicks again. Answers to input
 * prompts and mailed codes are queued before the click that asks for them. After Execute returns,
 * the test checks the io fields, the texts in ui.shown, the mails sent and the broker's accounts.
 */
#include "links/uMqttLogin.h"
#include "links/uMqttProfil.h"
#include "links/uMqttPsw.h"
#include "links/uMqttReceiver.h"
#include "links/uMqttRegistration.h"

#include "core/uRoutines.h"
#include "tests/links/MqttAccountsFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Password of the "kantor" account made in SetUp; LogIn puts it into io, and the tests type it
// wherever the correct current password is wanted.
constexpr const char *kPsw = "Kantor123";

// Returns null when no QLineEdit child has that object name; callers that dereference the result
// at once rely on the dialog having the field.
QLineEdit *Edit(QDialog &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(name);
}

// Because ASSERT_NE sits in a void helper, a missing field ends only this helper, not the calling
// test.
void SetText(QDialog &dialog, const char *name, const QString &text)
{
    QLineEdit *edit = Edit(dialog, name);
    ASSERT_NE(edit, nullptr) << name;
    // Clearing first makes each attempt start from an empty field, whatever an earlier attempt
    // left in it.
    edit->clear();
    ScriptedDialogs::Type(dialog, name, text);
}

// A missing button yields an empty caption, so it shows up as a caption mismatch instead of a null
// dereference.
QString Caption(QDialog &dialog, const char *name)
{
    const auto *button = dialog.findChild<QAbstractButton *>(name);
    return button ? button->text() : QString();
}

} // namespace

class uMqttDialogs : public MqttAccountsFixture {
protected:
    ScriptedDialogs dialogs;
    TempDir dir;

    // Register and Run return an empty string on success. Clearing io afterwards makes every test
    // start with no login, which the profile test's first step relies on.
    void SetUp() override
    {
        ASSERT_EQ(Register("kantor", kPsw, "kantor@plebania.hu"), "");
        ASSERT_EQ(Register("Orgonista", "Orgona123", "orgona@plebania.hu"), "");
        ASSERT_EQ(Run(tMqttMode::ListUsers), "");
        io.UserName.clear();
        io.Password.clear();
        io.Email.clear();
    }

    // Waits inside a dialog step until the operation it started has ended.
    static void WaitForEnd(tMqttDialog &dialog)
    {
        // qWaitFor keeps processing events while it polls, so the operation's replies can arrive;
        // it gives up after 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Running(); }, 10000));
    }

    // The dialog as a picture, kept in $LUMORA_SHOTS when that is set; it must show something.
    void Shot(QDialog &dialog, const char *name)
    {
        const QImage image = dialog.grab().toImage();
        // Without LUMORA_SHOTS the picture goes into the test's temporary folder, so a save always
        // has a target.
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
        image.save(folder + "/" + name + ".png");
        EXPECT_GT(image.width(), 100);
        EXPECT_GT(image.height(), 50);
        // Counts the pixels that differ from the top-left one. For a 400x300 grab, more than 2400
        // must differ (a fiftieth of the area), or the dialog is taken as blank.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixel(x, y) != image.pixel(0, 0);
        EXPECT_GT(drawn, image.width() * image.height() / 50) << name;
    }

    // Sets io as a login would leave it, without asking the broker.
    void LogIn()
    {
        io.UserName = "kantor";
        io.Password = kPsw;
    }
};

TEST_F(uMqttDialogs, LoginTestsTheNameAndPasswordAtTheBroker)
{
    dialogs.steps.push_back([&](QDialog &d) {
        auto &login = static_cast<tMqttLogin &>(d);
        EXPECT_EQ(Caption(d, "LoginBtn"), "&Login");
        EXPECT_EQ(Caption(d, "CancelBtn"), "Még&sem");
        EXPECT_EQ(Caption(d, "ShowPswCk"), "Jelszó &megjelenítése");
        EXPECT_EQ(Edit(d, "PswEd")->echoMode(), QLineEdit::Password);
        // "kan" has 3 letters, under the minimum of 4, so the first shown message is the name
        // error and focus goes back to UserEd.
        SetText(d, "UserEd", "kan");
        ScriptedDialogs::Click(d, "LoginBtn");
        EXPECT_EQ(d.focusWidget(), Edit(d, "UserEd"));
        // The surrounding spaces do not stop the final login, which leaves io.UserName as
        // "kantor".
        SetText(d, "UserEd", " kantor ");
        // Two characters is under the minimum of 6, giving the second shown message.
        SetText(d, "PswEd", "Ő1");
        ScriptedDialogs::Click(d, "LoginBtn");
        // A wrong password passes the local checks and reaches the broker. The inputs stay
        // disabled until it answers, and the refusal leaves io empty.
        SetText(d, "PswEd", "Rossz1234");
        ScriptedDialogs::Click(d, "LoginBtn");
        EXPECT_FALSE(Edit(d, "UserEd")->isEnabled()) << "inputs disabled while the broker is asked";
        WaitForEnd(login);
        EXPECT_TRUE(Edit(d, "UserEd")->isEnabled());
        EXPECT_TRUE(io.UserName.empty() && io.Password.empty());
        SetText(d, "PswEd", kPsw);
        // The check box switches the password field from hidden to plain echo.
        ScriptedDialogs::Click(d, "ShowPswCk");
        EXPECT_EQ(Edit(d, "PswEd")->echoMode(), QLineEdit::Normal);
        Shot(d, "tMqttLogin");
        ScriptedDialogs::Click(d, "LoginBtn");
        WaitForEnd(login);
    });
    // A successful login returns true and fills io. The three shown texts are the two local
    // refusals and the broker's refusal; the success adds none.
    EXPECT_TRUE(tMqttLogin::Execute(accounts, nullptr));
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"tMqttLogin Internet bejelentkezés"}));
    EXPECT_EQ(io.UserName, "kantor");
    EXPECT_EQ(io.Password, kPsw);
    const std::vector<std::string> shown = ShownTexts();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Felhasználónév hiba: Legalább 4 betűből álljon.");
    EXPECT_EQ(shown[1], "Jelszó hiba: Legalább 6 karakterből álljon.");
    EXPECT_EQ(shown[2], "Bejelentkezés nem sikerült! Jól adta meg a nevet/jelszót?\r"
                        "Bejelentkezési hiba: TÉVES ADATOK");
}

TEST_F(uMqttDialogs, RegistrationChecksInOrderVerifiesTheAddressAndMakesTheAccount)
{
    dialogs.steps.push_back([&](QDialog &d) {
        auto &reg = static_cast<tMqttRegistration &>(d);
        EXPECT_EQ(Caption(d, "RegBtn"), "&Regisztráció");
        EXPECT_EQ(Caption(d, "GdprCk"), "Elfogadom az &Adatvédelmi tájékoztatót");
        EXPECT_EQ(Edit(d, "UserEd")->maxLength(), 30);
        EXPECT_EQ(Edit(d, "EmailEd")->maxLength(), 50);
        EXPECT_TRUE(d.findChild<QLabel *>("RulesPnl")->text().startsWith("- Név 4-30 karakter hosszú"));
        EXPECT_TRUE(d.findChild<QLabel *>("GdprLink")->text().contains(mail.BaseUrl()));
        struct Fill {
            const char *name, *email, *psw1, *psw2;
            bool gdpr;
            const char *error, *focus;
        };
        // Each row fails exactly one check while the ones before it pass. This shows the order:
        // name characters, e-mail format, password strength, password match, taken name and taken
        // e-mail (both compared without case), then the privacy consent. Focus lands on the field
        // that failed.
        const Fill fills[] = {
            {"kar/el", "", "", "", false, "Felhasználónév hiba: Technikai okokból csak angol betűk, számok, kötőjel, "
                                          "pont, aláhúzás lehetnek a névben.", "UserEd"},
            {"Kantor.Anna", "anna@", "", "", false, "Email hiba: Érvénytelen email formátum!", "EmailEd"},
            {"Kantor.Anna", "anna@plebania.hu", "kantor12", "", false, "Jelszó hiba: Nincs benne nagybetű.", "Psw1Ed"},
            {"Kantor.Anna", "anna@plebania.hu", "Kantor12", "Kantor13", false, "A két jelszó nem egyezik!", "Psw2Ed"},
            {"ORGONISTA", "anna@plebania.hu", "Kantor12", "Kantor12", false,
             "Ez a felhasználónév már létezik a rendszerben, adjon meg másikat!", "UserEd"},
            {"Kantor.Anna", "Orgona@Plebania.hu", "Kantor12", "Kantor12", false,
             "Ez az email-cím már létezik a rendszerben, adjon meg másikat!", "EmailEd"},
            {"Kantor.Anna", "anna@plebania.hu", "Kantor12", "Kantor12", false,
             "Kérjük, fogadja el az Adatvédelmi tájékoztatót!", "GdprCk"},
        };
        for (const Fill &f : fills) {
            SetText(d, "UserEd", QString::fromUtf8(f.name));
            SetText(d, "EmailEd", QString::fromUtf8(f.email));
            SetText(d, "Psw1Ed", QString::fromUtf8(f.psw1));
            SetText(d, "Psw2Ed", QString::fromUtf8(f.psw2));
            ScriptedDialogs::Click(d, "RegBtn");
            ASSERT_FALSE(ui.shown.empty());
            EXPECT_EQ(ui.shown.back().text, f.error);
            EXPECT_EQ(d.focusWidget() ? d.focusWidget()->objectName() : QString(), f.focus)
                << f.error;
        }
        // Every refused attempt stops before the mail service is called.
        EXPECT_TRUE(mail.Requests().isEmpty()) << "no mail before every check holds";
        ScriptedDialogs::Click(d, "GdprCk");
        // Queues the code that the mail service sends, so the verification prompt after the next
        // click receives it.
        AnswerWithMailedCode();
        Shot(d, "tMqttRegistration");
        ScriptedDialogs::Click(d, "RegBtn");
        EXPECT_FALSE(Edit(d, "UserEd")->isEnabled());
        WaitForEnd(reg);
    });
    EXPECT_TRUE(tMqttRegistration::Execute(accounts, nullptr));
    // Seven shown texts match the seven refused rows, so the successful registration shows
    // nothing.
    EXPECT_EQ(ui.shown.size(), 7u);
    EXPECT_EQ(SentParam("to"), "anna@plebania.hu");
    EXPECT_EQ(SentParam("type"), "0");
    EXPECT_EQ(Login("Kantor.Anna", "Kantor12"), "");
    // The broker's role for the new account grants the Lumora/Kantor.Anna/# topic tree.
    EXPECT_TRUE(broker.CtrlText({"getRole", "s-Kantor2EAnna"}).contains("Lumora/Kantor.Anna/#"));
    // The lowercase lookup finds the account saved as "Kantor.Anna" with its e-mail.
    EXPECT_EQ(accounts.FindUser("kantor.anna")->Email, "anna@plebania.hu");
}

TEST_F(uMqttDialogs, PasswordDialogAsksTheOldPasswordThenSetsTheNewOne)
{
    LogIn();
    dialogs.steps.push_back([&](QDialog &d) {
        auto &psw = static_cast<tMqttPsw &>(d);
        EXPECT_EQ(d.windowTitle(), "Jelszó módosítás");
        SetText(d, "PswOldEd", "Rossz123");
        // The wrong old password is refused before the new ones are compared; the second click
        // fails on the mismatch.
        ScriptedDialogs::Click(d, "OkBtn");
        SetText(d, "PswOldEd", kPsw);
        SetText(d, "PswNew1Ed", "Uj-Jelszo9");
        SetText(d, "PswNew2Ed", "Uj-Jelszo8");
        ScriptedDialogs::Click(d, "OkBtn");
        SetText(d, "PswNew2Ed", "Uj-Jelszo9");
        Shot(d, "tMqttPsw");
        ScriptedDialogs::Click(d, "OkBtn");
        WaitForEnd(psw);
    });
    // The third argument true asks for the old password; on success Execute returns the new
    // password.
    EXPECT_EQ(tMqttPsw::Execute(accounts, nullptr, true), "Uj-Jelszo9");
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"A régi jelszó nem egyezik!", "A két jelszó nem egyezik!",
                                                      "Jelszó sikeresen megváltoztatva."}));
    EXPECT_EQ(Login("kantor", "Uj-Jelszo9"), "");

    // After a forgotten password the old one is not asked.
    dialogs.steps.push_back([&](QDialog &d) {
        EXPECT_FALSE(Edit(d, "PswOldEd")->isEnabled());
        EXPECT_EQ(Edit(d, "PswOldEd")->text(), "******");
        SetText(d, "PswNew1Ed", "Harmadik3");
        SetText(d, "PswNew2Ed", "Harmadik3");
        ScriptedDialogs::Click(d, "OkBtn");
        WaitForEnd(static_cast<tMqttPsw &>(d));
    });
    // With false, PswOldEd is disabled and shows a placeholder, and only the new password is
    // entered.
    io.Password.clear();
    EXPECT_EQ(tMqttPsw::Execute(accounts, nullptr, false), "Harmadik3");
    EXPECT_EQ(Login("kantor", "Harmadik3"), "");
}

TEST_F(uMqttDialogs, ProfileChangesTheAddressAndTheNameThenDeletesTheAccount)
{
    // Without a login every button only asks for one.
    dialogs.steps.push_back([&](QDialog &d) {
        for (const char *name : {"ModPswBtn", "ModEmailBtn", "ModNameBtn", "DelUserBtn"})
            ScriptedDialogs::Click(d, name);
        d.reject();
    });
    EXPECT_FALSE(tMqttProfil::Execute(accounts, nullptr));
    EXPECT_EQ(ShownTexts(), std::vector<std::string>(4, "Módosításhoz először jelentkezzen be!"));
    ui.shown.clear();

    LogIn();
    dialogs.steps.push_back([&](QDialog &d) {
        auto &profil = static_cast<tMqttProfil &>(d);
        EXPECT_EQ(Caption(d, "ModPswBtn"), "Jelszó módosítás");
        EXPECT_EQ(Caption(d, "DelUserBtn"), "FELH. TÖRLÉSE");
        EXPECT_EQ(Caption(d, "CloseBtn"), "Be&zár");
        Shot(d, "tMqttProfil");

        // The password, in its own dialog.
        dialogs.steps.push_back([&](QDialog &psw) {
            EXPECT_TRUE(Edit(psw, "PswOldEd")->isEnabled());
            SetText(psw, "PswOldEd", kPsw);
            SetText(psw, "PswNew1Ed", "Uj-Jelszo9");
            SetText(psw, "PswNew2Ed", "Uj-Jelszo9");
            ScriptedDialogs::Click(psw, "OkBtn");
            WaitForEnd(static_cast<tMqttPsw &>(psw));
        });
        ScriptedDialogs::Click(d, "ModPswBtn");
        // A successful change also updates the password kept in io.
        EXPECT_EQ(io.Password, "Uj-Jelszo9");

        // The e-mail address: the password first, then the new address, then the code mailed there.
        ui.AnswerInput(kPsw);
        ScriptedDialogs::Click(d, "ModEmailBtn"); // "Hibás jelszó!": it is the new one now
        ui.AnswerInput("Uj-Jelszo9");
        // The current address again ends the change with no message and no mail; the shown texts
        // have nothing here.
        ui.AnswerInput("kantor@plebania.hu"); // the current one again: nothing
        ScriptedDialogs::Click(d, "ModEmailBtn");
        ui.AnswerInput("Uj-Jelszo9");
        ui.AnswerInput("orgona@plebania.hu");
        ScriptedDialogs::Click(d, "ModEmailBtn"); // taken
        ui.AnswerInput("Uj-Jelszo9");
        // The spaces are trimmed; the mail goes to the bare address.
        ui.AnswerInput(" uj.cim@plebania.hu ");
        AnswerWithMailedCode();
        ScriptedDialogs::Click(d, "ModEmailBtn");
        // While one operation runs, the other buttons stay disabled, so no second operation can
        // start.
        EXPECT_FALSE(d.findChild<QPushButton *>("ModNameBtn")->isEnabled());
        EXPECT_FALSE(d.findChild<QPushButton *>("DelUserBtn")->isEnabled()) << "no second operation meanwhile";
        WaitForEnd(profil);
        EXPECT_EQ(SentParam("to"), "uj.cim@plebania.hu");
        EXPECT_EQ(SentParam("type"), "2");

        // The name: a taken one is refused, a free one renames the account after the code.
        ui.AnswerInput("orgonista");
        ScriptedDialogs::Click(d, "ModNameBtn");
        // Moves the fixture's clock on by kMailGapMs before each further mailed code.
        now += tMqttAccounts::kMailGapMs;
        ui.AnswerInput("Kantor.Uj");
        AnswerWithMailedCode();
        ScriptedDialogs::Click(d, "ModNameBtn");
        WaitForEnd(profil);
        // The name-change code goes to the address set just before.
        EXPECT_EQ(SentParam("to"), "uj.cim@plebania.hu");
        EXPECT_EQ(SentParam("type"), "3");
        EXPECT_EQ(SentParam("name"), "Kantor.Uj");

        // Deleting: the code mailed to the account's address confirms it.
        now += tMqttAccounts::kMailGapMs;
        AnswerWithMailedCode();
        ScriptedDialogs::Click(d, "DelUserBtn");
        WaitForEnd(profil);
        EXPECT_EQ(SentParam("type"), "4");
    });
    EXPECT_TRUE(tMqttProfil::Execute(accounts, nullptr));
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Jelszó sikeresen megváltoztatva.", "Hibás jelszó!",
                                                      "Ez az email már a rendszerben van. Adjon meg másikat!",
                                                      "Email sikeresen megváltoztatva.", "Ez a felhasználónév már foglalt!",
                                                      "Név sikeresen megváltoztatva.", "Felhasználó törölve."}));
    // The first e-mail click stopped after its password prompt, so the second click's address
    // prompt is the third input.
    ASSERT_GE(ui.inputs.size(), 3u);
    EXPECT_EQ(ui.inputs[0].caption, "Bejelentkezési jelszó");
    EXPECT_TRUE(ui.inputs[0].password);
    EXPECT_EQ(ui.inputs[2].caption, "Email változtatás");
    EXPECT_EQ(ui.inputs[2].prompt, "Adja meg az új email-címet:");
    // Two profile runs and the password dialog opened from the second.
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"tMqttProfil Profil módosítás", "tMqttProfil Profil módosítás",
                                                      "tMqttPsw Jelszó módosítás"}));
    // After the deletion neither the old nor the new name logs in, and io no longer holds a user.
    EXPECT_NE(Login("kantor", "Uj-Jelszo9"), "");
    EXPECT_NE(Login("Kantor.Uj", "Uj-Jelszo9"), "");
    EXPECT_TRUE(io.UserName.empty());
    EXPECT_EQ(Login("Orgonista", "Orgona123"), "") << "the other account is untouched";
}

// Closing a dialog while its operation runs: the late result reaches nothing and shows nothing.
TEST_F(uMqttDialogs, ADialogClosedWhileItsOperationRunsHearsNothingLater)
{
    dialogs.steps.push_back([&](QDialog &d) {
        SetText(d, "UserEd", "Kantor.Anna");
        SetText(d, "EmailEd", "anna@plebania.hu");
        SetText(d, "Psw1Ed", "Kantor12");
        SetText(d, "Psw2Ed", "Kantor12");
        ScriptedDialogs::Click(d, "GdprCk");
        AnswerWithMailedCode();
        ScriptedDialogs::Click(d, "RegBtn");
        // The registration is still running right after the click, and Cancel closes the dialog
        // during it.
        EXPECT_TRUE(static_cast<tMqttDialog &>(d).Running());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_FALSE(tMqttRegistration::Execute(accounts, nullptr));
    // No finish handler is left behind to run for the closed dialog.
    EXPECT_FALSE(io.OnFinish);
    // Waits until the operation has really stopped, then checks that its late result showed
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return io.Stopped(); }, 10000));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(uMqttDialogs, SenderChooserMatchesFoldedNames)
{
    ASSERT_EQ(Register("Kovacs", "Kovacs123", "kovacs@plebania.hu"), "");
    ASSERT_EQ(Register("Tokaji", "Tokaji123", "tokaji@plebania.hu"), "");
    dialogs.steps.push_back([&](QDialog &d) {
        auto *list = d.findChild<QListWidget *>("SenderLst");
        const auto rows = [&] {
            QStringList names;
            for (int i = 0; i < list->count(); ++i)
                names << list->item(i)->text();
            return names;
        };
        EXPECT_EQ(Caption(d, "OkBtn"), "&Fogadás");
        EXPECT_FALSE(d.findChild<QPushButton *>("OkBtn")->isEnabled());
        SetText(d, "SenderEd", QString::fromUtf8("k"));
        // One letter matches the start of names, without regard to case.
        EXPECT_EQ(rows(), (QStringList{"kantor", "Kovacs"})) << "a letter finds the names it begins";
        // "Ó" matches "Orgonista", so accents and case are folded before matching.
        SetText(d, "SenderEd", QString::fromUtf8("Ó"));
        EXPECT_EQ(rows(), (QStringList{"Orgonista"}));
        // Two letters match anywhere in a name: "kantor" and "Tokaji" hold "ka", while "Kovacs"
        // does not.
        SetText(d, "SenderEd", QString::fromUtf8("ká"));
        EXPECT_EQ(rows(), (QStringList{"kantor", "Tokaji"})) << "two letters find the names holding them";
        // The trailing space is ignored, and an exact name enables the Ok button.
        SetText(d, "SenderEd", QString::fromUtf8("KÁNTOR "));
        EXPECT_EQ(rows(), (QStringList{"kantor"}));
        EXPECT_TRUE(d.findChild<QPushButton *>("OkBtn")->isEnabled()) << "an exact name is chosen";
        SetText(d, "SenderEd", "");
        EXPECT_TRUE(rows().isEmpty());
        // "o" leaves only "Orgonista". Down moves focus to the list, and clicking its first row
        // chooses it.
        SetText(d, "SenderEd", "o");
        Edit(d, "SenderEd")->setFocus();
        QTest::keyClick(Edit(d, "SenderEd"), Qt::Key_Down);
        EXPECT_EQ(d.focusWidget(), list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_TRUE(d.findChild<QPushButton *>("OkBtn")->isEnabled());
        Shot(d, "tMqttReceiver");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    // A password in io shows that choosing a sender clears it.
    io.Password = "x";
    EXPECT_TRUE(tMqttReceiver::Execute(accounts, nullptr));
    EXPECT_EQ(io.UserName, "Orgonista");
    EXPECT_TRUE(io.Password.empty());
    EXPECT_EQ(io.Channel, "1");

    // Receiving already: the sender is shown with the list.
    dialogs.steps.push_back([&](QDialog &d) {
        EXPECT_EQ(Edit(d, "SenderEd")->text(), "Orgonista");
        EXPECT_EQ(d.findChild<QListWidget *>("SenderLst")->count(), 1);
        d.reject();
    });
    EXPECT_FALSE(tMqttReceiver::Execute(accounts, nullptr));
}
