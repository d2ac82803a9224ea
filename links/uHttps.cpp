/*
 * Runs one HTTPS GET synchronously: Get checks the URL and builds a request with the fixed
 * User-Agent, peer verification, any extra authorities and a redirect policy that keeps HTTPS,
 * then tRequestRun waits on the reply in a local event loop. A single-shot timer first allows the
 * connect time-out; each sign of progress restarts it with the I/O time-out, and its expiry aborts
 * the reply. The body goes into memory or into the caller's sink. Wait then folds the status and
 * errors into one tHttpsResult.
 */
#include "links/uHttps.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

const char *const tHttpsClient::kUserAgent = "Mozilla/5.0 (compatible; Lumora64)";

namespace {

// Follows one request to its end: the time-out phases, and the body into memory or into the sink.
class tRequestRun {
public:
    tRequestRun(QNetworkReply *reply, QIODevice *sink, int connectMs, int ioMs)
        : m_reply(reply), m_sink(sink), m_ioMs(ioMs)
    {
        m_timer.setSingleShot(true);
        // Any progress marks the connection as made and restarts the timer with the I/O time-out.
        const auto alive = [this] { Alive(); };
        // m_loop is the context object, so these connections end when the run object is destroyed.
        QObject::connect(reply, &QNetworkReply::encrypted, &m_loop, alive);
        QObject::connect(reply, &QNetworkReply::requestSent, &m_loop, alive);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_loop, alive);
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_loop, alive);
        // Data is taken as it arrives, so a sink is written while the download runs.
        QObject::connect(reply, &QNetworkReply::readyRead, &m_loop, [this] {
            Alive();
            Take();
        });
        QObject::connect(reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, [this] {
            m_timedOut = true;
            // Aborting finishes the reply, whose finished signal quits the loop.
            m_reply->abort();
        });
        m_timer.start(connectMs);
    }

    tHttpsResult Wait()
    {
        // Input waits until the request ends, so no command can start inside it; painting goes on.
        if (!m_reply->isFinished())
            m_loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_timer.stop();
        // Picks up data that arrived after the last readyRead.
        Take();
        m_result.Status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_result.StatusText = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_result.TimedOut = m_timedOut;
        // Errors rank as time-out, then sink failure, then network error, then a status other than
        // 200; the time-out text depends on whether any progress was seen.
        if (m_timedOut)
            m_result.Error = m_connected ? QStringLiteral("Időtúllépés: a szerver nem küld adatot.")
                                         : QStringLiteral("Időtúllépés: a szerver nem érhető el.");
        else if (m_sinkFailed)
            m_result.Error = QStringLiteral("A letöltött adat nem írható: ") + m_sink->errorString();
        else if (m_reply->error() != QNetworkReply::NoError)
            m_result.Error = m_reply->errorString();
        else if (m_result.Status != 200)
            m_result.Error = QStringLiteral("HTTP %1 %2").arg(m_result.Status).arg(m_result.StatusText);
        return m_result;
    }

private:
    void Alive()
    {
        m_connected = true;
        m_timer.start(m_ioMs);
    }

    // A sink receives only a successful answer; any other answer stays in memory for the caller's message.
    void Take()
    {
        if (m_sinkFailed || !m_reply->isOpen())
            return;
        const QByteArray chunk = m_reply->readAll();
        if (chunk.isEmpty())
            return;
        // The status is checked per chunk, so with a sink only bytes of a 200 answer go there.
        const bool toSink = m_sink && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        if (!toSink) {
            m_result.Body += chunk;
        } else if (m_sink->write(chunk) != chunk.size()) {
            m_sinkFailed = true;
            m_reply->abort();
        }
    }

    QNetworkReply *m_reply;
    QIODevice *m_sink;
    int m_ioMs;
    QEventLoop m_loop;
    QTimer m_timer;
    tHttpsResult m_result;
    bool m_connected = false;
    bool m_timedOut = false;
    bool m_sinkFailed = false;
};

} // namespace

tHttpsClient::tHttpsClient()
    : m_manager(new QNetworkAccessManager)
{
}

tHttpsClient::~tHttpsClient()
{
    delete m_manager;
}

bool tHttpsClient::TlsAvailable()
{
    return QSslSocket::supportsSsl();
}

void tHttpsClient::AddCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_extraCas += certificates;
}

void tHttpsClient::SetTimeouts(int connectMs, int ioMs)
{
    m_connectMs = connectMs;
    m_ioMs = ioMs;
}

tHttpsResult tHttpsClient::Get(const QUrl &url, QIODevice *sink)
{
    tHttpsResult result;
    // Rejects invalid URLs, any scheme but https and an empty host before any network use.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        result.Error = QStringLiteral("Érvénytelen HTTPS cím: ") + url.toString();
        return result;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    // A redirect may move to another HTTPS address but never down to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Copies the default configuration per request, so the extra authorities never change the
    // global default.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_extraCas.isEmpty())
        tls.addCaCertificates(m_extraCas);
    request.setSslConfiguration(tls);

    QNetworkReply *reply = m_manager->get(request);
    // The run object is a temporary, so its timer and connections are gone before the reply is
    // freed.
    tHttpsResult done = tRequestRun(reply, sink, m_connectMs, m_ioMs).Wait();
    delete reply;
    return done;
}
