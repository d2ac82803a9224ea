#pragma once
// A loopback HTTPS server for one test: certificates made by openssl with a CA of the test's own, the Python
// server of scripts/test-services started by /usr/bin/python3 and stopped by its process id. Header-only, as it
// needs the test binary's LUMORA_SOURCE_DIR.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>

class HttpsTestServer {
public:
    HttpsTestServer()
    {
        const QString services = QStringLiteral(LUMORA_SOURCE_DIR "/scripts/test-services/");
        const QString certs = m_dir.filePath("certs");
        if (QProcess::execute(services + "https-certs", {certs}) != 0) {
            ADD_FAILURE() << "https-certs failed";
            return;
        }
        QDir().mkpath(DocRoot());
        m_server.setProgram("/usr/bin/python3");
        m_server.setArguments({services + "https-server.py", certs + "/server.pem", certs + "/server.key", DocRoot(),
                               m_dir.filePath("requests.log")});
        m_server.start();
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        if (!m_server.canReadLine()) {
            ADD_FAILURE() << "https-server.py did not start: " << m_server.readAllStandardError().toStdString();
            return;
        }
        const QByteArray line = m_server.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
        EXPECT_GT(m_port, 0) << line.toStdString();
    }

    ~HttpsTestServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate(); // SIGTERM to the server's own pid
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }

    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    int Port() const { return m_port; }
    QString BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    QUrl Url(const QString &path) const { return QUrl(BaseUrl() + path); }
    QString DocRoot() const { return m_dir.filePath("www"); }

    QList<QSslCertificate> Ca() const { return Certificate("ca.pem"); }
    QList<QSslCertificate> OtherCa() const { return Certificate("other-ca.pem"); }

    // Serves body at path with the given status from now on.
    void Serve(const QString &path, const QByteArray &body, int status = 200) const
    {
        const QString file = DocRoot() + path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        Write(file, body);
        QFile::remove(file + ".status");
        QFile::remove(file + ".truncate");
        if (status != 200)
            Write(file + ".status", QByteArray::number(status));
    }

    // Announces the whole body at path but sends only its first half before closing the connection.
    void ServeTruncated(const QString &path, const QByteArray &body) const
    {
        Serve(path, body);
        Write(DocRoot() + path + ".truncate", "");
    }

    // The paths asked for so far, in order.
    QStringList Requests() const
    {
        QFile log(m_dir.filePath("requests.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QList<QSslCertificate> Certificate(const char *name) const
    {
        return QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("certs/") + name), QSsl::Pem);
    }

    static void Write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        f.write(bytes);
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
};
