#include "app/uAppForm.h"

#include "app/uSplash.h"
#include "app/uMain.h"
#include "core/uGlobals.h"
#include "display/uKottazoGlyphs.h"
#include "core/uRoutines.h"
#include "links/uCommBtns.h"
#include "links/uHttps.h"
#include "links/uSerialIOForm.h"
#include "platform/uPortIO.h"
#include "platform/uUiServices.h"
#include "store/uTxTarLib.h"

#include <QDebug>
#include <QInputDialog>
#include <QLineEdit>
#include <exception>

// ---- error report

void tAppErrorReport::AppException(const std::string &message) const
{
    const std::string text = IsValidUTF8(message) ? message : AnsiToUTF8(message);
    qWarning().noquote() << "AppException:" << QStr(text);
    if (m_showError)
        m_showError(text);
    else
        MsgBox(text, "HIBA!", MsgIcons::Stop);
}

tLumoraApplication::tLumoraApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool tLumoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        m_errorReport.AppException(e.what());
    } catch (...) {
        m_errorReport.AppException("Ismeretlen hiba.");
    }
    return false;
}

// ---- the start-up sequence

tStartUp::tStartUp(tGlobals &globals, const tCommandLine &commandLine, tStartUpEnv env)
    : m_globals(globals), m_commandLine(commandLine), m_env(std::move(env))
{
}

bool tStartUp::Run()
{
    m_env.Progress(0, "Betöltés...");
    LoadNotationGlyphs();

    m_env.Progress(10, "Hálózat...");
    LoadTls();
    if (m_env.CreateLinks)
        m_env.CreateLinks();

    m_env.Progress(20, "Kötetek...");
    LoadStores();

    m_env.Progress(80, "Parancssor...");
    ApplyCommandLine();
    if (!LoadSettings())
        return false;

    m_env.Progress(90, "Ablakok...");
    if (m_env.CreateWindows)
        m_env.CreateWindows();
    m_env.Progress(100, "Főablak...");
    return true;
}

void tStartUp::LoadTls()
{
    // A second attempt, as a first load can fail while the system is still busy starting.
    m_tlsLoaded = m_env.LoadTls() || m_env.LoadTls();
    if (!m_tlsLoaded)
        ErrorBox("Internet SSL kapcsolat sikertelen!");
}

void tStartUp::LoadStores()
{
    // The program folder's stores first, then the song-store folder's; the splash moves on with each file.
    SetCorrectionsDir(m_globals.StoreDir());
    tLoadedStores loaded = LoadAllStores({m_globals.ExeDir(), m_globals.StoreDir()}, m_env.Progress);
    loaded.ReportFailures();
    m_globals.SetKotetList(std::make_shared<tKotetList>(std::move(loaded.List)));
}

void tStartUp::ApplyCommandLine()
{
    // The role and the forced flags hold for this run only; nothing of it reaches the registry.
    m_globals.SetRole(static_cast<int32_t>(m_commandLine.Role()));
    const tForcedOptions &forced = m_commandLine.Forced();
    if (forced.Dual)
        m_globals.SetForcedDual(true);
    if (forced.Schola)
        m_globals.SetForcedSchola(true);
    if (forced.Korus)
        m_globals.SetForcedKorus(true);
    if (forced.Akkord)
        m_globals.SetForcedAkkord(true);
    if (forced.Kotta)
        m_globals.SetForcedKotta(true);
}

bool tStartUp::LoadSettings()
{
    // The symbol-scan thread starts here once the symbol picker is built.
    m_globals.LoadFromRegistry();
    // A projector PC keeps the default profile: its display settings come with the controller's state.
    if (!m_globals.IsProjectorPc()) {
        const int chosen = m_env.SelectProfil(m_globals.StartProfilIndex());
        if (chosen < 0)
            return false;
        m_globals.SetProfilIndex(chosen);
    }
    if (m_globals.Vars().MqttId == 0)
        ObtainMqttId();
    return true;
}

void tStartUp::ObtainMqttId()
{
    if (!m_tlsLoaded || !m_env.Https)
        return;
    qDebug("HTTP Client create");
    qDebug("HTTP Client GET");
    const tHttpsResult answer = m_env.Https->Get(QUrl(QStr(m_globals.GetWebService()) + "/mqtt/generate_id.php"));
    qDebug("HTTP Client finished.");
    // Any failure is silent: the id stays 0 and the next start asks again.
    if (const int id = MqttIdFromAnswer(answer))
        m_globals.SetMqttId(id);
}

int tStartUp::MqttIdFromAnswer(const tHttpsResult &answer)
{
    if (!answer.Ok())
        return 0;
    bool isNumber = false;
    const int id = answer.Body.trimmed().toInt(&isNumber, 10);
    return isNumber && InRange(id, kMinMqttId, kMaxMqttId) ? id : 0;
}

// ---- the profile selection

namespace {

// A profile protected by a password is entered only after its password is typed correctly.
bool CheckProfilPsw(const tProfil &profil, const tProfilPrompts &prompts)
{
    if (!(profil.Flags & ProfilRight::Password))
        return true;
    for (;;) {
        std::string typed;
        if (!prompts.AskPassword(profil.Name, typed))
            return false;
        if (PasswordMatches(profil.Psw, typed))
            return true;
        StopBox("Hibás jelszó!");
    }
}

tProfilPrompts DialogPrompts()
{
    tProfilPrompts prompts;
    prompts.ChooseFromList = [](const QStringList &names, int row) {
        bool ok = false;
        const QString chosen = QInputDialog::getItem(nullptr, "Válasszon profilt!", QString(), names, row, false, &ok);
        return ok ? int(names.indexOf(chosen)) : -1;
    };
    prompts.AskPassword = [](const std::string &profileName, std::string &password) {
        bool ok = false;
        const QString typed = QInputDialog::getText(nullptr, QStr(profileName) + " - Lumora jelszó", "Jelszó:",
                                                    QLineEdit::Password, QString(), &ok);
        password = StdStr(typed);
        return ok;
    };
    return prompts;
}

} // namespace

int SelectProfilWith(const tGlobals &globals, int startIndex, const tProfilPrompts &prompts)
{
    const tProfiles &profiles = globals.Profiles();
    const int count = int(profiles.size());
    if (count == 0) // the settings always hold one profile at least
        return -1;
    if (count >= 2 && startIndex < 0) {
        QStringList names;
        for (const tProfil &profil : profiles)
            names << QStr(profil.Name);
        int row = 0;
        for (;;) {
            row = prompts.ChooseFromList(names, row);
            if (!InRange(row, 0, count - 1))
                return -1;
            if (CheckProfilPsw(profiles[size_t(row)], prompts))
                return row;
        }
    }
    const int index = InRange(startIndex, 0, count - 1) ? startIndex : 0;
    return CheckProfilPsw(profiles[size_t(index)], prompts) ? index : -1;
}

// ---- the anchor form

tAppForm::tAppForm(tGlobals &globals, const tCommandLine &commandLine, tAppErrorReport &errorReport)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      m_globals(globals),
      m_commandLine(commandLine),
      m_errorReport(errorReport)
{
    setObjectName("AppForm");
    setStyleSheet("background: black;");
    setEnabled(false);
    setGeometry(0, 0, 1, 1);
}

tAppForm::~tAppForm()
{
    m_errorReport.SetMainWindow({});
    m_mainWindow.reset();
    FreeNotationGlyphs();
}

bool tAppForm::FormCreate()
{
    m_splash = std::make_unique<TSplashForm>();
    m_splash->show();

    tHttpsClient https;
    tStartUpEnv env;
    env.Progress = TSplashForm::SetProgress;
    env.LoadTls = tHttpsClient::TlsAvailable;
    env.SelectProfil = [this](int startIndex) { return SelectProfilWith(m_globals, startIndex, DialogPrompts()); };
    env.Https = &https;
    env.CreateLinks = [this] {
        m_portNames = std::make_unique<tSerialPortNames>();
        m_portIO = CreatePpdevPortIO();
        m_commBtns = std::make_unique<tCommBtns>(*m_portNames, CreateSerialPort, *m_portIO);
    };
    env.CreateWindows = [this] { CreateWindows(); };
    const bool started = tStartUp(m_globals, m_commandLine, std::move(env)).Run();

    if (started && m_mainWindow)
        m_mainWindow->show();
    m_splash.reset();
    if (started && m_mainWindow) {
        m_mainWindow->activateWindow();
        m_mainWindow->setFocus();
    }
    return started;
}

void tAppForm::CreateWindows()
{
    m_serialIO = std::make_unique<tSerialIOForm>(m_globals, *m_portNames);
    auto mainForm = std::make_unique<TMainForm>(m_globals);
    TMainForm *main = mainForm.get();
    main->UseSerialIOForm(*m_serialIO);
    main->UseCommBtns(m_commBtns.get());
    m_errorReport.SetMainWindow([main](const std::string &text) { main->ShowError(text); });
    m_mainWindow = std::move(mainForm);
    // The projection window comes last: handing it to the main window shows slide 0.
    m_projection = CreateProjektedForm(m_globals, main);
    main->SetProjection(m_projection.get());
    main->LoadStartDias(m_commandLine);
    main->SwitchProjectorOnAtStart();
}
