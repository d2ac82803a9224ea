#include "app/uAppForm.h"

#include "app/uSplash.h"
#include "app/uMain.h"
#include "display/uLmrLst.h"
#include "display/uProjektedForm.h"
#include "store/uTxTar.h"
#include "store/uTxTarLib.h"
#include "core/uGlobals.h"
#include "display/uKottazoGlyphs.h"
#include "editors/uSymbolForm.h"
#include "links/uHttps.h"
#include "links/uNetBase.h"
#include "links/uNetStateRec.h"
#include "setup/uGetPsw.h"
#include "platform/gui/uQtUiServices.h"
#include "platform/gui/uScreenMonitors.h"
#include "platform/uMonitorSource.h"
#include "tests/support/AgedFile.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XorgDummyRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace {

// Runs the start-up over doubles and records what it did, in order.
class StartUpRun {
public:
    TempDir dir;
    tGlobals globals;
    ScriptedUiScope ui;
    std::vector<std::string> events;
    std::deque<bool> tlsAnswers{true};
    int tlsAttempts = 0;
    std::thread::id tlsThread;
    int profileAnswer = 0;
    std::vector<int> profileAsked;

    // The fixture stores are copied, as loading may give verses ids and save their stores.
    StartUpRun()
    {
        for (const char *name : {"program/reggel.lmr", "stores/zsoltar.lmr", "stores/karacsony.lmr"})
            dir.write(name, TempDir::read(std::string(LUMORA_FIXTURES "/uAppForm/") + name));
        globals.SetDirectories(dir.path("program/"), dir.path("stores/"), dir.path("dia/"), dir.path("breviar/"));
    }

    using tNewHttps = std::function<std::unique_ptr<tHttpsClient>()>;

    tStartUpEnv Env(tNewHttps newHttps = {})
    {
        tStartUpEnv env;
        env.Progress = [this](int position, const std::string &text) {
            events.push_back(std::to_string(position) + " " + text);
        };
        env.LoadTls = [this] {
            ++tlsAttempts;
            tlsThread = std::this_thread::get_id();
            const bool ok = tlsAnswers.empty() ? true : tlsAnswers.front();
            if (!tlsAnswers.empty())
                tlsAnswers.pop_front();
            return ok;
        };
        env.SelectProfil = [this](int start) {
            profileAsked.push_back(start);
            events.push_back("profile");
            return profileAnswer;
        };
        env.CreateLinks = [this] { events.push_back("links"); };
        env.StartSymbThread = [this] { events.push_back("symbols"); };
        env.CreateWindows = [this] { events.push_back("windows"); };
        env.NewHttps = std::move(newHttps);
        return env;
    }

    // Runs the sequence, then waits for the broker-id request it started and lets the event loop store the id.
    bool Run(const std::vector<std::string> &args, tNewHttps newHttps = {}, const QString &webService = {})
    {
        const tCommandLine cmd(args);
        if (!webService.isEmpty())
            globals.SetWebService(StdStr(webService));
        tStartUp startUp(globals, cmd, Env(std::move(newHttps)));
        const bool started = startUp.Run();
        if (const std::unique_ptr<tMqttIdRequest> request = startUp.TakeMqttIdRequest()) {
            request->Wait();
            QCoreApplication::sendPostedEvents();
        }
        return started;
    }
};

TEST(uAppForm, SplashShowsEachStepInOrder)
{
    StartUpRun run;
    ASSERT_TRUE(run.Run({}));
    // The song stores move the bar one file at a time, the program folder's first.
    const std::vector<std::string> expected{"0 Betöltés...",     "10 Hálózat...",   "links", "20 Kötetek...",
                                            "20 reggel.lmr",     "35 karacsony.lmr", "50 zsoltar.lmr",
                                            "80 Parancssor...", "symbols",          "profile",
                                            "90 Ablakok...",
                                            "windows",          "100 Főablak..."};
    EXPECT_EQ(run.events, expected);
    EXPECT_TRUE(run.ui.ui.shown.empty());
    ASSERT_EQ(run.globals.KotetCount(), 3);
    EXPECT_FALSE(NotationGlyph(tGlyph::GClef).isNull());
}

struct tRoleCase {
    const char *name;
    std::vector<std::string> args;
    int32_t role;
    bool dual, schola, korus, akkord, kotta;
};
void PrintTo(const tRoleCase &c, std::ostream *os) { *os << c.name; }

class StartUpRoles : public ::testing::TestWithParam<tRoleCase> {};

TEST_P(StartUpRoles, RoleAndSwitchesHoldForTheRun)
{
    const tRoleCase &c = GetParam();
    StartUpRun run;
    ASSERT_TRUE(run.Run(c.args));
    const tGlobalVars &v = run.globals.Vars();
    EXPECT_EQ(v.Role, c.role);
    EXPECT_EQ(v.ForcedDual, c.dual);
    EXPECT_EQ(v.ForcedSchola, c.schola);
    EXPECT_EQ(v.ForcedKorus, c.korus);
    EXPECT_EQ(v.ForcedAkkord, c.akkord);
    EXPECT_EQ(v.ForcedKotta, c.kotta);
    // The stored options themselves stay as they were.
    const tGlobalVars defaults;
    EXPECT_EQ(v.DualOnControl, defaults.DualOnControl);
    EXPECT_EQ(v.ScholaMode, defaults.ScholaMode);
    EXPECT_EQ(v.KorusMode, defaults.KorusMode);
    EXPECT_EQ(v.UseAkkord, defaults.UseAkkord);
    EXPECT_EQ(v.UseKotta, defaults.UseKotta);
    // A projector PC never asks for a profile; every other PC does.
    EXPECT_EQ(run.profileAsked.size(), c.role == PcRole::Projector ? 0u : 1u);
    // There no profile is made current: the defaults stay until the controller's state arrives.
    EXPECT_EQ(run.globals.ProfilIndex(), c.role == PcRole::Projector ? -1 : 0);
    EXPECT_EQ(run.events.back(), "100 Főablak...");
}

INSTANTIATE_TEST_SUITE_P(
    uAppForm, StartUpRoles,
    ::testing::Values(
        tRoleCase{"standAlone", {}, PcRole::StandAlone, false, false, false, false, false},
        tRoleCase{"standAloneAllOptions", {"-dual", "/SCHOLA", "-Korus", "/akkord", "-KOTTA"}, PcRole::StandAlone,
                  true, true, true, true, true},
        tRoleCase{"controller", {"/VEZERLO"}, PcRole::Controller, false, false, false, false, false},
        tRoleCase{"controllerDual", {"-vezerlo", "/dual"}, PcRole::Controller, true, false, false, false, false},
        tRoleCase{"controllerSzkolaKotta", {"-VEZERLO", "-szkola", "/kotta"}, PcRole::Controller, false, true,
                  false, false, true},
        tRoleCase{"projector", {"-vetito"}, PcRole::Projector, false, false, false, false, false},
        tRoleCase{"projectorKorusAkkord", {"/VETITO", "-korus", "-akkord"}, PcRole::Projector, false, false, true,
                  true, false},
        tRoleCase{"bothRolesMakeController", {"-VeTiTo", "/vezerlo"}, PcRole::Controller, false, false, false,
                  false, false},
        tRoleCase{"songOrderFileIsNoSwitch", {"/home/x/ma.dia", "-dual"}, PcRole::StandAlone, true, false, false,
                  false, false}));

// The start profile stored is not the first one, so that a start that asked from the default would be seen.
TEST(uAppForm, ProfileSelectionStartsFromTheStoredStartProfile)
{
    StartUpRun run;
    const std::string file = run.dir.path("config/registry.reg");
    tGlobals earlier;
    earlier.SetRegistryFile(file);
    earlier.SetMqttId(123456); // a stored id: nothing is asked of the web service
    earlier.SetProfilCount(3);
    earlier.SetStartProfilIndex(2);
    ASSERT_TRUE(earlier.SaveToRegistry());
    run.globals.SetRegistryFile(file);
    ASSERT_TRUE(run.Run({}));
    ASSERT_EQ(run.profileAsked.size(), 1u);
    EXPECT_EQ(run.profileAsked[0], 2);
}

TEST(uAppForm, CancelledProfileSelectionStopsBeforeTheWindows)
{
    StartUpRun run;
    run.profileAnswer = -1;
    EXPECT_FALSE(run.Run({}));
    const std::vector<std::string> expected{"0 Betöltés...",    "10 Hálózat...",    "links",
                                            "20 Kötetek...",    "20 reggel.lmr",    "35 karacsony.lmr",
                                            "50 zsoltar.lmr",   "80 Parancssor...", "symbols",
                                            "profile"};
    EXPECT_EQ(run.events, expected);
    EXPECT_EQ(run.globals.Vars().MqttId, 0);
}

// A store file gone while its backup is there: the first start asks whether to load the copy and writes the store
// back under its own name; the next start finds the store and asks nothing.
TEST(uAppForm, ALostStoreLoadedFromItsCopyIsAskedAboutOnce)
{
    StartUpRun run;
    const std::string store = run.dir.path("stores/zsoltar.lmr");
    ASSERT_TRUE(QFile::rename(QStr(store), QStr(run.dir.path("stores/zsoltar.bak"))));
    run.ui.ui.answers = {MsgResult::Yes};
    ASSERT_TRUE(run.Run({}));
    ASSERT_EQ(run.ui.ui.shown.size(), 1u);
    EXPECT_EQ(run.ui.ui.shown[0].caption, "Kérdés");
    EXPECT_NE(run.ui.ui.shown[0].text.find("\"" + store + "\""), std::string::npos) << run.ui.ui.shown[0].text;
    EXPECT_EQ(run.globals.KotetCount(), 3);
    EXPECT_TRUE(TempDir::exists(store));

    run.ui.ui.shown.clear();
    ASSERT_TRUE(run.Run({})); // the next start
    EXPECT_TRUE(run.ui.ui.shown.empty()) << run.ui.ui.shown[0].text;
    ASSERT_EQ(run.globals.KotetCount(), 3);
    EXPECT_NE(FindKotet(*run.globals.KotetList(), "Zsoltárok"), nullptr);
}

struct tTlsCase {
    const char *name;
    std::deque<bool> answers;
    int attempts;
    bool loaded;
};
void PrintTo(const tTlsCase &c, std::ostream *os) { *os << c.name; }

class StartUpTls : public ::testing::TestWithParam<tTlsCase> {};

TEST_P(StartUpTls, TriesTwiceAndWarnsOnce)
{
    const tTlsCase &c = GetParam();
    StartUpRun run;
    run.tlsAnswers = c.answers;
    const tCommandLine cmd({});
    tStartUp startUp(run.globals, cmd, run.Env());
    ASSERT_TRUE(startUp.Run());
    EXPECT_EQ(run.tlsAttempts, c.attempts);
    EXPECT_NE(run.tlsThread, std::this_thread::get_id()); // the library loads off the GUI thread
    EXPECT_EQ(startUp.TlsLoaded(), c.loaded);
    if (c.loaded) {
        EXPECT_TRUE(run.ui.ui.shown.empty());
    } else {
        ASSERT_EQ(run.ui.ui.shown.size(), 1u);
        EXPECT_EQ(run.ui.ui.shown[0].text, "Internet SSL kapcsolat sikertelen!");
        EXPECT_EQ(run.ui.ui.shown[0].caption, "Hiba történt!");
    }
    // The start-up goes on either way.
    EXPECT_EQ(run.events.back(), "100 Főablak...");
}

INSTANTIATE_TEST_SUITE_P(uAppForm, StartUpTls,
                         ::testing::Values(tTlsCase{"loadsAtOnce", {true}, 1, true},
                                           tTlsCase{"loadsAtSecondTry", {false, true}, 2, true},
                                           tTlsCase{"neverLoads", {false, false}, 2, false}));

// ---- the broker id over the loopback HTTPS server

class StartUpMqttId : public ::testing::Test {
protected:
    HttpsTestServer server;
    StartUpRun run;

    void SetUp() override { ASSERT_GT(server.Port(), 0); }
    // A client that trusts the test server's CA.
    std::unique_ptr<tHttpsClient> Trusting()
    {
        auto https = std::make_unique<tHttpsClient>();
        https->AddCaCertificates(server.Ca());
        return https;
    }
    bool Start() { return run.Run({}, [this] { return Trusting(); }, server.BaseUrl()); }
};

TEST_F(StartUpMqttId, StoresTheIdTheWebServiceGives)
{
    server.Serve("/mqtt/generate_id.php", "123456");
    ASSERT_TRUE(Start());
    EXPECT_EQ(run.globals.Vars().MqttId, 123456);
    EXPECT_TRUE(run.ui.ui.shown.empty());
}

TEST_F(StartUpMqttId, AnswersThatHoldNoIdStoreNothingAndSayNothing)
{
    struct tAnswer {
        QByteArray body;
        int status;
    };
    for (const tAnswer &a : {tAnswer{"99999", 200}, tAnswer{"1000000", 200}, tAnswer{"szó", 200},
                             tAnswer{"", 200}, tAnswer{"123456", 404}, tAnswer{"123456", 500}}) {
        server.Serve("/mqtt/generate_id.php", a.body, a.status);
        EXPECT_TRUE(Start());
        EXPECT_EQ(run.globals.Vars().MqttId, 0) << a.body.toStdString() << " " << a.status;
    }
    EXPECT_TRUE(run.ui.ui.shown.empty());
}

TEST_F(StartUpMqttId, UntrustedServerStoresNothing)
{
    server.Serve("/mqtt/generate_id.php", "123456");
    ASSERT_TRUE(run.Run({}, [] { return std::make_unique<tHttpsClient>(); }, server.BaseUrl()));
    EXPECT_EQ(run.globals.Vars().MqttId, 0);
    EXPECT_TRUE(run.ui.ui.shown.empty());
}

// The windows come up before the web service answers: the request runs on a worker thread and the id reaches the
// settings through the event loop afterwards.
TEST_F(StartUpMqttId, TheWindowsDoNotWaitForTheAnswer)
{
    server.Serve("/mqtt/generate_id.php", "345678");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id requestThread;
    const tCommandLine cmd({});
    run.globals.SetWebService(StdStr(server.BaseUrl()));
    tStartUp startUp(run.globals, cmd, run.Env([&] {
        requestThread = std::this_thread::get_id();
        released.wait(); // the answer is held back until the sequence has ended
        return Trusting();
    }));
    ASSERT_TRUE(startUp.Run());
    EXPECT_EQ(run.events.back(), "100 Főablak...");
    EXPECT_EQ(run.globals.Vars().MqttId, 0);
    release.set_value();
    const std::unique_ptr<tMqttIdRequest> request = startUp.TakeMqttIdRequest();
    ASSERT_TRUE(request);
    request->Wait();
    EXPECT_NE(requestThread, std::this_thread::get_id());
    EXPECT_EQ(run.globals.Vars().MqttId, 0); // stored from the GUI thread's event loop, not from the worker
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(run.globals.Vars().MqttId, 345678);
}

// An id that arrives after the request was dropped (the program is ending) is not stored.
TEST_F(StartUpMqttId, ADroppedRequestStoresNothing)
{
    server.Serve("/mqtt/generate_id.php", "345678");
    const tCommandLine cmd({});
    run.globals.SetWebService(StdStr(server.BaseUrl()));
    tStartUp startUp(run.globals, cmd, run.Env([this] { return Trusting(); }));
    ASSERT_TRUE(startUp.Run());
    startUp.TakeMqttIdRequest().reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(run.globals.Vars().MqttId, 0);
}

TEST_F(StartUpMqttId, AStoredIdIsKept)
{
    server.Serve("/mqtt/generate_id.php", "222222");
    run.globals.SetMqttId(654321);
    ASSERT_TRUE(Start());
    EXPECT_EQ(run.globals.Vars().MqttId, 654321);
}

TEST_F(StartUpMqttId, NoRequestWithoutTls)
{
    server.Serve("/mqtt/generate_id.php", "123456");
    run.tlsAnswers = {false, false};
    ASSERT_TRUE(Start());
    EXPECT_EQ(run.globals.Vars().MqttId, 0);
}

TEST(uAppFormMqttId, OnlyASixDigitAnswerOf200IsAnId)
{
    const auto answer = [](int status, const QByteArray &body) {
        tHttpsResult r;
        r.Status = status;
        r.Body = body;
        return tStartUp::MqttIdFromAnswer(r);
    };
    EXPECT_EQ(answer(200, "100000"), 100000);
    EXPECT_EQ(answer(200, "999999\r\n"), 999999);
    EXPECT_EQ(answer(200, "99999"), 0);
    EXPECT_EQ(answer(200, "1000000"), 0);
    EXPECT_EQ(answer(200, "-123456"), 0);
    EXPECT_EQ(answer(200, "12345x"), 0);
    EXPECT_EQ(answer(200, "0x1E240"), 0);
    EXPECT_EQ(answer(301, "123456"), 0);
}

// ---- the application-wide error report

TEST(uAppFormErrors, BeforeTheMainWindowABoxTitledHibaShowsTheText)
{
    ScriptedUiScope ui;
    tAppErrorReport report;
    report.AppException("Nem tal\xE1lhat\xF3: \xE9nek.lmr"); // Windows-1250
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].caption, "HIBA!");
    EXPECT_EQ(ui.ui.shown[0].text, "Nem található: ének.lmr");
    EXPECT_EQ(ui.ui.shown[0].flags & MsgIcons::IconMask, MsgIcons::Stop);
}

TEST(uAppFormErrors, OnceTheMainWindowExistsItsErrorReportTakesTheText)
{
    ScriptedUiScope ui;
    tAppErrorReport report;
    std::vector<std::string> panel;
    report.SetMainWindow([&panel](const std::string &text) { panel.push_back(text); });
    report.AppException("\xD5sz"); // Windows-1250 "Ő"
    report.AppException("már UTF-8: ő");
    EXPECT_TRUE(ui.ui.shown.empty());
    EXPECT_EQ(panel, (std::vector<std::string>{"Ősz", "már UTF-8: ő"}));
}

} // namespace

namespace {

TEST(uAppFormAnchor, StartsBehindTheSplashAndShowsTheMainWindow)
{
    StartUpRun run;
    run.globals.SetMqttId(123456); // a stored id: nothing is asked of the web service
    const tCommandLine cmd({"-dual"});
    tAppErrorReport errors;
    tAppForm anchor(run.globals, cmd, errors);
    EXPECT_EQ(anchor.geometry(), QRect(0, 0, 1, 1));
    EXPECT_FALSE(anchor.isEnabled());
    ASSERT_TRUE(anchor.FormCreate());
    EXPECT_FALSE(SymbThreadRunning()) << "the symbol scan waits for the main window's first paint";
    EXPECT_EQ(TSplashForm::Instance(), nullptr);
    EXPECT_TRUE(run.globals.Vars().ForcedDual);
    EXPECT_TRUE(run.ui.ui.shown.empty());

    TMainForm *shown = TMainForm::Instance();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    ASSERT_NE(shown->ProjektedForm(), nullptr);
    EXPECT_EQ(shown->LmrLst().Browser().StoreCount(), 3) << "the browser offers the loaded stores";
}

TEST(uAppFormAnchor, AfterFirstPaintRunsOnceWhenTheWindowHasPaintedOrIsHidden)
{
    for (const bool hiddenFirst : {false, true}) {
        QWidget window;
        int calls = 0;
        AfterFirstPaint(window, [&] { ++calls; });
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 0) << hiddenFirst;
        window.show();
        if (hiddenFirst)
            window.hide();
        else
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1) << hiddenFirst;
        window.show();
        window.repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1) << "once: " << hiddenFirst;
    }
}

} // namespace

// ---- the settings read at start-up and the profile selection

namespace {

tProfil Profile(const std::string &name, const std::string &password = {}, bool protectedByPassword = false)
{
    tProfil p;
    p.Name = name;
    p.Flags = ProfilRight::OwnSettings | (protectedByPassword ? ProfilRight::Password : 0);
    p.Psw = protectedByPassword ? MakePasswordCheck(password, 1000) : std::string();
    return p;
}

TEST(uAppFormSettings, TheRegistryIsReadBeforeTheProfileIsChosen)
{
    StartUpRun run;
    const std::string file = run.dir.path("config/registry.reg");
    {
        tGlobals earlier;
        earlier.SetRegistryFile(file);
        earlier.SetMqttId(777777);
        earlier.SetProfilCount(2);
        earlier.SetProfil(1, Profile("Kántor"));
        earlier.SetStartProfilIndex(1);
        ASSERT_TRUE(earlier.SaveToRegistry());
    }
    run.globals.SetRegistryFile(file);
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.globals.Vars().MqttId, 777777);
    EXPECT_EQ(run.profileAsked, (std::vector<int>{1}));
    run.profileAnswer = 1;
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.globals.ProfilIndex(), 1);
    EXPECT_EQ(run.globals.Profil().Name, "Kántor");
}

TEST(uAppFormSettings, ACancelledSelectionWritesNothing)
{
    StartUpRun run;
    const std::string file = run.dir.path("config/registry.reg");
    {
        tGlobals earlier;
        earlier.SetRegistryFile(file);
        earlier.SetProfilCount(2);
        ASSERT_TRUE(earlier.SaveToRegistry());
    }
    const std::string before = TempDir::read(file);
    run.globals.SetRegistryFile(file);
    run.profileAnswer = -1;
    EXPECT_FALSE(run.Run({"-dual", "/vezerlo"}));
    EXPECT_EQ(TempDir::read(file), before);
    EXPECT_EQ(QDir(QString::fromStdString(run.dir.path("config"))).entryList(QDir::Files),
              QStringList{"registry.reg"});
}

TEST(uAppFormSettings, RoleAndSwitchesNeverReachTheRegistry)
{
    StartUpRun run;
    const std::string file = run.dir.path("config/registry.reg");
    run.globals.SetRegistryFile(file);
    ASSERT_TRUE(run.Run({"-dual", "/vezerlo", "-schola", "-korus", "-akkord", "-kotta"}));
    ASSERT_TRUE(run.globals.SaveToRegistry());
    tGlobals later;
    later.SetRegistryFile(file);
    ASSERT_TRUE(later.LoadFromRegistry());
    const tGlobalVars defaults;
    EXPECT_EQ(later.Vars().Role, PcRole::StandAlone);
    EXPECT_FALSE(later.Vars().ForcedDual || later.Vars().ForcedSchola || later.Vars().ForcedKorus ||
                 later.Vars().ForcedAkkord || later.Vars().ForcedKotta);
    EXPECT_EQ(later.Vars().DualOnControl, defaults.DualOnControl);
    EXPECT_EQ(later.Vars().ScholaMode, defaults.ScholaMode);
    EXPECT_EQ(later.Vars().UseAkkord, defaults.UseAkkord);
}


// The command line's role decides for good whether the copy writes the settings: a "/VETITO" copy writes nothing,
// even when the settings dialog makes it stand-alone for the run; a copy started otherwise writes them, even when
// the dialog makes it a projector PC for the run.
TEST(uAppFormSettings, OnlyACopyStartedWithVetitoNeverWritesTheSettings)
{
    struct {
        std::vector<std::string> args;
        int32_t playing;
        bool written;
    } const cases[] = {
        {{"/VETITO"}, PcRole::StandAlone, false},
        {{}, PcRole::Projector, true},
        {{"-vezerlo"}, PcRole::Projector, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no switch" : c.args[0]);
        StartUpRun run;
        const std::string file = run.dir.path("config/registry.reg");
        run.globals.SetRegistryFile(file);
        ASSERT_TRUE(run.Run(c.args));
        run.globals.SetRole(c.playing);
        EXPECT_TRUE(run.globals.SaveToRegistry());
        EXPECT_EQ(TempDir::exists(file), c.written);
    }
}

// The registry of an earlier run: the general profile and "Kántor", protected by the password "titok".
void TwoProfilesStored(StartUpRun &run)
{
    const std::string file = run.dir.path("config/registry.reg");
    tGlobals earlier;
    earlier.SetRegistryFile(file);
    earlier.SetMqttId(123456); // a stored id: nothing is asked of the web service
    earlier.SetProfilCount(2);
    earlier.SetProfil(1, Profile("Kántor", "titok", true));
    ASSERT_TRUE(earlier.SaveToRegistry());
    run.globals.SetRegistryFile(file);
}

void ChooseKantor(QDialog &list)
{
    auto *names = list.findChild<QListWidget *>("ProfilLst");
    ASSERT_EQ(names->count(), 2);
    EXPECT_EQ(names->item(0)->text(), "(általános)");
    EXPECT_EQ(names->item(1)->text(), "Kántor");
    names->setCurrentRow(1);
    ScriptedDialogs::Click(list, "OkBtn");
}

// With two profiles and no start profile the choice is asked while the splash is up: it must be seen.
TEST(uAppFormAnchor, TheProfileChoiceIsNotHiddenByTheSplash)
{
    StartUpRun run;
    TwoProfilesStored(run);
    ScriptedDialogs dialogs;
    bool splashInView = true;
    dialogs.steps = {[&](QDialog &list) {
        splashInView = TSplashForm::Instance() && TSplashForm::Instance()->isVisible();
        ScriptedDialogs::Click(list, "CancelBtn");
    }};
    const tCommandLine cmd({});
    tAppErrorReport errors;
    tAppForm anchor(run.globals, cmd, errors);
    EXPECT_FALSE(anchor.FormCreate());
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"SelectProfilForm Válasszon profilt!"});
    EXPECT_FALSE(splashInView);
}

TEST(uAppFormAnchor, AtStartUpTheListAndThePromptAskAndCancelEndsTheProgram)
{
    StartUpRun run;
    TwoProfilesStored(run);
    ScriptedDialogs dialogs;
    dialogs.steps = {
        [](QDialog &list) {
            ChooseKantor(list); // wrong password, then the prompt is cancelled: the list stays
            EXPECT_TRUE(list.isVisible());
            ScriptedDialogs::Click(list, "CancelBtn");
        },
        [](QDialog &prompt) {
            tCapsLockHint &hint = static_cast<TGetPswForm &>(prompt).CapsLockGrp();
            EXPECT_FALSE(hint.isVisible());
            hint.SetProbe([] { return true; });
            hint.Poll(); // the next tick sees Caps Lock on
            EXPECT_TRUE(hint.isVisible());
            ScriptedDialogs::Type(prompt, "PswEd", "TITOK");
            ScriptedDialogs::Click(prompt, "OkBtn");
        },
        [](QDialog &prompt) { ScriptedDialogs::Click(prompt, "CancelBtn"); },
    };
    const tCommandLine cmd({});
    tAppErrorReport errors;
    tAppForm anchor(run.globals, cmd, errors);
    EXPECT_FALSE(anchor.FormCreate()) << "the program ends";
    EXPECT_EQ(TMainForm::Instance(), nullptr) << "before any window";
    EXPECT_EQ(TSplashForm::Instance(), nullptr);
    EXPECT_EQ(run.globals.ProfilIndex(), -1);
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"SelectProfilForm Válasszon profilt!",
                                                      "GetPswForm Kántor - Lumora jelszó",
                                                      "GetPswForm Kántor - Lumora jelszó"}));
    ASSERT_EQ(run.ui.ui.shown.size(), 1u);
    EXPECT_EQ(run.ui.ui.shown[0].text, "Hibás jelszó!");
}

TEST(uAppFormAnchor, AtStartUpTheRightPasswordEntersTheChosenProfile)
{
    StartUpRun run;
    TwoProfilesStored(run);
    ScriptedDialogs dialogs;
    dialogs.steps = {
        ChooseKantor,
        [](QDialog &prompt) {
            ScriptedDialogs::Type(prompt, "PswEd", "titok");
            ScriptedDialogs::Click(prompt, "OkBtn");
        },
    };
    const tCommandLine cmd({});
    tAppErrorReport errors;
    tAppForm anchor(run.globals, cmd, errors);
    ASSERT_TRUE(anchor.FormCreate());
    EXPECT_EQ(run.globals.ProfilIndex(), 1);
    EXPECT_EQ(run.globals.Profil().Name, "Kántor");
    ASSERT_NE(TMainForm::Instance(), nullptr);
    EXPECT_TRUE(TMainForm::Instance()->isVisible());
    EXPECT_TRUE(run.ui.ui.shown.empty());
}

} // namespace

// ---- a projector PC started with the controller's messages waiting in the shared folder

namespace {

// The projection window's first paint: the frame it puts on the wall.
class tFirstProjectedFrame final : public QObject {
public:
    QImage Frame;
    bool Painted = false;
    tFirstProjectedFrame() { qApp->installEventFilter(this); }
    ~tFirstProjectedFrame() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = event->type() == QEvent::Paint ? qobject_cast<tProjektedForm *>(watched) : nullptr;
        if (window && !Painted) {
            Painted = true;
            Frame = window->Logic().Frame().ComposedFrame();
        }
        return false;
    }
};

// The state a controller sends while it projects a slide: yellow text on dark blue, blanked in dark red.
tNetStateRec ProjectingState()
{
    tNetStateRec state;
    state.BkColor = 0x800000;
    state.TxtColor = 0x00FFFF;
    state.BlankColor = 0x000080;
    state.FontSize = 40;
    state.FontName = "DejaVu Sans";
    state.Spacing100 = 100;
    state.AutoResize = true;
    state.BgMode = 1;
    state.Projecting = true;
    return state;
}

// How many pixels of area show colour, looking at every step-th pixel each way.
size_t PixelsOf(const QImage &image, const QRect &area, QRgb colour, int step = 1)
{
    size_t count = 0;
    for (int y = area.top(); y <= area.bottom(); y += step)
        for (int x = area.left(); x <= area.right(); x += step)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// How the controller's messages wait in the shared folder when the projector PC starts.
struct tWaitingCase {
    const char *name;
    bool leftTaken;     // a run killed while it took them left them under their taken names
    bool picture;       // the slide is a picture
    bool olderPicture;  // the killed run was taking an older picture slide when the text came
};
void PrintTo(const tWaitingCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class uAppFormProjectorStart : public ::testing::TestWithParam<tWaitingCase> {};

// What the controller sent while the projector PC was off waits in the shared folder, for a second and more: the
// projector PC's links start with the settings, before the windows, and take it at their first poll while the
// splash runs events; the projection window's first frame shows the slide, projected. After a killed run the newest
// slide wins, whatever was put back.
TEST_P(uAppFormProjectorStart, WhatWaitedInTheFolderIsInTheFirstFrame)
{
    const tWaitingCase &c = GetParam();
    StartUpRun run;
    const std::string folder = run.dir.path("net");
    ASSERT_TRUE(QDir().mkpath(QStr(folder)));
    const std::string file = run.dir.path("config/registry.reg");
    {
        tGlobals earlier;
        earlier.SetRegistryFile(file);
        earlier.SetMqttId(123456);
        earlier.SetHasNet(true);
        earlier.SetNetOnIP(false);
        earlier.SetNetDir(folder);
        ASSERT_TRUE(earlier.SaveToRegistry());
    }
    run.globals.SetRegistryFile(file);
    const tNetFolder net(folder); // as the controller's sender writes
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string png = run.dir.path("piros.png");
    ASSERT_TRUE(red.save(QStr(png)));
    tLiteral slide;
    slide.Name = "Korai üzenet";
    slide.Lines = {"Győzelmet vett Jézus"};
    ASSERT_EQ(net.WriteMessage(tNetKind::State, ProjectingState().Encode()), tNetWriteResult::Ok);
    std::vector<tNetFile> messages = {tNetFile::State};
    if (c.picture || c.olderPicture) {
        ASSERT_EQ(net.WritePicture(tNetKind::Pic, png), tNetWriteResult::Ok);
        messages.insert(messages.end(), {tNetFile::Pic, tNetFile::PicExt});
    }
    if (!c.picture) {
        ASSERT_EQ(net.WriteMessage(tNetKind::Text, EncodeFolderText(slide, "")), tNetWriteResult::Ok);
        messages.push_back(tNetFile::Text);
    }
    for (const tNetFile message : messages) {
        const bool older = c.olderPicture && message != tNetFile::Text && message != tNetFile::State;
        ASSERT_NO_FATAL_FAILURE(Age(net.PathOf(message), older ? 4 : 2));
        if (c.leftTaken && (!c.olderPicture || older)) {
            ASSERT_EQ(std::rename(net.PathOf(message).c_str(), net.TakenPath(message).c_str()), 0);
        }
    }

    const tFirstProjectedFrame first;
    const tCommandLine cmd({"/VETITO"});
    tAppErrorReport errors;
    tAppForm anchor(run.globals, cmd, errors);
    ASSERT_TRUE(anchor.FormCreate());
    ASSERT_NE(TMainForm::Instance(), nullptr);
    tProjektedForm *projection = TMainForm::Instance()->ProjektedForm();
    ASSERT_NE(projection, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Painted; }, 10000)) << "the projection window never painted";

    const QImage &frame = first.Frame;
    const QString folderOfShots = qEnvironmentVariable("LUMORA_SHOTS", QStr(run.dir.path()));
    QDir().mkpath(folderOfShots);
    EXPECT_TRUE(frame.save(folderOfShots + "/projector-first-frame-" + c.name + ".png"));
    ASSERT_FALSE(frame.isNull()) << "the first frame is empty";
    EXPECT_TRUE(projection->Logic().Projecting());
    const tTxBase *shown = projection->Logic().CurrentItem();
    const size_t pixels = size_t(frame.width()) * size_t(frame.height());
    if (c.picture) {
        EXPECT_EQ(shown, nullptr) << "the received picture";
        EXPECT_GT(PixelsOf(frame, frame.rect(), qRgb(255, 0, 0)) * 4, pixels) << "the picture is drawn";
        return;
    }
    EXPECT_GT(DrawnColours(frame), 8u) << "the first frame is drawn";
    EXPECT_GT(PixelsOf(frame, frame.rect(), qRgb(0, 0, 0x80)) * 2, pixels) << "projected, in the state's background";
    EXPECT_GT(PixelsOf(frame, frame.rect(), qRgb(255, 255, 0)), 100u) << "the text is drawn in the state's text colour";
    EXPECT_EQ(PixelsOf(frame, frame.rect(), qRgb(255, 0, 0)), 0u) << "no older picture over it";
    EXPECT_EQ(shown ? shown->Name : std::string(), "Korai üzenet");
}

INSTANTIATE_TEST_SUITE_P(uAppForm, uAppFormProjectorStart,
                         ::testing::Values(tWaitingCase{"waiting", false, false, false},
                                           tWaitingCase{"leftTaken", true, false, false},
                                           tWaitingCase{"picture", false, true, false},
                                           tWaitingCase{"pictureLeftTaken", true, true, false},
                                           tWaitingCase{"newerTextOverAnOlderPictureLeftTaken", true, false, true}),
                         [](const ::testing::TestParamInfo<tWaitingCase> &info) { return info.param.name; });

namespace {

// Minimising the main window takes the projection down with it; restoring brings the projection back on its
// monitor (the second one) behind the main window, with the log lines of each step. It runs on two real
// monitors: on the offscreen platform the test starts itself again on an Xorg of its own.
const char *const kRestoreTest = "uAppFormTwoMonitors.MinimiseAndRestoreBringTheProjectionBack";

std::vector<std::string> &LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Both monitors as one picture, as they stand side by side.
QImage Desktop()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QRect all;
    for (QScreen *screen : screens)
        all |= screen->geometry();
    QImage image(all.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (QScreen *screen : screens)
        painter.drawPixmap(screen->geometry().topLeft() - all.topLeft(), screen->grabWindow(0));
    return image;
}

bool Holds(const QImage &image, const QRect &area, QRgb colour)
{
    return PixelsOf(image, area, colour, 4) * 16 > size_t(area.width() * area.height() / 2); // most of the area
}

// Two monitors as the settings file of an earlier run saw them, whatever is plugged in now.
class tTwoMonitorsOnce final : public tMonitorSource {
public:
    int Count() const override { return 2; }
    QRect Bounds(int index) const override
    {
        return index == 0 ? QRect(0, 0, 1024, 768) : index == 1 ? QRect(1024, 0, 800, 600) : QRect();
    }
};

constexpr QRgb kSlideBlue = qRgb(0, 0, 0x80);

// The program started as the operator starts it, with the monitors its settings file names, projecting a dark
// blue slide.
struct tProjectingProgram {
    StartUpRun run;
    tScreenMonitors monitors; // as the program's main routine gives them
    std::vector<std::string> switches; // the command line: none, a stand-alone PC
    std::optional<tCommandLine> cmd;
    tAppErrorReport errors;
    std::unique_ptr<tAppForm> anchor;
    tLiteral slide;
    TMainForm *main = nullptr;
    tProjektedForm *projection = nullptr;

    void Start(int scrProj, int scrFoto = 0, int fotoUsage = 0)
    {
        const std::string file = run.dir.path("config/registry.reg");
        {
            tTwoMonitorsOnce two;
            tGlobals earlier;
            earlier.SetMonitorSource(&two);
            earlier.SetRegistryFile(file);
            earlier.SetMqttId(123456);
            earlier.SetScrProj(scrProj);
            earlier.SetScrFoto(scrFoto);
            earlier.SetFotoFormUsage(fotoUsage);
            ASSERT_TRUE(earlier.SaveToRegistry());
        }
        run.globals.SetRegistryFile(file);
        run.globals.SetMonitorSource(&monitors);
        cmd.emplace(switches);
        anchor = std::make_unique<tAppForm>(run.globals, *cmd, errors);
        ASSERT_TRUE(anchor->FormCreate());
        main = TMainForm::Instance();
        projection = main->ProjektedForm();
        ASSERT_NE(projection, nullptr);
        slide.Name = "Hirdetések";
        slide.Lines = {"Szentmise után agapé"};
        tCommonProperties &props = projection->Logic().CurrentProps();
        props.BkColor = 0x800000; // dark blue
        props.TxColor = 0xFFFFFF;
        projection->Logic().SetCurrentItem(&slide);
        projection->Logic().SetProjecting(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(projection));
    }
};

void SaveShot(const QImage &shot, const tProjectingProgram &program, const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(program.run.dir.path()));
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name));
}

std::string RectText(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

QRect Monitor(int i)
{
    return QGuiApplication::screens().at(i)->geometry();
}

void MinimiseAndRestore()
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QRect second = Monitor(1);
    LogLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { LogLines().push_back(text.toStdString()); });
    tProjectingProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(1));
    TMainForm *main = program.main;
    tProjektedForm *projection = program.projection;
    tAppForm &anchor = *program.anchor;
    EXPECT_EQ(projection->geometry(), second);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, kLoadedWaitMs)) << "the start leaves the main window active";

    main->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return anchor.AppMinimized(); }, kLoadedWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return projection->windowState() & Qt::WindowMinimized; }, kLoadedWaitMs))
        << "the projection goes down with the main window";
    // A window manager unmaps the windows it minimises; there is none here, so the test does it.
    QProcess::execute("xdotool", {"windowunmap", "--sync", QString::number(projection->winId())});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Holds(Desktop(), second, kSlideBlue); }, kLoadedWaitMs))
        << "the wall is dark while minimised";

    main->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return projection->windowHandle()->isExposed(); }, kLoadedWaitMs));
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Holds(shot = Desktop(), second, kSlideBlue); }, kLoadedWaitMs))
        << "the slide is on the second monitor again";
    const auto activated = [] {
        return std::find(LogLines().begin(), LogLines().end(), "AppForm.OnActivate") != LogLines().end();
    };
    EXPECT_TRUE(QTest::qWaitFor(activated, kLoadedWaitMs)) << "the restore activates the application";
    EXPECT_FALSE(anchor.AppMinimized());
    EXPECT_FALSE(projection->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(projection->isVisible());
    EXPECT_EQ(projection->geometry(), second);
    SaveShot(shot, program, "restore-projection-on-monitor-2.png");
    qInstallMessageHandler(previous);

    std::vector<std::string> steps;
    for (const std::string &line : LogLines())
        if (line.rfind("AppForm.", 0) == 0 || line == "ProjektedForm.OnAppRestore")
            steps.push_back(line);
    EXPECT_EQ(steps, (std::vector<std::string>{"AppForm.OnAppMinimize", "AppForm.OnState: mini/appmini",
                                               "AppForm.OnState -- end", "AppForm.OnState: norm/appmini",
                                               "AppForm.OnState -- end", "AppForm.OnAppRestore",
                                               "ProjektedForm.OnAppRestore", "AppForm.OnActivate"}));
}

// Activated while the application is minimised (the projection stays mapped without a window manager, and a
// click or a window manager hands it the focus), the projection goes down too and leaves the minimised main
// window where it is; the application's restore brings the slide back onto the wall.
void ActivatedWhileMinimised()
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QRect second = Monitor(1);
    tProjectingProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(1));
    TMainForm *main = program.main;
    tProjektedForm *projection = program.projection;
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, kLoadedWaitMs)) << "the start leaves the main window active";
    main->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.anchor->AppMinimized(); }, kLoadedWaitMs));
    projection->showNormal(); // shown again by something else while the application is down
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(projection->windowState() & Qt::WindowMinimized); }, kLoadedWaitMs));

    projection->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return projection->windowState() & Qt::WindowMinimized; }, kLoadedWaitMs))
        << "the projection minimises itself";
    // What must not happen over a while: a wait of a fixed length.
    QTest::qWait(300);
    EXPECT_TRUE(main->isMinimized());
    EXPECT_NE(QApplication::activeWindow(), main) << "the minimised main window is not brought to the front";

    QProcess::execute("xdotool", {"windowunmap", "--sync", QString::number(projection->winId())});
    main->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return projection->windowHandle()->isExposed(); }, kLoadedWaitMs));
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Holds(shot = Desktop(), second, kSlideBlue); }, kLoadedWaitMs))
        << "the restore brings the wall back";
    EXPECT_FALSE(projection->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(projection->geometry(), second);
    SaveShot(shot, program, "activated-while-minimised-then-restored.png");
}

// Waits until the monitors and the projection have settled on the expected place.
bool SettlesOn(tProjektedForm &projection, int monitors, const QRect &place)
{
    return QTest::qWaitFor(
        [&] {
            return QGuiApplication::screens().size() == monitors && projection.geometry() == place &&
                   projection.windowHandle()->isExposed();
        },
        kLoadedWaitMs);
}

// The projection's slide is composed for a monitor of that size.
bool DrawnFor(tProjektedForm &projection, const QSize &size)
{
    return QTest::qWaitFor([&] { return projection.Logic().Frame().ComposedSize() == size; }, kLoadedWaitMs);
}

// "Vetítő képernyő" #2 while the projector is still off at the start: the projection waits on the first monitor
// and goes to the second as soon as it comes; when it goes away and comes back while projecting, the slide covers
// it whole again, drawn for its size.
void FollowTheMonitors()
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1) << "the projector is off at the start";
    const QRect first = Monitor(0);
    const QRect second(first.right() + 1, 0, 800, 600);
    tProjectingProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(1));
    tProjektedForm &projection = *program.projection;
    EXPECT_EQ(projection.geometry(), first) << "a monitor not there reads as the first one";

    ASSERT_TRUE(SwitchSecondMonitor(true));
    EXPECT_TRUE(SettlesOn(projection, 2, second)) << RectText(projection.geometry());
    EXPECT_TRUE(DrawnFor(projection, second.size()));
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Holds(shot = Desktop(), second, kSlideBlue); }, kLoadedWaitMs))
        << "the projector shows the slide once it is switched on";
    SaveShot(shot, program, "projection-to-monitor-2-when-it-comes.png");

    ASSERT_TRUE(SwitchSecondMonitor(false));
    EXPECT_TRUE(SettlesOn(projection, 1, first)) << RectText(projection.geometry());

    ASSERT_TRUE(SwitchSecondMonitor(true));
    EXPECT_TRUE(SettlesOn(projection, 2, second)) << RectText(projection.geometry());
    EXPECT_TRUE(DrawnFor(projection, second.size())) << "drawn for the projector, not cut";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Holds(shot = Desktop(), second, kSlideBlue); }, kLoadedWaitMs))
        << "the slide is back on the projector";
    EXPECT_TRUE(Holds(shot, QRect(second.center(), second.bottomRight()), kSlideBlue)) << "and covers it whole";
    EXPECT_FALSE(Holds(shot, QRect(first.right() - 127, 0, 128, first.height()), kSlideBlue))
        << "nothing of it over the control screen";
    SaveShot(shot, program, "projection-back-on-monitor-2.png");
}

// The photo window on the second monitor: when that goes away the window is brought onto the first, and it goes
// back when the monitor returns.
void PhotoWindowFollowsTheMonitors()
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    tProjectingProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(0, 1, 2));
    QWidget *photo = program.main->FotoForm();
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return photo->isVisible(); }, kLoadedWaitMs));
    EXPECT_TRUE(Monitor(1).contains(photo->geometry())) << RectText(photo->geometry());

    ASSERT_TRUE(SwitchSecondMonitor(false));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::screens().size() == 1 && Monitor(0).contains(photo->geometry()); },
        kLoadedWaitMs))
        << RectText(photo->geometry());

    ASSERT_TRUE(SwitchSecondMonitor(true));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::screens().size() == 2 && Monitor(1).contains(photo->geometry()); },
        kLoadedWaitMs))
        << RectText(photo->geometry());
}

// Where window stands in the stacking order (0 at the bottom); -1 when it is not there.
int StackPlace(const QWidget &window)
{
    const std::vector<unsigned long> order = StackingOrder();
    const auto at = std::find(order.begin(), order.end(), static_cast<unsigned long>(window.winId()));
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// The two windows stand so, top above bottom.
bool StandsAbove(const QWidget &top, const QWidget &bottom)
{
    return QTest::qWaitFor(
        [&] {
            const int t = StackPlace(top), b = StackPlace(bottom);
            return t >= 0 && b >= 0 && t > b;
        },
        kLoadedWaitMs);
}

// The projector goes away (its cable, its standby) and comes back, under a window manager: while the projection
// shares the control monitor the windows stand as at a start on one monitor, the main window in front of the
// blank projection, unless the main-screen mode keeps it behind; when the projector returns the slide covers it
// whole again.
void StandAsAtAStartWhileTheProjectorIsAway()
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QRect first = Monitor(0), second = Monitor(1);
    const tWindowManager wm;
    ASSERT_TRUE(wm.Running()) << "no window manager";
    struct tCase {
        const char *name;
        bool mainScreenMode;
    };
    for (const tCase &c : {tCase{"main window in front", false}, tCase{"main-screen mode", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        tProjectingProgram program;
        ASSERT_NO_FATAL_FAILURE(program.Start(1));
        TMainForm &main = *program.main;
        tProjektedForm &projection = *program.projection;
        if (c.mainScreenMode)
            main.SetMainScreenMode(true);
        projection.Logic().SetProjecting(false); // between two songs: the wall is blank
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Holds(Desktop(), second, kSlideBlue); }, kLoadedWaitMs));

        ASSERT_TRUE(SwitchSecondMonitor(false));
        EXPECT_TRUE(SettlesOn(projection, 1, first)) << RectText(projection.geometry());
        if (c.mainScreenMode) {
            EXPECT_TRUE(StandsAbove(projection, main)) << "the main-screen mode keeps the main window behind";
        } else {
            EXPECT_TRUE(StandsAbove(main, projection)) << "the main window stands in front, as at a start";
            QImage shot;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return DrawnColours((shot = Desktop()).copy(main.frameGeometry() & first)) > 8u; },
                kLoadedWaitMs))
                << "the control screen shows the main window, not the blank projection";
            SaveShot(shot, program, "projector-gone-main-window-in-front.png");
        }

        ASSERT_TRUE(SwitchSecondMonitor(true));
        EXPECT_TRUE(SettlesOn(projection, 2, second)) << RectText(projection.geometry());
        projection.Logic().SetProjecting(true);
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Holds(shot = Desktop(), second, kSlideBlue); }, kLoadedWaitMs));
        EXPECT_TRUE(Holds(shot, QRect(second.topLeft(), second.center()), kSlideBlue)) << "the slide is back";
        EXPECT_TRUE(Holds(shot, QRect(second.center(), second.bottomRight()), kSlideBlue)) << "covering it whole";
        if (!c.mainScreenMode) {
            EXPECT_FALSE(Holds(shot, QRect(first.topLeft(), first.center()), kSlideBlue))
                << "and nothing of it over the control screen";
            SaveShot(shot, program, "projector-back-covered-again.png");
        }
    }
}

// Enter typed into the box on the X server, as the operator types it; true when the box took it and closed.
bool EnterInto(QMessageBox &box)
{
    QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(box.winId()), "key", "Return"});
    return QTest::qWaitFor([&] { return !box.isVisible(); }, kLoadedWaitMs);
}

// A click on the X server into the middle of window, as the operator clicks.
bool ClickInto(const QWidget &window)
{
    const QPoint middle = window.geometry().center();
    return QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(middle.x()),
                                         QString::number(middle.y()), "click", "1"}) == 0;
}

// A projector PC, its second output the projector, asks "Program vége?" (a click on the projection) just as the
// projector goes away: the projection comes onto the first monitor, and the question with it, whole, centred and in
// front of it. It is still the box that was asked: Enter answers "Igen" there, which ends the program.
void TheQuestionComesAlongWhileTheProjectorGoes(bool windowManager)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QRect first = Monitor(0), second = Monitor(1);
    std::optional<tWindowManager> wm;
    if (windowManager) {
        wm.emplace();
        ASSERT_TRUE(wm->Running()) << "no window manager";
    }
    tProjectingProgram program;
    program.switches = {"/VETITO"};
    ASSERT_NO_FATAL_FAILURE(program.Start(1));
    tProjektedForm &projection = *program.projection;
    tQtUiServices boxes;
    const tUiServicesScope realBoxes(boxes);
    bool answered = false;
    // Looks for the question from inside its own event loop.
    QTimer asking;
    asking.setInterval(50);
    QObject::connect(&asking, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        asking.stop();
        EXPECT_EQ(box->text(), "Program vége?");
        EXPECT_TRUE(second.contains(box->frameGeometry()))
            << "asked over the projection: " << RectText(box->frameGeometry());
        EXPECT_TRUE(SwitchSecondMonitor(false));
        EXPECT_TRUE(SettlesOn(projection, 1, first)) << RectText(projection.geometry());
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.contains(box->frameGeometry()); }, kLoadedWaitMs))
            << "the question is on the monitor left: " << RectText(box->frameGeometry());
        const QPoint offCentre = box->frameGeometry().center() - first.center();
        EXPECT_LE(offCentre.manhattanLength(), 2) << "centred over the projection: " << RectText(box->frameGeometry());
        EXPECT_TRUE(StandsAbove(*box, projection)) << "the question stays in front of the projection";
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return DrawnColours((shot = Desktop()).copy(box->frameGeometry())) > 8u; }, kLoadedWaitMs))
            << "the question is seen";
        SaveShot(shot, program, windowManager ? "projector-gone-question-along-openbox.png"
                                              : "projector-gone-question-along.png");
        EXPECT_EQ(QApplication::activeModalWidget(), box) << "the same box asks";
        if (!EnterInto(*box)) {
            ADD_FAILURE() << "Enter did not reach the question";
            box->reject();
        }
        answered = true;
    });
    asking.start();
    ASSERT_TRUE(ClickInto(projection));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kLoadedWaitMs)) << "no question";
    asking.stop();
    EXPECT_TRUE(program.main->IsClosing()) << "Enter answered Igen: the program ends";
}

} // namespace

namespace {

} // namespace

TEST(uAppFormTwoMonitors, MinimiseAndRestoreBringTheProjectionBack)
{
    OnXorg(kRestoreTest, MinimiseAndRestore, RunTestOnTwoMonitors);
}

TEST(uAppFormTwoMonitors, ActivatedWhileMinimisedTheProjectionGoesDownAndTheRestoreBringsItBack)
{
    OnXorg("uAppFormTwoMonitors.ActivatedWhileMinimisedTheProjectionGoesDownAndTheRestoreBringsItBack",
           ActivatedWhileMinimised, RunTestOnTwoMonitors);
}

TEST(uAppFormTwoMonitors, TheProjectionFollowsAProjectorSwitchedOnLaterAndBackAgain)
{
    OnXorg("uAppFormTwoMonitors.TheProjectionFollowsAProjectorSwitchedOnLaterAndBackAgain", FollowTheMonitors,
           RunTestWithTheSecondMonitorOff);
}

TEST(uAppFormTwoMonitors, WhileTheProjectorIsAwayTheWindowsStandAsAtAStart)
{
    OnXorg("uAppFormTwoMonitors.WhileTheProjectorIsAwayTheWindowsStandAsAtAStart",
           StandAsAtAStartWhileTheProjectorIsAway, RunTestOnTwoMonitors);
}

namespace {

struct tDesktopCase {
    const char *name;
    bool windowManager;
};
void PrintTo(const tDesktopCase &c, std::ostream *os) { *os << c.name; }

} // namespace

class uAppFormTwoMonitorsQuestion : public ::testing::TestWithParam<tDesktopCase> {};

TEST_P(uAppFormTwoMonitorsQuestion, AQuestionOpenWhileTheProjectorGoesComesAlongInFront)
{
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();
    const bool windowManager = GetParam().windowManager;
    OnXorg(QString("%1.%2").arg(test.test_suite_name(), test.name()),
           [windowManager] { TheQuestionComesAlongWhileTheProjectorGoes(windowManager); }, RunTestOnTwoMonitors);
}

INSTANTIATE_TEST_SUITE_P(uAppFormTwoMonitors, uAppFormTwoMonitorsQuestion,
                         ::testing::Values(tDesktopCase{"noWindowManager", false}, tDesktopCase{"openbox", true}),
                         [](const ::testing::TestParamInfo<tDesktopCase> &info) { return info.param.name; });

TEST(uAppFormTwoMonitors, ThePhotoWindowFollowsItsMonitor)
{
    OnXorg("uAppFormTwoMonitors.ThePhotoWindowFollowsItsMonitor", PhotoWindowFollowsTheMonitors,
           RunTestOnTwoMonitors);
}
