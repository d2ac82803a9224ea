#include "app/uAppForm.h"

#include "app/uSplash.h"
#include "app/uMain.h"
#include "core/uGlobals.h"
#include "display/uKottazoGlyphs.h"
#include "core/uRoutines.h"
#include "editors/uSymbolForm.h"
#include "links/uCommBtns.h"
#include "links/uHttps.h"
#include "links/uMQTT_IO.h"
#include "links/uMQTT_IOAccounts.h"
#include "links/uNetwork.h"
#include "links/uSerialIOForm.h"
#include "platform/uPortIO.h"
#include "platform/uUiServices.h"
#include "setup/uSelectProfil.h"
#include "store/uTxTarLib.h"

#include <QDebug>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QTimer>
#include <exception>

// ---- after the first paint

namespace {

class tFirstPaintWatch final : public QObject {
public:
    tFirstPaintWatch(QWidget &window, std::function<void()> then) : QObject(&window), m_then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            // Queued: a paint goes on to the window's children, and the whole window is drawn before this runs.
            QTimer::singleShot(0, watched, std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

void AfterFirstPaint(QWidget &window, std::function<void()> then)
{
    new tFirstPaintWatch(window, std::move(then));
}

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
    // The program ends only by its own ending paths: the main window's close ends the event loop. Qt would also
    // end it when the last window it counts closes, and it counts no tool window: on a projector PC, whose main
    // window is hidden and whose projection is a tool window, any box closed (a "Nem" to the end question) did.
    setQuitOnLastWindowClosed(false);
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
    StartTlsCheck();
    if (m_env.CreateLinks)
        m_env.CreateLinks();

    m_env.Progress(20, "Kötetek...");
    LoadStores();
    FinishTlsCheck();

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

void tStartUp::StartTlsCheck()
{
    // Loading the TLS library takes a while: it loads on a worker thread while the stores load.
    // A second attempt, as a first load can fail while the system is still busy starting.
    m_tlsCheck = std::async(std::launch::async, [load = m_env.LoadTls] { return load() || load(); });
}

void tStartUp::FinishTlsCheck()
{
    m_tlsLoaded = m_tlsCheck.get();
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
    m_globals.StartAs(static_cast<int32_t>(m_commandLine.Role()));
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
    if (m_env.StartSymbThread)
        m_env.StartSymbThread();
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
    if (m_tlsLoaded && m_env.NewHttps)
        m_mqttIdRequest = std::make_unique<tMqttIdRequest>(m_globals, m_env.NewHttps);
}

int tStartUp::MqttIdFromAnswer(const tHttpsResult &answer)
{
    if (!answer.Ok())
        return 0;
    bool isNumber = false;
    const int id = answer.Body.trimmed().toInt(&isNumber, 10);
    return isNumber && InRange(id, kMinMqttId, kMaxMqttId) ? id : 0;
}

// ---- the broker-id request

tMqttIdRequest::tMqttIdRequest(tGlobals &globals, std::function<std::unique_ptr<tHttpsClient>()> newHttps)
    : m_globals(globals)
{
    const QString url = QStr(globals.GetWebService()) + "/mqtt/generate_id.php";
    m_thread = std::thread([this, url, newHttps = std::move(newHttps)] { Request(url, newHttps); });
}

tMqttIdRequest::~tMqttIdRequest()
{
    Wait();
}

void tMqttIdRequest::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void tMqttIdRequest::Request(const QString &url, const std::function<std::unique_ptr<tHttpsClient>()> &newHttps)
{
    qDebug("HTTP Client create");
    const std::unique_ptr<tHttpsClient> https = newHttps();
    qDebug("HTTP Client GET");
    const tHttpsResult answer = https->Get(QUrl(url));
    qDebug("HTTP Client finished.");
    // Any failure is silent: the id stays 0 and the next start asks again.
    if (const int id = tStartUp::MqttIdFromAnswer(answer))
        QMetaObject::invokeMethod(
            &m_receiver,
            [this, id] {
                if (m_globals.Vars().MqttId == 0)
                    m_globals.SetMqttId(id);
            },
            Qt::QueuedConnection);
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
    if (m_network) {
        m_network->SetHost(nullptr);
        m_network->SetProjection(nullptr);
    }
    if (m_mqtt)
        m_mqtt->SetErrorReport({});
    m_mainWindow.reset();
    StopSymbThread();
    FreeNotationGlyphs();
}

// ---- minimise and restore

bool tAppForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow.get() && event->type() == QEvent::WindowStateChange) {
        const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
        const bool is = m_mainWindow->windowState() & Qt::WindowMinimized;
        if (is && !was)
            AppMinimize();
        else if (was && !is) // after the main window has finished its own state change
            QMetaObject::invokeMethod(this, [this] { AppRestore(); }, Qt::QueuedConnection);
        FormWindowStateChange();
    }
    return false;
}

void tAppForm::AppMinimize()
{
    qInfo().noquote() << "AppForm.OnAppMinimize";
    m_appMinimized = true;
}

void tAppForm::AppRestore()
{
    if (m_mainWindow && (m_mainWindow->windowState() & Qt::WindowMinimized))
        return; // minimised again before the restore came round
    qInfo().noquote() << "AppForm.OnAppRestore";
    m_appMinimized = false;
    // The main window's minimise took the other windows down with it; they come back with it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != m_mainWindow.get() && w != m_projection.get() && w->isVisible() &&
            (w->windowState() & Qt::WindowMinimized))
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    // A projection left minimised blanks the wall: it is shown again on its own monitor, behind the main window.
    if (m_projection) {
        m_projection->AppRestore();
        m_projection->lower();
    }
    if (m_mainWindow)
        m_mainWindow->raise();
    FormActivate();
}

void tAppForm::FormActivate()
{
    qInfo().noquote() << "AppForm.OnActivate";
    QWidget *target = m_mainWindow && m_mainWindow->isVisible()   ? m_mainWindow.get()
                      : m_projection && m_projection->isVisible() ? static_cast<QWidget *>(m_projection.get())
                                                                  : nullptr;
    if (!target)
        return;
    target->activateWindow();
    target->setFocus();
}

void tAppForm::FormWindowStateChange()
{
    const bool minimized = m_mainWindow && (m_mainWindow->windowState() & Qt::WindowMinimized);
    qInfo().noquote() << QString("AppForm.OnState: ") + (minimized ? "mini" : "norm") +
                             (m_appMinimized ? "/appmini" : "/appnorm");
    qInfo().noquote() << "AppForm.OnState -- end";
}

bool tAppForm::FormCreate()
{
    m_splash = std::make_unique<TSplashForm>();
    m_splash->show();

    tStartUpEnv env;
    env.Progress = TSplashForm::SetProgress;
    env.LoadTls = tHttpsClient::TlsAvailable;
    env.SelectProfil = [this](int startIndex) { return SelectProfil(m_globals, startIndex); };
    env.NewHttps = [] { return std::make_unique<tHttpsClient>(); };
    env.CreateLinks = [this] { CreateLinks(); };
    // The scan asks the font database about every script, under the lock that every text drawn on the GUI
    // thread needs too: started at once, it held the windows' first paint up by a fifth of the start-up.
    env.StartSymbThread = [this] { m_symbolScanDue = true; };
    env.CreateWindows = [this] { CreateWindows(); };
    tStartUp startUp(m_globals, m_commandLine, std::move(env));
    const bool started = startUp.Run();
    m_mqttIdRequest = startUp.TakeMqttIdRequest();

    if (started && m_mainWindow) {
        if (m_symbolScanDue)
            AfterFirstPaint(*m_mainWindow, StartSymbThread);
        m_mainWindow->show();
    }
    m_splash.reset();
    if (started && m_mainWindow) {
        m_mainWindow->activateWindow();
        m_mainWindow->setFocus();
    }
    return started;
}

void tAppForm::CreateLinks()
{
    // The link hub comes first: it takes what the broker client receives.
    m_network = std::make_unique<tNetwork>(m_globals);
    m_network->FollowSettings();
    m_mqtt = std::make_unique<tMQTT_IO>(m_globals);
    m_mqtt->SetReceiver(&m_network->BrokerSink());
    m_mqttAccounts = std::make_unique<tMqttAccounts>(*m_mqtt, m_globals);
    m_portNames = std::make_unique<tSerialPortNames>();
    m_portIO = CreatePpdevPortIO();
    m_commBtns = std::make_unique<tCommBtns>(*m_portNames, CreateSerialPort, *m_portIO);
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
    m_projection->AppMinimized = [this] { return m_appMinimized; };
    m_network->SetHost(main);
    m_network->SetProjection(&m_projection->Logic());
    main->SetNetwork(m_network.get());
    m_mqtt->SetErrorReport([main](const std::string &text) { main->ShowError(text); });
    m_mqtt->SetProjection(&m_projection->Logic());
    m_projection->Logic().Broker = m_mqtt.get();
    main->SetBroker(m_mqtt.get(), m_mqttAccounts.get());
    main->SetProjection(m_projection.get());
    main->LoadStartDias(m_commandLine);
    main->SwitchProjectorOnAtStart();
    // The main window stands for the application: its minimise and restore are the application's.
    main->installEventFilter(this);
    main->AppMinimized = [this] { return m_appMinimized; };
    if (m_network)
        m_network->ApplyNetSettings(); // the links start now even when the registry changed no setting
}
