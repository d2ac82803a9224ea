/*
 * Checks tHttpsClient against a local HTTPS test server whose CA the fixture trusts. A GET returns
 * a tHttpsResult with Status, Body, Error and TimedOut, and Ok() holds only for status 200. The
 * tests cover redirects that must stay on HTTPS, addresses refused before any request, and
 * streaming a 200 body into a QIODevice sink while error bodies stay out of it. They also cover
 * connect and read time-outs set through SetTimeouts, and refusing servers that no added CA
 * vouches for. Fixture tests get a fresh server and client; the standalone tests build their own.
 */
#include "links/uHttps.h"

#include "tests/support/HttpsTestServer.h"

#include <QBuffer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

class uHttps : public ::testing::Test {
protected:
    HttpsTestServer server;
    tHttpsClient client;

    void SetUp() override
    {
        // A port of 0 or less means the server could not listen, so the test stops before the
        // client is set up.
        ASSERT_GT(server.Port(), 0);
        // Trusting the server's CA must come before any Get: the untrusted test shows that a
        // client without it is refused.
        client.AddCaCertificates(server.Ca());
    }
};

TEST_F(uHttps, ReadsTheBodyOfA200Answer)
{
    server.Serve("/mqtt/generate_id.php", "123456");
    const tHttpsResult r = client.Get(server.Url("/mqtt/generate_id.php"));
    EXPECT_TRUE(r.Ok()) << r.Error.toStdString();
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "123456");
    EXPECT_TRUE(r.Error.isEmpty());
}

TEST_F(uHttps, SendsTheFixedUserAgent)
{
    // "/__headers" is never registered with Serve; the server answers it with the request headers
    // it received. Both line endings are accepted.
    const tHttpsResult r = client.Get(server.Url("/__headers"));
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    EXPECT_TRUE(r.Body.contains("User-Agent: Mozilla/5.0 (compatible; Lumora64)\r\n") ||
                r.Body.contains("User-Agent: Mozilla/5.0 (compatible; Lumora64)\n"))
        << r.Body.toStdString();
}

TEST_F(uHttps, OnlyTheAnswer200Counts)
{
    // 201 and 204 are HTTP successes but still fail here: Ok() demands exactly 200, while Status
    // still reports the code that came back.
    for (const int status : {404, 500, 201, 204}) {
        server.Serve("/x.txt", "answer", status);
        const tHttpsResult r = client.Get(server.Url("/x.txt"));
        EXPECT_FALSE(r.Ok()) << status;
        EXPECT_EQ(r.Status, status);
        EXPECT_FALSE(r.Error.isEmpty()) << status;
    }
}

TEST_F(uHttps, FollowsRedirectsThatStayOnHttps)
{
    server.Serve("/target.txt", "here");
    const tHttpsResult r = client.Get(server.Url("/__redirect/target.txt"));
    EXPECT_TRUE(r.Ok()) << r.Error.toStdString();
    EXPECT_EQ(r.Body, "here");
}

TEST_F(uHttps, RefusesARedirectDownToPlainHttp)
{
    server.Serve("/target.txt", "here");
    // The redirect points to plain http. It is not followed, so the served body never reaches the
    // result.
    const tHttpsResult r = client.Get(server.Url("/__redirect-http/target.txt"));
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.Body, "here");
}

TEST_F(uHttps, RefusesAnythingButHttpsWithoutARequest)
{
    server.Serve("/x.txt", "answer");
    // Four refused addresses: plain http to the live server's own port (so a reachable server is
    // not enough), a foreign scheme, https without a host, and the empty string. A Status of 0
    // shows that no request went out.
    for (const QString &url : {QStringLiteral("http://127.0.0.1:%1/x.txt").arg(server.Port()),
                               QStringLiteral("ftp://127.0.0.1/x.txt"), QStringLiteral("https:///x.txt"),
                               QStringLiteral("")}) {
        const tHttpsResult r = client.Get(QUrl(url));
        EXPECT_FALSE(r.Ok()) << url.toStdString();
        EXPECT_EQ(r.Status, 0) << url.toStdString();
        EXPECT_TRUE(r.Error.startsWith("Érvénytelen HTTPS cím")) << url.toStdString();
    }
}

TEST_F(uHttps, WritesA200BodyIntoTheSink)
{
    // With a sink, a 200 body goes only to the sink: it must arrive there byte for byte while
    // r.Body stays empty.
    const QByteArray big(300000, 'z');
    server.Serve("/download/2026-hu-plain.zip", big);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const tHttpsResult r = client.Get(server.Url("/download/2026-hu-plain.zip"), &sink);
    EXPECT_TRUE(r.Ok()) << r.Error.toStdString();
    EXPECT_EQ(sink.data(), big);
    EXPECT_TRUE(r.Body.isEmpty());
}

TEST_F(uHttps, KeepsAnErrorPageOutOfTheSink)
{
    // A 404 body lands in r.Body, so the sink, typically a download file, never receives an error
    // page.
    server.Serve("/download/1999-hu-plain.zip", "no such year", 404);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const tHttpsResult r = client.Get(server.Url("/download/1999-hu-plain.zip"), &sink);
    EXPECT_EQ(r.Status, 404);
    EXPECT_TRUE(sink.data().isEmpty());
    EXPECT_EQ(r.Body, "no such year");
}

TEST_F(uHttps, ASinkThatCannotBeWrittenFailsTheRequest)
{
    server.Serve("/x.bin", QByteArray(1000, 'a'));
    QBuffer sink;
    // A buffer opened read-only makes every write fail, which must fail the whole request with the
    // sink error text.
    sink.open(QIODevice::ReadOnly);
    const tHttpsResult r = client.Get(server.Url("/x.bin"), &sink);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Error.startsWith("A letöltött adat nem írható")) << r.Error.toStdString();
}

TEST_F(uHttps, TimesOutWhenTheAnswerStalls)
{
    // The connect limit keeps its default while the read limit drops to 300 ms. "/__stall"
    // connects and then sends nothing, so only the read time-out can end it.
    client.SetTimeouts(tHttpsClient::kConnectTimeoutMs, 300);
    const tHttpsResult r = client.Get(server.Url("/__stall"));
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.TimedOut);
    EXPECT_EQ(r.Error, "Időtúllépés: a szerver nem küld adatot.");
}

TEST(uHttpsUntrusted, ServerOfAnUnknownAuthorityIsRefused)
{
    HttpsTestServer server;
    ASSERT_GT(server.Port(), 0);
    server.Serve("/mqtt/generate_id.php", "123456");
    tHttpsClient nothingAdded;
    // One client has no CA added and one trusts a different CA. Both are refused during TLS,
    // before any HTTP status or body.
    tHttpsClient wrongCa;
    wrongCa.AddCaCertificates(server.OtherCa());
    for (tHttpsClient *client : {&nothingAdded, &wrongCa}) {
        const tHttpsResult r = client->Get(server.Url("/mqtt/generate_id.php"));
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Status, 0);
        EXPECT_TRUE(r.Body.isEmpty());
        EXPECT_FALSE(r.Error.isEmpty());
    }
}

TEST(uHttpsConnect, TimesOutWhenTheTlsConnectionNeverStands)
{
    QTcpServer silent; // accepts, then never answers the TLS greeting
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    tHttpsClient client;
    // TCP connects to the silent server at once, so the 300 ms connect limit must also cover the
    // TLS handshake. Its error text differs from the read time-out's.
    client.SetTimeouts(300, tHttpsClient::kIoTimeoutMs);
    const tHttpsResult r = client.Get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(silent.serverPort())));
    EXPECT_TRUE(r.TimedOut);
    EXPECT_EQ(r.Error, "Időtúllépés: a szerver nem érhető el.");
}

TEST(uHttpsConnect, RefusedConnectionIsAnErrorNotATimeOut)
{
    QTcpServer probe;
    // Listening on port 0 picks a free port, and closing it leaves nothing there. The connection
    // is refused quickly and must count as an error, not a time-out.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    tHttpsClient client;
    const tHttpsResult r = client.Get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(port)));
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.TimedOut);
    EXPECT_FALSE(r.Error.isEmpty());
}

TEST(uHttpsTls, TheTlsLibraryLoadsHere)
{
    // Fails when the TLS backend cannot be loaded in the test environment.
    EXPECT_TRUE(tHttpsClient::TlsAvailable());
}

} // namespace
