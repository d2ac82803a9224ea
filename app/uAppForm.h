#pragma once
// The start-up of the program: the sequence that brings every part up in one fixed order behind the splash
// window, the anchor form that owns what it creates, and the application-wide error report.

#include "app/uCommandLine.h"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

class tCommBtns;
class tGlobals;
class tHttpsClient;
class tMQTT_IO;
class tMqttAccounts;
class tPortIO;
class tSerialIOForm;
class tSerialPortNames;
class TSplashForm;
class tProjektedForm;
class tNetwork;
struct tHttpsResult;

// Splash progress: position 0..100 and the text under the bar.
using tProgressFn = std::function<void(int, const std::string &)>;

// The application-wide error handler: the main window's error panel once it exists, a box "HIBA!" before.
class tAppErrorReport {
public:
    using tShowError = std::function<void(const std::string &)>;
    // The main window's error report; empty while there is no main window.
    void SetMainWindow(tShowError showError) { m_showError = std::move(showError); }
    // A text not valid as UTF-8 is taken as the ANSI code page (old messages from the system).
    void AppException(const std::string &message) const;

private:
    tShowError m_showError;
};

// The application: an exception escaping an event handler is reported instead of ending the program, and no
// window closing ends it but through the program's own ending paths.
class tLumoraApplication : public QApplication {
public:
    tLumoraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    tAppErrorReport &ErrorReport() { return m_errorReport; }

private:
    tAppErrorReport m_errorReport;
};

// Calls then once, right after window's first paint (or when it is hidden before it ever painted).
void AfterFirstPaint(QWidget &window, std::function<void()> then);

// What the sequence takes from outside; the program fills it with the real parts, tests with their doubles.
struct tStartUpEnv {
    tProgressFn Progress;
    // One attempt to load the TLS library; called on a worker thread.
    std::function<bool()> LoadTls;
    // The profile selection: the start profile in, the chosen index or -1 (cancelled) out.
    std::function<int(int)> SelectProfil;
    // Makes the client of the broker-id request to the maker's web service (the setting WebService); called on the
    // request's worker thread, which owns the client.
    std::function<std::unique_ptr<tHttpsClient>()> NewHttps;
    // Creates the link hub, the broker client and the button interface, in that order.
    std::function<void()> CreateLinks;
    // Starts the symbol picker's scan thread.
    std::function<void()> StartSymbThread;
    // Creates the serial-control, main and projection windows, in that order.
    std::function<void()> CreateWindows;
};

// The broker-id request of a start without a stored id: it runs on a worker thread, so that the windows do not
// wait for the web service, and an id found in the answer is stored from the GUI thread's event loop. Freeing it
// waits for the request (which has its time limits) and drops an id not yet stored.
class tMqttIdRequest {
public:
    tMqttIdRequest(tGlobals &globals, std::function<std::unique_ptr<tHttpsClient>()> newHttps);
    ~tMqttIdRequest();
    tMqttIdRequest(const tMqttIdRequest &) = delete;
    tMqttIdRequest &operator=(const tMqttIdRequest &) = delete;

    // Waits until the answer is in; the id, if any, is then waiting in the event queue.
    void Wait();

private:
    void Request(const QString &url, const std::function<std::unique_ptr<tHttpsClient>()> &newHttps);

    tGlobals &m_globals;
    QObject m_receiver; // lives on the GUI thread; the stored id is delivered through its event queue
    std::thread m_thread;
};

// The start-up sequence, without windows of its own.
class tStartUp {
public:
    static constexpr int kMinMqttId = 100000;
    static constexpr int kMaxMqttId = 999999;

    tStartUp(tGlobals &globals, const tCommandLine &commandLine, tStartUpEnv env);

    // Runs the sequence to its end. False when the profile selection was cancelled: the sequence stops there, so
    // the program ends before its event loop and never works under a profile nobody chose.
    bool Run();

    bool TlsLoaded() const { return m_tlsLoaded; }
    // The broker-id request the sequence started (none when an id was stored or TLS is missing); the caller keeps
    // it as long as the program runs.
    std::unique_ptr<tMqttIdRequest> TakeMqttIdRequest() { return std::move(m_mqttIdRequest); }
    // The broker id in a web-service answer, or 0 when the answer holds none.
    static int MqttIdFromAnswer(const tHttpsResult &answer);

private:
    void StartTlsCheck();
    void FinishTlsCheck();
    void LoadStores();
    void ApplyCommandLine();
    bool LoadSettings();
    void ObtainMqttId();

    tGlobals &m_globals;
    const tCommandLine &m_commandLine;
    tStartUpEnv m_env;
    bool m_tlsLoaded = false;
    std::future<bool> m_tlsCheck;
    std::unique_ptr<tMqttIdRequest> m_mqttIdRequest;
};

// The hidden anchor form: it runs the start-up behind the splash window and owns, for the whole run, what the
// start-up creates. Qt needs no hidden main form, so it is never shown; it keeps the ownership and the order.
class tAppForm : public QWidget {
    Q_OBJECT
public:
    tAppForm(tGlobals &globals, const tCommandLine &commandLine, tAppErrorReport &errorReport);
    ~tAppForm() override;

    // The start-up sequence; false when the profile selection was cancelled (nothing more was created).
    bool FormCreate();

    // The application's minimise and restore: the main window minimised takes the other windows with it, and
    // its restore brings them back, the projection onto its monitor behind the main window.
    void AppMinimize();
    void AppRestore();
    bool AppMinimized() const { return m_appMinimized; }
    // The activation a restore brings: the focus goes to the main window, else to the projection window.
    void FormActivate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateLinks();
    void CreateWindows();
    void FormWindowStateChange();

    tGlobals &m_globals;
    const tCommandLine &m_commandLine;
    tAppErrorReport &m_errorReport;
    std::unique_ptr<TSplashForm> m_splash; // for the start-up only
    std::unique_ptr<tMqttIdRequest> m_mqttIdRequest;
    bool m_symbolScanDue = false; // the sequence asked for the symbol scan
    bool m_appMinimized = false;
    // Kept for the whole run, created in this order and freed in reverse: the link hub, the broker client and
    // its accounts, the button interface, then the serial-control window, the main window and the projection window.
    std::unique_ptr<tNetwork> m_network;
    std::unique_ptr<tSerialPortNames> m_portNames;
    std::unique_ptr<tPortIO> m_portIO;
    std::unique_ptr<tCommBtns> m_commBtns;
    std::unique_ptr<tSerialIOForm> m_serialIO;
    std::unique_ptr<tMQTT_IO> m_mqtt;
    std::unique_ptr<tMqttAccounts> m_mqttAccounts;
    std::unique_ptr<QWidget> m_mainWindow;
    std::unique_ptr<tProjektedForm> m_projection;
};
