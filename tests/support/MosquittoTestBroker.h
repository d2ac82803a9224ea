#pragma once
// A mosquitto broker for one test: its own folder, a free loopback port (and optionally a TLS port with a test CA
// made by scripts/test-services/https-certs), the dynamic-security plugin with an administration account, started
// as a child process and stopped by its own process id. Header-only, as it needs LUMORA_SOURCE_DIR.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

class MosquittoTestBroker {
public:
    static constexpr const char *kAdmin = "admin";
    static constexpr const char *kAdminPsw = "adminpw";

    explicit MosquittoTestBroker(bool tls = false) : m_tls(tls)
    {
        m_port = FreePort();
        const QString dynsec = m_dir.filePath("dynsec.json");
        QProcess::execute("mosquitto_ctrl", {"dynsec", "init", dynsec, kAdmin, kAdminPsw});
        if (QFileInfo(dynsec).size() == 0) {
            ADD_FAILURE() << "mosquitto_ctrl dynsec init failed";
            return;
        }
        QString conf = QString("per_listener_settings false\nallow_anonymous false\npersistence false\n"
                               "plugin /usr/lib/x86_64-linux-gnu/mosquitto_dynamic_security.so\n"
                               "plugin_opt_config_file %1\nlog_dest file %2\nlog_type all\n"
                               "listener %3 127.0.0.1\n")
                           .arg(dynsec, m_dir.filePath("broker.log"))
                           .arg(m_port);
        if (geteuid() == 0)
            conf += "user root\n"; // else it drops to the mosquitto user, who cannot write the folder
        if (tls) {
            const QString certs = m_dir.filePath("certs");
            if (QProcess::execute(QStringLiteral(LUMORA_SOURCE_DIR "/scripts/test-services/https-certs"), {certs}) != 0)
                ADD_FAILURE() << "https-certs failed";
            m_tlsPort = FreePort();
            conf += QString("listener %1 127.0.0.1\ncertfile %2/server.pem\nkeyfile %2/server.key\n")
                        .arg(m_tlsPort)
                        .arg(certs);
        }
        QFile f(m_dir.filePath("mosquitto.conf"));
        if (!f.open(QIODevice::WriteOnly) || f.write(conf.toUtf8()) != conf.toUtf8().size())
            ADD_FAILURE() << "cannot write mosquitto.conf";
        f.close();
        Start();
    }

    ~MosquittoTestBroker() { Stop(); }
    MosquittoTestBroker(const MosquittoTestBroker &) = delete;
    MosquittoTestBroker &operator=(const MosquittoTestBroker &) = delete;

    int Port() const { return m_port; }
    QByteArray Log() const
    {
        QFile f(m_dir.filePath("broker.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int TlsPort() const { return m_tlsPort; }
    QString CaFile() const { return m_dir.filePath("certs/ca.pem"); }
    QString OtherCaFile() const { return m_dir.filePath("certs/other-ca.pem"); }

    // Starts the broker (again) and waits until its ports take connections.
    bool Start()
    {
        m_process.setProgram("/usr/sbin/mosquitto");
        m_process.setArguments({"-c", m_dir.filePath("mosquitto.conf")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            ADD_FAILURE() << "mosquitto did not start";
            return false;
        }
        const bool ready = WaitForPort(m_port) && (!m_tls || WaitForPort(m_tlsPort));
        EXPECT_TRUE(ready) << "mosquitto did not listen: " << m_process.readAll().toStdString();
        return ready;
    }

    // Stops the broker by its own process id.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        Resume();
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Freezes and thaws the broker: its connections stay open but it answers nothing.
    void Pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void Resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    // One dynamic-security command through mosquitto_ctrl as the administrator.
    bool Ctrl(const QStringList &args) const
    {
        QProcess ctrl;
        ctrl.start("mosquitto_ctrl", CtrlArgs() + args);
        const bool ok = ctrl.waitForFinished(10000) && ctrl.exitCode() == 0;
        EXPECT_TRUE(ok) << args.join(' ').toStdString() << ": " << ctrl.readAll().toStdString();
        return ok;
    }

    // What mosquitto_ctrl prints for one dynamic-security command (getClient, getRole, ...).
    QByteArray CtrlText(const QStringList &args) const
    {
        QProcess ctrl;
        ctrl.start("mosquitto_ctrl", CtrlArgs() + args);
        ctrl.waitForFinished(10000);
        return ctrl.readAllStandardOutput();
    }

    // An account that may publish under "Lumora/<user>/#", as the registration makes it.
    void AddSender(const QString &user, const QString &password) const
    {
        Ctrl({"createClient", user, "-p", password});
        Ctrl({"createRole", "s-" + user});
        Ctrl({"addRoleACL", "s-" + user, "publishClientSend", "Lumora/" + user + "/#", "allow"});
        Ctrl({"addClientRole", user, "s-" + user});
    }

    // The receiver service account: may subscribe to every sender's topics.
    void AddReceiver(const QString &user, const QString &password) const
    {
        Ctrl({"createClient", user, "-p", password});
        Ctrl({"createRole", "receivers"});
        Ctrl({"addRoleACL", "receivers", "subscribePattern", "Lumora/#", "allow"});
        Ctrl({"addClientRole", user, "receivers"});
    }

private:
    QStringList CtrlArgs() const
    {
        return {"-h", "127.0.0.1", "-p", QString::number(m_port), "-u", kAdmin, "-P", kAdminPsw, "dynsec"};
    }

    static int FreePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static bool WaitForPort(int port)
    {
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (s.waitForConnected(100))
                return true;
            QThread::msleep(50); // the broker is a separate process still starting
        }
        return false;
    }

    QTemporaryDir m_dir;
    bool m_tls;
    int m_port = 0;
    int m_tlsPort = 0;
    QProcess m_process;
};
