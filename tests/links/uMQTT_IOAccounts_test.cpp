/*
 * Tests tMqttAccounts in three parts. The first covers static rules and encoders: password and
 * e-mail checks, the pipe-separated description fields, masked addresses, and the JSON command
 * text with its log form. The second runs account operations against a broker through
 * MqttAccountsFixture, driven by Register, Login and Run with fields set on io. The third covers
 * the e-mail verification flow, driven by scripted ui answers and a mail endpoint. LogCapture
 * collects log lines so the tests can count getClient batches and show that passwords and
 * addresses stay out of the log. Time is the fixture's now, moved by hand across the mail gap and
 * the code lifetime.
 */
#include "links/uMQTT_IOAccounts.h"

#include "tests/links/MqttAccountsFixture.h"

#include <QJsonDocument>
#include <algorithm>

namespace {

// A valid password shared by the account tests: it has digits, upper-case and lower-case letters,
// and is between 6 and 30 bytes long.
constexpr const char *kPsw = "Kantor123";

struct RuleCase {
    const char *text;
    // An empty error means the text is accepted.
    const char *error;
};

} // namespace

TEST(uMQTTIOAccountsRules, PasswordRulesInTheirOrder)
{
    // Each failing case breaks one rule and passes every rule checked before it, which pins the
    // order: at least 6, at most 30, no quote, a digit, an upper-case letter, a lower-case letter.
    // Accented capitals such as Á, Í and Ő count as upper case and á as lower case, so the letter
    // checks look beyond ASCII.
    const RuleCase cases[] = {
        {"Ab1de", "Legalább 6 karakterből álljon."},
        {"Abcdefghij1234567890Abcdefghij1", "Ne legyen hosszabb, mint 30 karakter."},
        {"Abc\"def1", "Technikai okokból nem tartalmazhat idézőjelet."},
        {"AbcDef", "Nincs benne szám."},
        {"abcdeő1", "Nincs benne nagybetű."},
        {"ABCŐÚ12", "Nincs benne kisbetű."},
        {"ÁRVÍZtűrő1", ""},
        {"ŐRSÉGá1", ""},
        {"Abcde1", ""},
    };
    for (const RuleCase &c : cases)
        EXPECT_EQ(tMqttAccounts::CheckPassword(c.text), c.error) << c.text;
    // Bytes are counted: five accented letters are ten bytes.
    EXPECT_EQ(tMqttAccounts::CheckPassword("Ááééí"), "Nincs benne szám.");
}

TEST(uMQTTIOAccountsRules, EmailMustMatchAsAWhole)
{
    // Only a match of the whole text is accepted: a trailing newline, a tail of quotes and commas,
    // a space, a non-ASCII local part or a domain without a dot is refused. Dots, plus signs,
    // hyphens and capitals pass.
    const RuleCase cases[] = {
        {"kantor@plebania.hu", ""},
        {"Kantor.Anna+enek@Szent-Anna.plebania.INFO", ""},
        {"kantor@plebania", "Érvénytelen email formátum!"},
        {"kantor plebania.hu", "Érvénytelen email formátum!"},
        {"kantor@plebania.hu\n", "Érvénytelen email formátum!"},
        {"kantor@plebania.hu\",\"x\":\"y", "Érvénytelen email formátum!"},
        {"kántor@plebania.hu", "Érvénytelen email formátum!"},
    };
    for (const RuleCase &c : cases)
        EXPECT_EQ(tMqttAccounts::CheckEmail(c.text), c.error) << c.text;
}

TEST(uMQTTIOAccountsRules, DescriptionFieldsAndMaskedAddresses)
{
    // In the stored text "||" stands for a literal "|" and a single "|" separates fields. So
    // "a||b|c" gives "a|b" and "c", and fields beyond the text come back empty.
    const auto fields = tMqttAccounts::DecodeDescription("a||b|c");
    EXPECT_EQ(fields[0], "a|b");
    EXPECT_EQ(fields[1], "c");
    EXPECT_EQ(fields[2], "");

    std::array<std::string, 10> profile;
    profile[0] = " Szent Anna | kórus ";
    profile[1] = "a \"b\"";
    profile[9] = "vég";
    // Encoding trims each of the ten fields, doubles pipes and drops double quotes ("a \"b\""
    // becomes "a b"). Each empty field is written as a single space, giving seven " " between the
    // second field and "vég".
    const std::string text = tMqttAccounts::EncodeDescription(profile);
    EXPECT_EQ(text, "Szent Anna || kórus|a b| | | | | | | |vég");
    EXPECT_EQ(tMqttAccounts::DecodeDescription(text)[0], "Szent Anna | kórus");
    EXPECT_EQ(tMqttAccounts::DecodeDescription(text)[9], "vég");

    // The first character of the local part and of the domain are kept, and everything up to the
    // last dot is starred: "mail.plebania" (13 characters) becomes "m" plus 12 stars. A
    // one-character part is starred entirely, as in "*@*.hu".
    EXPECT_EQ(tMqttAccounts::MaskEmail("kantor@plebania.hu"), "k*****@p*******.hu");
    EXPECT_EQ(tMqttAccounts::MaskEmail("k.a@mail.plebania.hu"), "k**@m************.hu");
    EXPECT_EQ(tMqttAccounts::MaskEmail("k@p.hu"), "*@*.hu");
}

TEST(uMQTTIOAccountsRules, CommandTextEscapesEveryValueAndItsLogHidesPasswordsAndAddresses)
{
    const std::vector<tMqttAccounts::tCommand> commands{
        {"createClient",
         {{"username", tMqttAccounts::JsonString("a\\b\"c\n\x01")},
          {"password", tMqttAccounts::JsonString("Titok123")},
          {"textname", tMqttAccounts::JsonString("k@p.hu")}}},
        {"getClient", {{"username", tMqttAccounts::JsonString("ő")}}}};
    const std::string text = tMqttAccounts::CommandMessage(commands, "c0ffee", false);
    EXPECT_EQ(text, "{\"commands\": [{\"command\": \"createClient\", \"username\": \"a\\\\b\\\"c\\n\\u0001\", "
                    "\"password\": \"Titok123\", \"textname\": \"k@p.hu\", \"correlationData\": \"c0ffee\"}, "
                    "{\"command\": \"getClient\", \"username\": \"ő\", \"correlationData\": \"c0ffee\"}]}");
    // Parsing back the text and getting the original username proves that the escaping yields
    // valid JSON that round-trips.
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    ASSERT_TRUE(parsed.isObject());
    EXPECT_EQ(parsed["commands"][0]["username"].toString(), QString::fromUtf8("a\\b\"c\n\x01"));

    // With true, the log form hides the password and textname values but keeps the command names.
    const std::string log = tMqttAccounts::CommandMessage(commands, "c0ffee", true);
    EXPECT_EQ(log.find("Titok123"), std::string::npos);
    EXPECT_EQ(log.find("k@p.hu"), std::string::npos);
    EXPECT_NE(log.find("createClient"), std::string::npos);
}

class uMQTTIOAccounts : public MqttAccountsFixture {};

TEST_F(uMQTTIOAccounts, RoleNamesSpellOtherBytesInHexAndAvoidTakenOnes)
{
    // Bytes other than letters and digits are spelled as two upper-case hex digits after the "s-"
    // prefix ('.' as 2E, '_' as 5F). Once an account with that name is registered, the same call
    // appends 1 to avoid the taken role.
    EXPECT_EQ(accounts.MakeRoleName("abc.def"), "s-abc2Edef");
    ASSERT_EQ(Register("abc.def", kPsw, "abc@plebania.hu"), "");
    EXPECT_EQ(accounts.MakeRoleName("abc.def"), "s-abc2Edef1");
    EXPECT_EQ(accounts.MakeRoleName("ABC_x"), "s-ABC5Fx");
}

// Twelve accounts are fetched in three getClient messages of five, five and two, each after the previous answer.
TEST_F(uMQTTIOAccounts, ListFetchesEveryAccountInBatchesOfFive)
{
    // The fixture's admin account makes the eleven registered here twelve in all, as checked
    // below.
    for (int i = 1; i <= 11; ++i)
        ASSERT_EQ(Register("kantor" + std::to_string(i), kPsw, "k" + std::to_string(i) + "@plebania.hu"), "");
    LogCapture log;
    ASSERT_EQ(Run(tMqttMode::ListUsers), "");

    std::vector<int> batches;
    // Each logged send line is one message, so counting "getClient" within a line gives that
    // batch's size.
    for (const std::string &line : LogCapture::Lines()) {
        if (line.starts_with("MQTT send cmd: ") && line.find("getClient") != std::string::npos) {
            int n = 0;
            for (size_t at = line.find("getClient"); at != std::string::npos; at = line.find("getClient", at + 1))
                ++n;
            batches.push_back(n);
        }
    }
    EXPECT_EQ(batches, (std::vector<int>{5, 5, 2}));
    ASSERT_EQ(accounts.Users().size(), 12u);
    // The lookup ignores surrounding spaces and case: " KANTOR7 " finds kantor7.
    const tMqttUserRec *user = accounts.FindUser(" KANTOR7 ");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->Email, "k7@plebania.hu");
    EXPECT_TRUE(user->HasRole);
    EXPECT_EQ(user->RoleName, "s-kantor7");
    EXPECT_FALSE(accounts.FindUser("admin")->HasRole);
    EXPECT_EQ(accounts.FindUser("nincs"), nullptr);
    // Other users' addresses never reach the log.
    EXPECT_EQ(LogCapture::All().find("@plebania.hu"), std::string::npos) << LogCapture::All();
}

// Register, log in, change the password, the e-mail address and the name, then delete: each against the broker.
TEST_F(uMQTTIOAccounts, AnAccountLivesThroughEveryOperation)
{
    LogCapture log;
    ASSERT_EQ(Register("kantor", kPsw, "kantor@plebania.hu"), "");
    // Registration gives the account a role whose ACL allows publishing under the user's own topic
    // tree.
    EXPECT_TRUE(broker.CtrlText({"getRole", "s-kantor"}).contains("publishClientSend    : allow : Lumora/kantor/#"));
    EXPECT_EQ(Login("kantor", kPsw), "");
    ASSERT_EQ(Run(tMqttMode::ListUsers), "");
    EXPECT_EQ(accounts.FindUser("kantor")->Email, "kantor@plebania.hu");

    // SetPassword reads the account from io.UserName and the new password from io.Password.
    io.UserName = "kantor";
    io.Password = "Uj-Jelszo9";
    ASSERT_EQ(Run(tMqttMode::SetPassword), "");
    EXPECT_EQ(Login("kantor", "Uj-Jelszo9"), "");
    EXPECT_NE(Login("kantor", kPsw), "");

    io.Email = "uj.cim@plebania.hu";
    ASSERT_EQ(Run(tMqttMode::ChangeEmail), "");
    EXPECT_EQ(accounts.FindUser("kantor")->Email, "uj.cim@plebania.hu");

    // Rename reads the new name from io.NewUserName and, on success, writes it into io.UserName.
    io.NewUserName = "kantor2";
    ASSERT_EQ(Run(tMqttMode::Rename), "");
    EXPECT_EQ(io.UserName, "kantor2");
    EXPECT_EQ(accounts.FindUser("kantor"), nullptr);
    EXPECT_EQ(Login("kantor2", "Uj-Jelszo9"), "");
    EXPECT_NE(Login("kantor", "Uj-Jelszo9"), "");
    // The role keeps its old name, s-kantor, but its ACL now points at the new name's topic tree,
    // as the list confirms below.
    EXPECT_TRUE(broker.CtrlText({"getRole", "s-kantor"}).contains("Lumora/kantor2/#"));
    ASSERT_EQ(Run(tMqttMode::ListUsers), "");
    const tMqttUserRec *renamed = accounts.FindUser("kantor2");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->Email, "uj.cim@plebania.hu");
    EXPECT_EQ(renamed->RoleName, "s-kantor");

    ASSERT_EQ(Run(tMqttMode::Delete), "");
    EXPECT_EQ(accounts.FindUser("kantor2"), nullptr);
    // Deleting clears the credentials held in io, so a later operation cannot reuse them.
    EXPECT_TRUE(io.UserName.empty() && io.Password.empty() && io.Email.empty());
    EXPECT_NE(Login("kantor2", "Uj-Jelszo9"), "");
    EXPECT_FALSE(broker.CtrlText({"listRoles"}).contains("s-kantor"));

    EXPECT_EQ(LogCapture::All().find(kPsw), std::string::npos);
    EXPECT_EQ(LogCapture::All().find("Uj-Jelszo9"), std::string::npos);
}

TEST_F(uMQTTIOAccounts, ARenameOntoATakenNameLeavesBothAccountsAsTheyWere)
{
    ASSERT_EQ(Register("kantor", kPsw, "kantor@plebania.hu"), "");
    ASSERT_EQ(Register("orgona", "Orgona123", "orgona@plebania.hu"), "");
    ASSERT_EQ(Run(tMqttMode::ListUsers), "");

    io.UserName = "kantor";
    io.Password = kPsw;
    io.NewUserName = "orgona";
    // The broker's refusal text comes back prefixed with "Parancshiba: ". io.UserName, both
    // logins, the ACL and both list entries stay as before.
    EXPECT_EQ(Run(tMqttMode::Rename), "Parancshiba: Client already exists");
    EXPECT_EQ(io.UserName, "kantor");
    EXPECT_EQ(Login("kantor", kPsw), "");
    EXPECT_EQ(Login("orgona", "Orgona123"), "");
    EXPECT_TRUE(broker.CtrlText({"getRole", "s-kantor"}).contains("Lumora/kantor/#"));
    ASSERT_EQ(Run(tMqttMode::ListUsers), "");
    EXPECT_EQ(accounts.FindUser("kantor")->Email, "kantor@plebania.hu");
    EXPECT_EQ(accounts.FindUser("kantor")->RoleName, "s-kantor");
    EXPECT_EQ(accounts.FindUser("orgona")->Email, "orgona@plebania.hu");
    EXPECT_EQ(accounts.FindUser("orgona")->RoleName, "s-orgona");
}

TEST_F(uMQTTIOAccounts, RefusedCommandsEndWithTheBrokersReasonAndLeaveNothingBehind)
{
    ASSERT_EQ(Register("kantor", kPsw, "kantor@plebania.hu"), "");
    // The same name again with a fresh list: a new role is made, the account refused, the role taken away.
    EXPECT_EQ(Register("kantor", kPsw, "masik@plebania.hu"), "Parancshiba: Client already exists");
    // The second registration made role s-kantor1 because s-kantor was taken. After the broker
    // refused the account, that role must be gone.
    EXPECT_FALSE(broker.CtrlText({"listRoles"}).contains("s-kantor1"));
    EXPECT_EQ(Login("kantor", kPsw), "");

    // A name the list does not know is not deleted nor renamed.
    io.UserName = "ismeretlen";
    EXPECT_EQ(Run(tMqttMode::Delete), "Felhasználó nem található.");
    EXPECT_EQ(Run(tMqttMode::Rename), "Felhasználó nem található.");
}

// Two PCs logged in as the administrator hear each other's answers: one waiting for its own answer ignores the
// other's and ends only with its own time-out.
TEST_F(uMQTTIOAccounts, AnAnswerToAnotherPcIsIgnored)
{
    ASSERT_EQ(Register("kantor", kPsw, "kantor@plebania.hu"), "");

    uint64_t otherNow = 5000;
    // A second client with its own clock and ClientId, sharing the broker account. Only this clock
    // moves below, so its time-out can be placed exactly.
    tMQTT_IO other(globals, [&] { return otherNow; });
    other.ClientId = 200002;
    tMqttAccounts otherAccounts(other, globals);
    bool subscribed = false, finished = false;
    other.OnSubscribed = [&] { subscribed = true; }; // subscribed, its own command held back
    other.OnFinish = [&] { finished = true; };
    other.Start(tMqttMode::ListUsers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscribed; }, 10000));

    LogCapture log;
    ASSERT_EQ(Run(tMqttMode::ListUsers), "");
    // The other PC hears both answers: listClients, and getClient for admin and kantor.
    const auto ignored = [] { return LogCapture::Count("MQTT: an answer to another command ignored"); };
    // The other client heard three answers with another correlation: listClients and two getClient
    // answers. It ignored all three and took no users from them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ignored() == 3; }, 10000)) << ignored();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(otherAccounts.Users().empty());
    // 10 ms short of kCommandMs nothing ends; 10 ms past it, the time-out finishes the operation
    // with its own error text.
    otherNow += tMQTT_IO::kCommandMs - 10;
    other.TimerTick();
    EXPECT_FALSE(finished);
    otherNow += 20;
    other.TimerTick();
    EXPECT_TRUE(finished);
    EXPECT_EQ(other.LastError(), "Időtúllépés...");
}

TEST_F(uMQTTIOAccounts, AnAnswerWithoutResponsesEndsTheOperation)
{
    std::vector<std::string> panel;
    // The error report collects what the panel would show, separate from the LastError text given
    // at the finish.
    io.SetErrorReport([&](const std::string &text) { panel.push_back(text); });
    bool subscribed = false, finished = false;
    io.OnSubscribed = [&] { subscribed = true; }; // the command held back: the next answer is the broken one
    io.OnFinish = [&] { finished = true; };
    io.Start(tMqttMode::ListUsers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscribed; }, 10000));
    // Only the broker may publish answers, so the broken one is handed over as the client hands each one.
    io.OnCommandAnswer("{\"valami\": 1}");
    EXPECT_TRUE(finished);
    EXPECT_EQ(io.LastError(), "Hibás szerver válasz!");
    // A malformed answer gives two texts: one for LastError and another for the error panel. The
    // client also stops.
    EXPECT_EQ(panel, (std::vector<std::string>{"Hibás input"}));
    EXPECT_TRUE(io.Stopped());
}

class uMQTTIOAccountsVerify : public MqttAccountsFixture {};

TEST_F(uMQTTIOAccountsVerify, TheMailedCodeTypedBackVerifiesTheAddress)
{
    AnswerWithMailedCode();
    // The scripted answer types back the code the mail carried, so verification succeeds at the
    // first try.
    EXPECT_TRUE(accounts.VerifyEmail(tMqttVerify::Register, "Szent.Anna", "kantor+enek@plebania.hu"));
    ASSERT_EQ(mail.Requests().size(), 1);
    // The request is percent-encoded ("+" as %2B, "@" as %40); SentParam reads back the decoded
    // value. The type is 0 for Register and 4 for Delete, as checked below.
    EXPECT_TRUE(mail.Requests()[0].startsWith("/mqtt/sendmail.php?to=kantor%2Benek%40plebania.hu&msg="));
    EXPECT_EQ(SentParam("to"), "kantor+enek@plebania.hu");
    EXPECT_EQ(SentParam("type"), "0");
    EXPECT_EQ(SentParam("name"), "Szent.Anna");
    const std::string code = SentParam("msg");
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    ASSERT_EQ(ui.inputs.size(), 1u);
    // The caption shows the masked address: the 11-character "kantor+enek" becomes "k" and 10
    // stars.
    EXPECT_EQ(ui.inputs[0].caption, "Email üzenetet küldtünk k**********@p*******.hu címre");
    EXPECT_EQ(ui.inputs[0].prompt, "Kérem ellenőrizze a bejövő postáját!\rA kapott kódot másolja ide:");
    // Nothing is shown on success: only the input dialog appeared.
    EXPECT_TRUE(ui.shown.empty());

    // A second mail within a minute is refused before any request.
    now += 59999;
    EXPECT_FALSE(accounts.VerifyEmail(tMqttVerify::Delete, "Szent.Anna", "kantor@plebania.hu"));
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Várjon egy percet újabb email küldése előtt!"}));
    EXPECT_EQ(mail.Requests().size(), 1);

    // A minute later a new code goes out: typed with spaces around, it still counts.
    now += 1;
    // Spaces typed around the code are trimmed before it is compared.
    ui.inputAnswers.push_back([this] { return "  " + SentParam("msg") + " "; });
    EXPECT_TRUE(accounts.VerifyEmail(tMqttVerify::Delete, "Szent.Anna", "kantor@plebania.hu"));
    EXPECT_EQ(SentParam("type"), "4");
}

TEST_F(uMQTTIOAccountsVerify, FiveWrongCodesEndTheVerification)
{
    for (int i = 0; i < 5; ++i)
        ui.AnswerInput("x" + std::to_string(i));
    AnswerWithMailedCode(); // a sixth answer, never asked for
    // Each of the first four wrong codes asks whether to retry, and Ok continues. The fifth wrong
    // code ends with the too-many message without asking, so the queued sixth answer is never
    // used.
    ui.answers = {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok, MsgResult::Ok};
    EXPECT_FALSE(accounts.VerifyEmail(tMqttVerify::Register, "kantor", "kantor@plebania.hu"));
    EXPECT_EQ(ui.inputs.size(), 5u);
    ASSERT_EQ(ui.shown.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ui.shown[size_t(i)].text, "A kód nem egyezik! Újrapróbálja?");
        EXPECT_EQ(ui.shown[size_t(i)].caption, "Ellenőrzési hiba");
        EXPECT_EQ(ui.shown[size_t(i)].flags & MsgButtons::ButtonMask, MsgButtons::OkCancel);
    }
    EXPECT_EQ(ui.shown[4].text, "Túl sok hibás kód! Kérjen újat.");
}

TEST_F(uMQTTIOAccountsVerify, CancelExpiryAndMailFailuresEndWithFalse)
{
    // Cancel on the retry question.
    ui.AnswerInput("123");
    // Cancel on the first retry question ends at once, after a single input.
    ui.answers = {MsgResult::Cancel};
    EXPECT_FALSE(accounts.VerifyEmail(tMqttVerify::Register, "kantor", "kantor@plebania.hu"));
    EXPECT_EQ(ui.inputs.size(), 1u);

    // The right code, typed after ten minutes.
    now += tMqttAccounts::kMailGapMs;
    ui.inputAnswers.push_back([this] {
        // The clock jumps past the code lifetime while the dialog is open, so even the right code
        // counts as expired.
        now += tMqttAccounts::kCodeLifeMs + 1;
        return SentParam("msg");
    });
    EXPECT_FALSE(accounts.VerifyEmail(tMqttVerify::Register, "kantor", "kantor@plebania.hu"));
    EXPECT_EQ(ShownTexts().back(), "A kód lejárt! Kérjen újat.");

    // An empty answer ends quietly.
    now += tMqttAccounts::kMailGapMs;
    const size_t shown = ui.shown.size();
    EXPECT_FALSE(accounts.VerifyEmail(tMqttVerify::Register, "kantor", "kantor@plebania.hu"));
    EXPECT_EQ(ui.shown.size(), shown);

    now += tMqttAccounts::kMailGapMs;
    // The mail endpoint answers 200 with a body other than the success reply; that body is shown
    // after the mail-error text.
    mail.Serve("/mqtt/sendmail.php", "NOT SENT: quota");
    EXPECT_FALSE(accounts.VerifyEmail(tMqttVerify::Register, "kantor", "kantor@plebania.hu"));
    EXPECT_EQ(ShownTexts().back(), "Email küldési hiba! \rNOT SENT: quota");

    // The clock does not move here, yet the request is made and its 500 status is shown: the
    // failed mail before did not start the one-minute gap.
    mail.Serve("/mqtt/sendmail.php", "SENT", 500);
    EXPECT_FALSE(accounts.VerifyEmail(tMqttVerify::Register, "kantor", "kantor@plebania.hu"));
    EXPECT_TRUE(ShownTexts().back().starts_with("Internet kapcsolat hiba! (500) ")) << ShownTexts().back();
    // Three inputs in all, one each for the cancel, expiry and empty cases: neither mail failure
    // asked for a code.
    EXPECT_EQ(ui.inputs.size(), 3u);
}
