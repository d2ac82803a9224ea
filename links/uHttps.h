#pragma once
// The program's one HTTPS client: a synchronous GET on the GUI thread with the connect and I/O time-outs, the fixed
// User-Agent and the server certificate always verified. The broker id, e-mail codes and liturgy archives use it.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;

// What one request ended with. Only the answer 200 counts as success.
struct tHttpsResult {
    int Status = 0;          // HTTP status code, 0 when no answer arrived
    QString StatusText;      // the server's reason phrase
    QByteArray Body;         // the answer, unless it went into a sink
    QString Error;           // why it failed; empty on success
    bool TimedOut = false;

    bool Ok() const { return Error.isEmpty() && Status == 200; }
};

class tHttpsClient {
public:
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kIoTimeoutMs = 15000;
    static const char *const kUserAgent;

    tHttpsClient();
    ~tHttpsClient();
    tHttpsClient(const tHttpsClient &) = delete;
    tHttpsClient &operator=(const tHttpsClient &) = delete;

    // Whether the TLS library loads.
    static bool TlsAvailable();

    // Trusts these authorities besides the system's (tests serve with a CA of their own).
    void AddCaCertificates(const QList<QSslCertificate> &certificates);
    // Time-outs in milliseconds: until the TLS connection stands, and between two pieces of the answer.
    void SetTimeouts(int connectMs, int ioMs);

    // GETs an https URL, following redirects that stay on HTTPS, and waits for the end in a local event loop.
    // With a sink the body is written there as it arrives (a failed write ends the request).
    tHttpsResult Get(const QUrl &url, QIODevice *sink = nullptr);

private:
    QNetworkAccessManager *m_manager;
    QList<QSslCertificate> m_extraCas;
    int m_connectMs = kConnectTimeoutMs;
    int m_ioMs = kIoTimeoutMs;
};
